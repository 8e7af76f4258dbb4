#pragma once

#include <string>
#include <utility>
#include <vector>

// The connection manager builds OLE DB style connection strings
// ("Provider=...;Data Source=...;Initial Catalog=...;User ID=...;..."), the
// form its configuration and its templates are written in. ODBC wants its own
// keywords; this turns the one into the other.

// The ODBC driver names that the known OLE DB providers stand for. The
// environment variables X27350_ODBC_SQLSERVER_DRIVER and
// X27350_ODBC_ORACLE_DRIVER replace the defaults, for machines whose drivers
// are registered under other names.
struct OdbcDriverNames {
    std::string sqlServer = "ODBC Driver 18 for SQL Server";
    std::string oracle = "Oracle ODBC Driver";
    static OdbcDriverNames FromEnvironment();
};

// The "key=value" items of a connection string, in order: keys and values
// trimmed, a value's enclosing quotes removed (a quoted value may hold ';';
// the quote doubled inside it stands for itself); empty items skipped.
std::vector<std::pair<std::string, std::string>> ConnectionStringItems(const std::string& text);

// The value of the first item whose key matches (ignoring case and the
// blanks around the key); empty when there is none.
std::string ConnectionStringItem(const std::string& text, const std::string& key);

// A value as an item of a connection string that reads back as exactly that
// value: enclosed in double quotes (inner ones doubled) when it holds ';',
// '=', a quote or a brace, or starts or ends with a blank. Every value that
// comes from data or a file (an area's name, a data source from the facility
// table, the password) goes through this, so that it can never add or change
// an item of the string.
std::string QuoteConnectionValue(const std::string& value);

// The ODBC connection string for an OLE DB style one: Provider -> Driver
// ("SQLNCLI"/"SQLNCLI11" to the SQL Server driver, "OraOLEDB.Oracle" to the
// Oracle driver, any other text is the ODBC driver's own name), Data Source
// -> Server, Initial Catalog -> Database, User ID -> UID, Password -> PWD,
// Application Name -> APP; "OLE DB Services" and "Persist Security Info" are
// dropped; every other item (the customization text) passes unchanged.
// Values that ODBC would misread are enclosed in braces.
std::string TranslateToOdbc(const std::string& oleDb, const OdbcDriverNames& drivers);
