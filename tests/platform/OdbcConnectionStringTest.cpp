/*
 * Checks the translation of OLE DB style connection strings into ODBC ones, and the string helpers
 * around it. From the expected strings, TranslateToOdbc turns Provider into a Driver item named
 * through OdbcDriverNames, renames Data Source, Initial Catalog, User ID, Password and Application
 * Name to Server, Database, UID, PWD and APP, drops Persist Security Info and OLE DB Services, and
 * passes any other item through unchanged. QuoteConnectionValue and ConnectionStringItems are
 * tested as a pair, so that a quoted value reads back as itself. The last test uses an
 * OdbcConnection that was never opened.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/ZepError.h"
#include "platform/OdbcConnection.h"
#include "platform/OdbcConnectionString.h"

namespace {

// One row: the instance's test name, the OLE DB input, and the exact ODBC string expected.
struct TranslationCase {
    const char* name;
    const char* oleDb;
    const char* odbc;
};

// The shapes the connection manager builds, one per database kind, with and
// without customization text.
const TranslationCase kCases[] = {
    {"SqlServerRoot",
     "Provider=SQLNCLI11;Persist Security Info=False;Data Source=localhost\\zepsql;Initial Catalog=ZEPROOT;"
     "User ID=ZEPDBA;Password=abcde;OLE DB Services =-2;Application Name=27350;",
     "Driver={ODBC Driver 18 for SQL Server};Server=localhost\\zepsql;Database=ZEPROOT;UID=ZEPDBA;PWD=abcde;"
     "APP=27350"},
    {"SqlServerOldProviderWithCustomization",
     "Provider=SQLNCLI;Persist Security Info=True;Data Source=VELMSQL;Initial Catalog=PLANT1;User ID=ZEPDBA;"
     "Password=abcde;OLE DB Services =-2;Application Name=27350;Encrypt=no;TrustServerCertificate=yes",
     "Driver={ODBC Driver 18 for SQL Server};Server=VELMSQL;Database=PLANT1;UID=ZEPDBA;PWD=abcde;APP=27350;"
     "Encrypt=no;TrustServerCertificate=yes"},
    {"Oracle",
     "Provider=OraOLEDB.Oracle;Persist Security Info=False;Data Source=VELMDB;User ID=PLANT1;Password=abcde;"
     "OLE DB Services =-2;Application Name=27350;",
     "Driver={Oracle ODBC Driver};Server=VELMDB;UID=PLANT1;PWD=abcde;APP=27350"},
    {"PostgreSqlDriverNamedAsProvider",
     "Provider=PostgreSQL Unicode;Persist Security Info=False;Data Source=127.0.0.1;Initial Catalog=WTP1;"
     "User ID=ZEPDBA;Password=abcde;OLE DB Services =-2;Application Name=27350;Port=54321",
     "Driver={PostgreSQL Unicode};Server=127.0.0.1;Database=WTP1;UID=ZEPDBA;PWD=abcde;APP=27350;Port=54321"},
    {"KeysIgnoreCaseAndBlanks", "provider=sqlncli11; data source = srv ;INITIAL CATALOG=X;user id=U;password=P",
     "Driver={ODBC Driver 18 for SQL Server};Server=srv;Database=X;UID=U;PWD=P"},
    {"QuotedValueUnquoted", "Provider=SQLNCLI11;Password=\"a b\"", "Driver={ODBC Driver 18 for SQL Server};PWD=a b"},
    {"ValuesOdbcWouldMisreadAreBraced", "Provider=SQLNCLI11;Password=x}y{z;Data Source=' srv'",
     "Driver={ODBC Driver 18 for SQL Server};PWD={x}}y{z};Server={ srv}"},
    {"QuotedValueKeepsItsSeparators", "Provider=SQLNCLI11;Initial Catalog=\"X;SERVER=10.0.0.9\";Data Source=s",
     "Driver={ODBC Driver 18 for SQL Server};Database={X;SERVER=10.0.0.9};Server=s"},
    {"DoubledQuoteInsideQuotes", "Provider=SQLNCLI11;Password=\"a\"\"b;c\"",
     "Driver={ODBC Driver 18 for SQL Server};PWD={a\"b;c}"},
    {"CustomizationPassesUnchanged", "Provider=PostgreSQL Unicode;Port = 5432;sslmode=disable;Weird",
     "Driver={PostgreSQL Unicode};Port = 5432;sslmode=disable;Weird"},
};

// gtest finds this overload through the namespace and prints a failing row by its name rather than
// by its raw bytes.
void PrintTo(const TranslationCase& c, std::ostream* os) { *os << c.name; }

class TranslateToOdbcTest : public ::testing::TestWithParam<TranslationCase> {};

// OdbcDriverNames{} holds the default names, so both SQLNCLI and SQLNCLI11 give "ODBC Driver 18
// for SQL Server", while a provider such as PostgreSQL Unicode is used as the driver name itself.
TEST_P(TranslateToOdbcTest, GivesTheOdbcString) {
    EXPECT_EQ(TranslateToOdbc(GetParam().oleDb, OdbcDriverNames{}), GetParam().odbc);
}

// The generator names each instance after its row, for example
// Shapes/TranslateToOdbcTest.GivesTheOdbcString/Oracle.
INSTANTIATE_TEST_SUITE_P(Shapes, TranslateToOdbcTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Whatever a value holds, quoting it makes it read back as exactly that one
// value: it never adds or changes an item.
TEST(OdbcConnectionStringTest, QuotedValuesReadBackExactly) {
    const char* values[] = {
        "plain", "x;server=127.0.0.2", "a\"b", "'single'", "{braced}", "p}w;d", " lead", "trail ", "=", ";", "",
        "\"\"",  "k=v;k2=v2"};
    for (const char* v : values) {
        const std::string text = std::string("Data Source=s;Initial Catalog=") + QuoteConnectionValue(v) + ";User ID=u";
        const auto items = ConnectionStringItems(text);
        ASSERT_EQ(items.size(), 3u) << v;
        EXPECT_EQ(items[1].second, v);
        EXPECT_EQ(items[2].first, "User ID") << v;
    }
}

// A password as it reaches the driver: the PWD item of the ODBC string made
// from the quoted OLE DB value. ODBC reads a braced value up to the single
// '}' that closes it, a doubled '}' inside standing for one.
TEST(OdbcConnectionStringTest, APasswordReachesTheDriverAsItWas) {
    // When a value needs braces, each '}' in it is doubled. "}}" becomes "{" + "}}}}" + "}",
    // giving PWD={}}}}}, while "plain" needs no braces and stays bare.
    const struct {
        const char* password;
        const char* item;
    } cases[] = {
        {"a}b", "PWD={a}}b}"}, {"}", "PWD={}}}"},         {"{x}", "PWD={{x}}}"}, {";", "PWD={;}"},
        {"}}", "PWD={}}}}}"},  {"a}b;c", "PWD={a}}b;c}"}, {"{", "PWD={{}"},      {"x\"}", "PWD={x\"}}}"},
        {" }", "PWD={ }}}"},   {"plain", "PWD=plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        const std::string odbc =
            TranslateToOdbc("Provider=PostgreSQL Unicode;Password=" + QuoteConnectionValue(c.password) + ";Port=5432",
                            OdbcDriverNames{});
        EXPECT_EQ(odbc, std::string("Driver={PostgreSQL Unicode};") + c.item + ";Port=5432");
    }
}

// Names set in the struct replace the defaults for both the SQL Server and the Oracle provider.
TEST(OdbcConnectionStringTest, KnownProvidersUseTheConfiguredDriverNames) {
    OdbcDriverNames names;
    names.sqlServer = "FreeTDS";
    names.oracle = "Oracle 21 ODBC driver";
    EXPECT_EQ(TranslateToOdbc("Provider=SQLNCLI11;Data Source=s", names), "Driver={FreeTDS};Server=s");
    EXPECT_EQ(TranslateToOdbc("Provider=OraOLEDB.Oracle;Data Source=s", names),
              "Driver={Oracle 21 ODBC driver};Server=s");
}

TEST(OdbcConnectionStringTest, DriverNamesComeFromTheEnvironment) {
    ::setenv("X27350_ODBC_SQLSERVER_DRIVER", "FreeTDS", 1);
    ::unsetenv("X27350_ODBC_ORACLE_DRIVER");
    // The SQL Server variable is unset right after this call, and names still holds FreeTDS, so
    // the values are read when FromEnvironment runs. Unsetting it also keeps the defaults for
    // later tests.
    const OdbcDriverNames names = OdbcDriverNames::FromEnvironment();
    ::unsetenv("X27350_ODBC_SQLSERVER_DRIVER");
    EXPECT_EQ(names.sqlServer, "FreeTDS");
    // With the Oracle variable unset, the default Oracle name is kept.
    EXPECT_EQ(names.oracle, OdbcDriverNames{}.oracle);
}

// The key is matched ignoring case and the blank stored before '=' ("OLE DB Services =" is found).
// An absent key gives an empty string.
TEST(OdbcConnectionStringTest, ItemLookupIgnoresCaseAndTheBlankBeforeTheEqualsSign) {
    const std::string s = "Provider=P;Data Source=srv\\inst;OLE DB Services =-2;Application Name=27350;";
    EXPECT_EQ(ConnectionStringItem(s, "data source"), "srv\\inst");
    EXPECT_EQ(ConnectionStringItem(s, "OLE DB Services"), "-2");
    EXPECT_EQ(ConnectionStringItem(s, "Initial Catalog"), "");
}

TEST(OdbcConnectionStringTest, CallEscape) {
    // n arguments give n comma-separated '?' marks; zero gives no parentheses at all.
    EXPECT_EQ(OdbcCallText("WRITEDDH", 3), "{call WRITEDDH(?,?,?)}");
    EXPECT_EQ(OdbcCallText("NOARGS", 0), "{call NOARGS}");
}

// DataSource is read from the stored string without opening the connection.
TEST(OdbcConnectionStringTest, ConnectionReportsItsDataSourceAndRefusesUseWhileClosed) {
    OdbcConnection c;
    c.ConnectionString("Provider=SQLNCLI11;Data Source=srv;Initial Catalog=X");
    EXPECT_EQ(c.DataSource(), "srv");
    EXPECT_FALSE(c.IsOpen());
    try {
        c.Query("select 1");
        // FAIL is reached only if Query returned normally on a closed connection.
        FAIL() << "a closed connection ran a query";
    } catch (const ZepError& e) {
        EXPECT_EQ(e.number(), DbErrors::ConnectionClosed);
    }
}

}  // namespace
