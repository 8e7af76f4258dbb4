/*
 * Tests ConnectionManager. It covers the OLE DB style strings built for the two database types,
 * the template with placeholders, and Init refusing bad settings while keeping the old ones. It
 * also covers configuring a connection without opening it, per-facility data sources read from the
 * facility table, values that stay single items after translation to ODBC, and reading the
 * password file. Password files are written into the fixture's program folder and its temporary
 * folder.
 */
#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/OdbcConnectionString.h"
#include "targetdb/ConnectionManager.h"
#include "targetdb/FakeDbConnection.h"
#include "targetdb/TargetDbFixture.h"

namespace {

struct ConnectionManagerTest : TargetDbFixture, ::testing::Test {};

TEST_F(ConnectionManagerTest, SqlServerStringsAndTemplate) {
    ConnectionManager m(pw);
    // Blanks around provider, data source and customization are trimmed. Type 2 gives the form
    // with Initial Catalog, and the last two numbers are the connection and command timeouts in
    // seconds.
    ASSERT_TRUE(m.Init(2, " SQLNCLI11 ", " localhost\\zepsql ", " Encrypt=no ", false, 15, 30));
    // The facility name is upper-cased as the catalog, and the customization comes last.
    EXPECT_EQ(m.BuildConnectionString("zeproot"),
              "Provider=SQLNCLI11;Persist Security Info=False;Data Source=localhost\\zepsql;Initial Catalog=ZEPROOT;"
              "User ID=ZEPDBA;Password=kvelm;OLE DB Services =-2;Application Name=27350;Encrypt=no");
    // The template puts Data Source before Persist Security Info and uses @@@ for the catalog and
    // ### for the password.
    EXPECT_EQ(m.TemplateCnnString(),
              "Provider=SQLNCLI11;Data Source=localhost\\zepsql;Persist Security Info=False;Initial Catalog=@@@;"
              "User ID=ZEPDBA;Password=###;OLE DB Services =-2;Application Name=27350;Encrypt=no");
    EXPECT_EQ(m.BuildConnectionString("Plant1"),
              "Provider=SQLNCLI11;Persist Security Info=False;Data Source=localhost\\zepsql;Initial Catalog=PLANT1;"
              "User ID=ZEPDBA;Password=kvelm;OLE DB Services =-2;Application Name=27350;Encrypt=no");
    EXPECT_EQ(m.DB_PROVIDER(), "SQLNCLI11");
    EXPECT_EQ(m.DB_DATASOURCE(), "localhost\\zepsql");
    EXPECT_EQ(m.DB_CUSTOMIZATION(), "Encrypt=no");
}

TEST_F(ConnectionManagerTest, OracleStringsAndTemplateEndInASemicolonWithoutCustomization) {
    ConnectionManager m(pw);
    // Type 1 puts the upper-cased name in User ID instead of a catalog, and true gives Persist
    // Security Info=True.
    ASSERT_TRUE(m.Init(1, "OraOLEDB.Oracle", "VELMDB", "", true, 15, 30));
    EXPECT_EQ(m.BuildConnectionString("plant1"),
              "Provider=OraOLEDB.Oracle;Persist Security Info=True;Data Source=VELMDB;User ID=PLANT1;Password=kvelm;"
              "OLE DB Services =-2;Application Name=27350;");
    EXPECT_EQ(m.TemplateCnnString(),
              "Provider=OraOLEDB.Oracle;Data Source=VELMDB;Persist Security Info=True;User ID=@@@;Password=###;"
              "OLE DB Services =-2;Application Name=27350;");
}

TEST_F(ConnectionManagerTest, InitRefusesBadSettingsAndKeepsTheOldOnes) {
    struct Case {
        std::int16_t type;
        const char* provider;
        const char* dataSource;
    };
    // Types 0 and 3 are refused, as are an empty or blank provider or data source.
    const Case bad[] = {{0, "SQLNCLI11", "srv"}, {3, "SQLNCLI11", "srv"}, {2, "", "srv"},
                        {2, "   ", "srv"},       {2, "SQLNCLI11", ""},    {2, "SQLNCLI11", "  "}};
    ConnectionManager m(pw);
    ASSERT_TRUE(m.Init(2, "SQLNCLI11", "good", "", false, 15, 30));
    for (const Case& c : bad) {
        // Each refused Init passes other timeouts, so the checks below show none of its values
        // took effect.
        EXPECT_FALSE(m.Init(c.type, c.provider, c.dataSource, "", false, 1, 2))
            << c.type << " '" << c.provider << "' '" << c.dataSource << "'";
    }
    EXPECT_EQ(m.DB_DATASOURCE(), "good");
    EXPECT_EQ(m.CONNECTION_TIMEOUT_s(), 15);
}

TEST_F(ConnectionManagerTest, ConfiguresAConnectionWithoutOpeningIt) {
    ConnectionManager m(pw);
    ASSERT_TRUE(m.Init(2, "SQLNCLI11", "srv", "", false, 12, 34));
    FakeDbConnection c;
    // Surrounding blanks are trimmed and the name upper-cased, as for BuildConnectionString.
    m.ConfigCnn4FACILITY(c, "  wtp1 ");
    EXPECT_EQ(c.ConnectionString(), m.BuildConnectionString("WTP1"));
    EXPECT_EQ(c.ConnectionTimeout(), 12);
    EXPECT_EQ(c.CommandTimeout(), 34);
    EXPECT_TRUE(c.ClientCursor());
    EXPECT_EQ(c.opens, 0);
    m.ConfigCnn4ZEPROOT(c);
    EXPECT_NE(c.ConnectionString().find("Initial Catalog=ZEPROOT;"), std::string::npos);
    // An open connection refuses a new string; the error reaches the caller.
    c.open = true;
    EXPECT_THROW(m.ConfigCnn4ZEPROOT(c), ZepError);
}

TEST_F(ConnectionManagerTest, FacilityDataSourcesComeFromTheFacilityTableWhenReplacementIsOn) {
    ConnectionManager m(pw);
    ASSERT_TRUE(m.Init(2, "SQLNCLI11", "central", "", false, 15, 30));
    FakeDbConnection rootDb;
    rootDb.onQuery = [](const std::string&, const std::vector<DbValue>&) {
        DbRows r;
        r.columns = {"filename", "directory"};
        r.rows = {{LooseValue("wtp1"), LooseValue(" north\\sql ")}, {LooseValue("WTP2"), LooseValue::null()}};
        return r;
    };
    EXPECT_TRUE(m.RefreshDsHASH(rootDb));
    EXPECT_TRUE(rootDb.queries.empty()) << "replacement is off after creation";

    // With replacement on, each facility's data source is its trimmed directory. A null directory
    // or an unknown facility gives an empty data source, while ZEPROOT keeps the configured one.
    m.DataSourceReplace(true);
    ASSERT_TRUE(m.RefreshDsHASH(rootDb));
    ASSERT_EQ(rootDb.queries.size(), 1u);
    EXPECT_EQ(rootDb.queries[0], "select filename, directory from facility order by lower(filename)");
    EXPECT_NE(m.BuildConnectionString("wtp1").find(";Data Source=north\\sql;"), std::string::npos);
    EXPECT_NE(m.BuildConnectionString("WTP2").find(";Data Source=;"), std::string::npos);
    EXPECT_NE(m.BuildConnectionString("OTHER").find(";Data Source=;"), std::string::npos);
    EXPECT_NE(m.BuildConnectionString("ZEPROOT").find(";Data Source=central;"), std::string::npos);

    // A failing query makes RefreshDsHASH return false.
    rootDb.queryError = ZepError(208, "Invalid object name 'facility'.");
    EXPECT_FALSE(m.RefreshDsHASH(rootDb));
}

// A facility name, a data source from the facility table or a password
// holding separators stays one value: the ODBC string keeps exactly one
// server, database, user and password, and the value reads back as it was.
TEST_F(ConnectionManagerTest, DataCannotAddOrChangeAnItemOfTheString) {
    // The password holds a semicolon and both braces, which the ODBC form must brace and escape.
    WriteText(pw.programFolder + "/tzpo.pzt", EncodePasswordLine("pa;ss}w{rd"));
    ConnectionManager m(pw);
    ASSERT_TRUE(m.Init(2, "PostgreSQL Unicode", "127.0.0.1", "Port=5432", false, 15, 30));
    FakeDbConnection rootDb;
    rootDb.onQuery = [](const std::string&, const std::vector<DbValue>&) {
        DbRows r;
        r.columns = {"filename", "directory"};
        // The directory holds a second Server item, which must stay inside the data source value.
        r.rows = {{LooseValue("wtp9"), LooseValue("127.0.0.1;Server=127.0.0.3")}};
        return r;
    };
    m.DataSourceReplace(true);
    ASSERT_TRUE(m.RefreshDsHASH(rootDb));
    struct Case {
        const char* facility;
        const char* server;
        const char* database;
    };
    const Case cases[] = {
        // Not in the facility table: no data source, as for any unknown facility.
        {"x;server=127.0.0.2", "", "{X;SERVER=127.0.0.2}"},
        {"x\";server=127.0.0.2;\"", "", "{X\";SERVER=127.0.0.2;\"}"},
        {"a}b;pwd=1", "", "{A}}B;PWD=1}"},
        {"wtp9", "{127.0.0.1;Server=127.0.0.3}", "WTP9"},
    };
    for (const Case& c : cases) {
        // Values with separators are wrapped in braces with each } doubled, so "a}b;pwd=1" becomes
        // {A}}B;PWD=1}.
        const std::string odbc = TranslateToOdbc(m.BuildConnectionString(c.facility), OdbcDriverNames{});
        EXPECT_EQ(odbc, std::string("Driver={PostgreSQL Unicode};Server=") + c.server + ";Database=" + c.database +
                            ";UID=ZEPDBA;PWD={pa;ss}}w{rd};APP=27350;Port=5432")
            << c.facility;
        const auto items = ConnectionStringItems(m.BuildConnectionString(c.facility));
        EXPECT_EQ(ConnectionStringItem(m.BuildConnectionString(c.facility), "Password"), "pa;ss}w{rd");
        // The source string has nine items whatever the facility, so no value was split into extra
        // items.
        EXPECT_EQ(items.size(), 9u) << c.facility;
    }
}

TEST_F(ConnectionManagerTest, DefaultPasswordWithoutAPasswordFile) {
    ConnectionManager m(pw);
    // Without a password file the default password is used, and the type before Init is 1.
    EXPECT_EQ(m.password(), "kvelm");
    EXPECT_EQ(m.DatabaseType(), 1);
}

TEST_F(ConnectionManagerTest, PasswordFileIsReadWhereItIsFoundParentFirst) {
    // Only the file's first line is read.
    WriteText(pw.programFolder + "/tzpo.pzt", EncodePasswordLine("in-folder") + "\r\nsecond line\r\n");
    EXPECT_EQ(ConnectionManager(pw).password(), "in-folder");
    // The file in the fixture's folder wins over the program folder's and stays in use after that
    // file is removed.
    WriteText(dir.file("tzpo.pzt"), EncodePasswordLine("Parent~9"));
    EXPECT_EQ(ConnectionManager(pw).password(), "Parent~9");
    FileSystem::RemoveFile(pw.programFolder + "/tzpo.pzt");
    EXPECT_EQ(ConnectionManager(pw).password(), "Parent~9");
}

TEST_F(ConnectionManagerTest, ShortOrEmptyPasswordFileGivesAnEmptyPassword) {
    // 87 bytes is too short to give any character, and neither this nor the empty file writes a
    // log line.
    WriteText(pw.programFolder + "/tzpo.pzt", std::string(87, 'x'));
    EXPECT_EQ(ConnectionManager(pw).password(), "");
    WriteText(pw.programFolder + "/tzpo.pzt", std::string(88, 'x'));
    EXPECT_EQ(ConnectionManager(pw).password(), "v");  // 'x' - 2
    WriteText(pw.programFolder + "/tzpo.pzt", "");
    EXPECT_EQ(ConnectionManager(pw).password(), "");
    EXPECT_EQ(LogText().find("GetPwdFromFile"), std::string::npos);
}

TEST_F(ConnectionManagerTest, UnreadablePasswordFileGivesAnEmptyPasswordAndOneLogLine) {
    // A folder in place of the file makes the read fail.
    FileSystem::CreateFolder(pw.programFolder + "/tzpo.pzt");
    EXPECT_EQ(ConnectionManager(pw).password(), "");
    const std::string log = LogText();
    EXPECT_TRUE(Logged("Error 'Path/File access error' occured in GetPwdFromFile")) << log;
    // The error is logged once: the first and last matches are at the same place.
    EXPECT_EQ(log.find("GetPwdFromFile"), log.rfind("GetPwdFromFile"));
}

}  // namespace
