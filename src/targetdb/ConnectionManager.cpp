/*
 * Builds connection strings for the root area and the facility areas and applies them to callers'
 * connections. The constructor settles the one password, from a password file when one is found or
 * else the built-in default. Init stores the database type, provider, data source and time-outs.
 * When data-source replacement is on, RefreshDsHASH fills the facility-to-data-source map that
 * BuildConnectionString consults for facilities. ConfigCnn4ZEPROOT and ConfigCnn4FACILITY put the
 * string and the time-outs on a connection, relying on Init having set the provider and data
 * source first.
 */
#include "targetdb/ConnectionManager.h"

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/ProcessWide.h"
#include "foundation/ProgramIdentity.h"
#include "platform/DbConnection.h"
#include "platform/FileSystem.h"
#include "platform/OdbcConnectionString.h"

namespace {

// The built-in password, kept as single characters so that it does not
// stand in the binary as one string. The test database's script
// (scripts/velm-testdb.sh) gives ZEPDBA the same password.
constexpr char kPw1 = 'k';
constexpr char kPw2 = 'v';
constexpr char kPw3 = 'e';
constexpr char kPw4 = 'l';
constexpr char kPw5 = 'm';

// Joins the five character constants in order; used only when no password file is found.
std::string DefaultPassword() {
    std::string p;
    for (char c : {kPw1, kPw2, kPw3, kPw4, kPw5}) p += c;
    return p;
}

// Trailing slashes are dropped so that ParentFolder works on the folder itself: "/opt/app//"
// becomes "/opt/app", while a lone "/" is kept.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

ConnectionManager::ConnectionManager(ProcessWide& pw) : pw_(pw) {
    // The password file may stand beside the program folder (shared by
    // several installations) or in it; it is read where it is found.
    std::string found;
    const std::string folder = WithoutTrailingSlash(pw_.programFolder);
    if (!folder.empty()) {
        const std::string inParent = FileSystem::Join(FileSystem::ParentFolder(folder), PasswordFileName);
        const std::string inFolder = FileSystem::Join(folder, PasswordFileName);
        // When both files exist, the one beside the program folder wins over the one inside it.
        if (FileExists(inParent))
            found = inParent;
        else if (FileExists(inFolder))
            found = inFolder;
    }
    if (!found.empty()) {
        password_ = GetPwdFromFile(found);
        // Both branches leave replacement off; the no-file branch also sets type 1, persist
        // security off and an empty template.
        dataSourceReplace_ = false;
    } else {
        databaseType_ = 1;
        persistSecurityInfo_ = false;
        template_.clear();
        dataSourceReplace_ = false;
        password_ = DefaultPassword();
    }
}

bool ConnectionManager::Init(std::int16_t databaseType, const std::string& provider, const std::string& dataSource,
                             const std::string& customization, bool persistSecurityInfo,
                             std::int32_t connectionTimeoutSeconds, std::int32_t commandTimeoutSeconds) {
    // Only types 1 and 2 are accepted; a refusal changes nothing, so earlier settings stay.
    if (databaseType != 1 && databaseType != 2) return false;
    const std::string p(TextForms::Trim(provider));
    if (p.empty()) return false;
    const std::string d(TextForms::Trim(dataSource));
    if (d.empty()) return false;
    databaseType_ = databaseType;
    dataSource_ = d;
    provider_ = p;
    // The customization is trimmed and appended unquoted to every string's tail.
    customization_ = std::string(TextForms::Trim(customization));
    connectionTimeout_ = connectionTimeoutSeconds;
    commandTimeout_ = commandTimeoutSeconds;
    persistSecurityInfo_ = persistSecurityInfo;
    return true;
}

std::string ConnectionManager::BuildConnectionString(const std::string& user) {
    const std::string u = TextForms::Upper(user);
    std::string dataSource = dataSource_;
    // The root area always uses the configured data source; a facility missing from the map gets
    // an empty one.
    if (u != "ZEPROOT" && dataSourceReplace_) dataSource = LookupFacilityDataSource(u);
    // Names, data sources and the password are values, never items: quoted
    // where they hold a separator, so that no facility row or password file
    // can add a key (another server, say) to the string.
    const std::string ds = QuoteConnectionValue(dataSource);
    const std::string area = QuoteConnectionValue(u);
    const std::string pwd = QuoteConnectionValue(password_);
    // Each call also rewrites template_ with placeholders for user and password.
    const std::string psi = persistSecurityInfo_ ? "Persist Security Info=True" : "Persist Security Info=False";
    const std::string tail =
        std::string("OLE DB Services =-2;Application Name=") + ProgramIdentity::ProductNumber + ";" + customization_;
    if (databaseType_ == 1) {
        template_ = "Provider=" + provider_ + ";Data Source=" + ds + ";" + psi + ";User ID=@@@;Password=###;" + tail;
        return "Provider=" + provider_ + ";" + psi + ";Data Source=" + ds + ";User ID=" + area + ";Password=" + pwd +
               ";" + tail;
    }
    if (databaseType_ == 2) {
        // Type 2 always logs in as ZEPDBA; the upper-cased area name becomes the Initial Catalog.
        template_ = "Provider=" + provider_ + ";Data Source=" + ds + ";" + psi +
                    ";Initial Catalog=@@@;User ID=ZEPDBA;Password=###;" + tail;
        return "Provider=" + provider_ + ";" + psi + ";Data Source=" + ds + ";Initial Catalog=" + area +
               ";User ID=ZEPDBA;Password=" + pwd + ";" + tail;
    }
    // Any other type leaves the template as it was and returns empty text.
    return {};
}

void ConnectionManager::ConfigCnn4ZEPROOT(DbConnection& connection) {
    // Client cursors, the string and both time-outs are set on every call; opening is left to the
    // caller.
    connection.ClientCursor(true);
    connection.ConnectionString(BuildConnectionString("ZEPROOT"));
    connection.CommandTimeout(commandTimeout_);
    connection.ConnectionTimeout(connectionTimeout_);
}

void ConnectionManager::ConfigCnn4FACILITY(DbConnection& connection, const std::string& facility) {
    connection.ClientCursor(true);
    connection.ConnectionString(BuildConnectionString(std::string(TextForms::Trim(facility))));
    connection.CommandTimeout(commandTimeout_);
    connection.ConnectionTimeout(connectionTimeout_);
}

bool ConnectionManager::RefreshDsHASH(DbConnection& root) {
    // With replacement off, the map is neither read nor touched and true is returned.
    if (!dataSourceReplace_) return true;
    try {
        const DbRows rows = root.Query("select filename, directory from facility order by lower(filename)");
        // The old map is dropped only after the query succeeded, so a failed query keeps it.
        dataSources_ = HashTable<std::string>();
        if (rows.empty()) return true;
        // Capacity is twice the row count: 40 rows give 80.
        const auto size = static_cast<std::int32_t>(rows.rows.size() * 2);
        dataSources_.SetSize(size, size, 0);
        for (const auto& row : rows.rows) {
            const std::string key = TextForms::Upper(row.at(0).toText());
            const std::string value(TextForms::Trim(row.at(1).toText()));
            // Keys are upper-cased to match the upper-cased user that BuildConnectionString looks
            // up; directories are trimmed.
            dataSources_.Add(key, value);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string ConnectionManager::LookupFacilityDataSource(const std::string& facility) const {
    try {
        // Any exception from the lookup gives an empty data source rather than an error.
        return dataSources_.item(facility);
    } catch (const std::exception&) {
        return {};
    }
}

bool ConnectionManager::FileExists(const std::string& path) {
    const std::string p(TextForms::Trim(path));
    if (p.empty()) return false;
    // True for a file or a folder at the trimmed path; a blank path is false.
    return FileSystem::IsFile(p) || FileSystem::IsFolder(p);
}

std::string ConnectionManager::GetPwdFromFile(const std::string& path) {
    try {
        const auto content = FileSystem::IsFile(path) ? FileSystem::ReadFile(path) : std::nullopt;
        // A missing path, or one that is not a file, is logged as a path/file access error and
        // gives an empty password.
        if (!content) throw ZepError(ZepErrors::PathFileAccessError, "Path/File access error");
        std::string result;
        if (content->empty()) return result;
        // Only the first line counts, up to the first CR or LF.
        const std::string line = content->substr(0, content->find_first_of("\r\n"));
        // Every sixth character from the 32nd on, shifted down by 2, 3, 4,
        // 5, 6, 1, 2, ...; the last 55 characters are padding.
        int shift = 2;
        // Reads 1-based positions 32, 38, 44 and on while more than 55 characters follow. A
        // 100-character line yields 3 characters, shifted down by 2, 3 and 4; position 50 leaves
        // too few. A line of 87 characters or fewer gives an empty password.
        for (std::size_t pos = 32; pos + 55 < line.size(); pos += 6) {
            const int code = static_cast<unsigned char>(line[pos - 1]) - shift;
            // A character whose code is below its shift makes the whole file unusable: it is
            // logged and the password is empty.
            if (code < 0) throw ZepError(ZepErrors::InvalidArgument, "Invalid procedure call or argument");
            result += static_cast<char>(code);
            // The shift cycles 2, 3, 4, 5, 6, 1, 2, and so on.
            shift = shift == 6 ? 1 : shift + 1;
        }
        return result;
    } catch (const ZepError& e) {
        // Errors are logged and never thrown, so construction goes on with an empty password.
        pw_.gLog.WriteLog("Error '" + e.description() + "' occured in GetPwdFromFile", 0);
        return {};
    } catch (const std::exception&) {
        pw_.gLog.WriteLog("Error 'Path/File access error' occured in GetPwdFromFile", 0);
        return {};
    }
}
