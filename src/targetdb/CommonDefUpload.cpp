/*
 * Uploads a collector definition package and stores files in the root FILES table. OpenRoot opens
 * the root connection for both entry points. UploadCurrentDefinition asks the front end for a
 * package and hands it, with that connection, to DefinitionUpload. Its Run unpacks the id files
 * and definition.xml, checks that the identity is new, unpacks the help and browser files and
 * stores them through BlobPutFile, then inserts the definition and feature rows. The FILES ids
 * already stored are kept in helpId_ and browserId_, so a later failure inside Run or one escaping
 * it can delete those rows again.
 */
#include "targetdb/CommonDefUpload.h"

#include <array>
#include <cctype>
#include <charconv>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "platform/Clock.h"
#include "platform/DbConnection.h"
#include "platform/FileSystem.h"
#include "platform/XmlDocument.h"
#include "platform/ZipArchive.h"
#include "targetdb/ConnectionManager.h"
#include "targetdb/ConnectionSetup.h"

namespace {

// The texts shown in boxes; each one is also returned as the Result message.
constexpr const char* kNoManager = "Unable to init Korvan Velm Connection Manager";
constexpr const char* kConnectTitle = "Failed to connect to Korvan Velm";
constexpr const char* kExtractFailed = " Could not extract files to ";
constexpr const char* kAlreadyExists = "Definition already exists. Operation Aborted.";
constexpr const char* kIdFilesUnreadable =
    "There was an error Reading the collector, locale, or version definition files. ";
constexpr const char* kHelpNotStored = "CHM File was not uploaded to the database properly.";
constexpr const char* kBrowserNotStored = "Browser File was not uploaded to the database properly. Action Aborted";
constexpr const char* kXmlRejected = "Could not read XML File. Y5_Server_LU file is in an incorrect state.";
constexpr const char* kInsertFailed = " Could not insert recordes into y5_lu or y5_lu_f_lu.";
constexpr const char* kUploaded = "Upload Successful";

// The named values of the definition row, in the column order of the insert.
enum class Form { Text, ExactTrue, Caption, ChmId, PluginId, LowerTrue, TextOrEmpty };
// One column of the y5_Server_LU insert; form says how the attribute text becomes the bound value.
struct DefinitionColumn {
    const char* column;
    const char* value;  // the name in definition.xml; none for the file ids
    Form form;
};
// This order is both the column order of the insert and the order in which InsertDefinition
// appends values, so columns and values stay matched because both come from this one table.
constexpr std::array<DefinitionColumn, 30> kDefinitionColumns{{
    {"QUICK_DESC", "QUICK_DESC", Form::Text},
    {"COLLECTOR_CONTEXT", "COLLECTOR_CONTEXT", Form::Text},
    {"COLLECTOR_TYPE", "COLLECTOR_TYPE", Form::Text},
    {"COLLECTOR_COM", "COLLECTOR_COM", Form::Text},
    {"BROWSER_IMPLEMENTED", "BROWSER_IMPLEMENTED", Form::ExactTrue},
    {"CHM_FILE_ID", nullptr, Form::ChmId},
    {"UD_REQ1", "UD_REQ1", Form::ExactTrue},
    {"UD_REQ2", "UD_REQ2", Form::ExactTrue},
    {"UD_REQ3", "UD_REQ3", Form::ExactTrue},
    {"UD_REQ4", "UD_REQ4", Form::ExactTrue},
    {"UD_REQ5", "UD_REQ5", Form::ExactTrue},
    {"UD_CAPTION1", "UD_CAPTION1", Form::Caption},
    {"UD_CAPTION2", "UD_CAPTION2", Form::Caption},
    {"UD_CAPTION3", "UD_CAPTION3", Form::Caption},
    {"UD_CAPTION4", "UD_CAPTION4", Form::Caption},
    {"UD_CAPTION5", "UD_CAPTION5", Form::Caption},
    {"BROWSER_PLUGIN_FILE_ID", nullptr, Form::PluginId},
    {"BROWSER_CHM_ARTICLE_ID", "BROWSER_CHM_ARTICLE_ID", Form::Text},
    {"BROWSER_REQ1", "BROWSER_REQ1", Form::ExactTrue},
    {"BROWSER_REQ2", "BROWSER_REQ2", Form::ExactTrue},
    {"BROWSER_REQ3", "BROWSER_REQ3", Form::ExactTrue},
    {"BROWSER_REQ4", "BROWSER_REQ4", Form::ExactTrue},
    {"BROWSER_REQ5", "BROWSER_REQ5", Form::ExactTrue},
    {"BROWSER_CAPTION1", "BROWSER_CAPTION1", Form::Caption},
    {"BROWSER_CAPTION2", "BROWSER_CAPTION2", Form::Caption},
    {"BROWSER_CAPTION3", "BROWSER_CAPTION3", Form::Caption},
    {"BROWSER_CAPTION4", "BROWSER_CAPTION4", Form::Caption},
    {"BROWSER_CAPTION5", "BROWSER_CAPTION5", Form::Caption},
    {"COLLECTOR_DATEADJUST_IMP", "COLLECTOR_DATEADJUST_IMPLEMENTED", Form::LowerTrue},
    {"COLLECTOR_DATEADJUST_CAPTION", "COLLECTOR_DATEADJUST_CAPTION", Form::TextOrEmpty},
}};
// The 30 columns less the two file-id columns that have no attribute; definition.xml must hold
// exactly this many attributes.
constexpr int kDefinitionValueCount = 28;
constexpr int kFeatureValueCount = 3;

// Gives 33 columns and 33 markers: the three identity columns, then every table entry in order.
std::string InsertDefinitionSql() {
    std::string columns = "LU_ID, LU_VERSION, LU_LOCALE_ID";
    std::string markers = "?, ?, ?";
    for (const DefinitionColumn& c : kDefinitionColumns) {
        columns += std::string(", ") + c.column;
        markers += ", ?";
    }
    return "insert into y5_Server_LU(" + columns + ") values (" + markers + ")";
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A FILES id for binding: a whole number as the column holds it.
DbValue IdValue(const std::string& id) {
    long long v = 0;
    // from_chars must use up the whole text. "42" binds as the int32 42, while "4x" or "" throws,
    // and a value outside the int32 range, such as 3000000000, binds as a double.
    const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), v);
    if (ec != std::errc() || end != id.data() + id.size()) {
        throw ZepError(DbErrors::BadParameter, "'" + id + "' is not a file id");
    }
    if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
        return DbValue(static_cast<std::int32_t>(v));
    return DbValue(static_cast<double>(v));
}

// A root connection opened as the interactive functions open it; null after
// the box that says why not.
std::unique_ptr<DbConnection> OpenRoot(ProcessWide& pw, const DbConnectionFactory& factory,
                                       CommonDefUpload::Result* result) {
    // result may be null, as it is when BlobPutFile calls this; the box is shown either way.
    ConnectionManager manager(pw);
    if (!InitConnectionManager(pw, manager)) {
        pw.gMsgBoxHandler.ZepMsgBox(kNoManager, MsgBox::Exclamation);
        if (result) *result = {CommonDefUpload::Outcome::NoConnectionManager, kNoManager};
        return nullptr;
    }
    std::unique_ptr<DbConnection> root;
    std::string error;
    try {
        root = DefaultConnectionFactory(factory)();
        manager.ConfigCnn4ZEPROOT(*root);
    } catch (const std::exception& e) {
        error = e.what();
        root.reset();
    }
    // A factory or configuration error arrives here as an empty root with its message in error, so
    // both kinds of failure share one box.
    if (!root || !OpenConnection(pw, *root, error, false, nullptr)) {
        const std::string text = "Error :\r\n" + error;
        pw.gMsgBoxHandler.ZepMsgBox(text, MsgBox::Exclamation, std::string(kConnectTitle));
        if (result) *result = {CommonDefUpload::Outcome::NoConnection, text};
        return nullptr;
    }
    return root;
}

// An id from the package becomes a folder name and part of the files'
// directory name, so it must be a plain name.
bool IsPlainId(const std::string& id) {
    // Refuses anything that could leave its folder or break a path: separators, control
    // characters, and the names "." and "..".
    if (id.empty() || id == "." || id == "..") return false;
    for (char c : id) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

struct Ids {
    std::string C, L, V;
};

// The definition's identity as bound parameters, in the order of the
// statements below (product, locale, version).
std::vector<DbValue> IdParams(const Ids& ids) { return {ids.C, ids.L, ids.V}; }

// Runs one upload over an open root connection. helpId_ and browserId_ hold the FILES ids stored
// so far and are empty when none are left to clean up.
class DefinitionUpload {
public:
    DefinitionUpload(ProcessWide& pw, DbConnection& root, const DbConnectionFactory& factory)
        : pw_(pw), root_(root), factory_(factory) {}

    CommonDefUpload::Result Run(const std::string& package) {
        const std::string temp = FileSystem::Join(pw_.programFolder, "temp");

        // The id files and the definition, then the identity.
        std::unique_ptr<ZipArchive> archive;
        // CreateFolderBelow returns a reason when the folder cannot be used; that reason is thrown
        // so that it reaches the same extract-failure box as an unpacking error.
        try {
            // Never through a link: the entries must land in the program folder.
            if (const auto why = FileSystem::CreateFolderBelow(pw_.programFolder, "temp")) {
                throw ZepError(ZipErrors::WriteFailed, "The folder " + temp + " cannot be used: " + *why);
            }
            archive = std::make_unique<ZipArchive>(package);
            // Only these four entries are unpacked before the identity is known; help.chm and
            // Browser.exe wait until the ids have been checked.
            for (const char* name : {"collector", "definition.xml", "locale", "version"})
                archive->ExtractEntry(name, FileSystem::Join(temp, name));
        } catch (const std::exception& e) {
            return Box(CommonDefUpload::Outcome::ExtractFailed, e.what() + std::string(kExtractFailed) + temp);
        }

        Ids ids;
        try {
            ids.C = ReadId(FileSystem::Join(temp, "collector"));
            ids.L = ReadId(FileSystem::Join(temp, "locale"));
            ids.V = ReadId(FileSystem::Join(temp, "version"));
            // The identity is checked before any file is stored, so an existing definition stops
            // the upload with nothing written to FILES.
            const DbRows found =
                root_.Query("Select lu_ID from Y5_SERVER_LU where LU_ID = ? and LU_LOCALE_ID = ? and LU_Version = ?",
                            IdParams(ids));
            if (!found.empty()) return Box(CommonDefUpload::Outcome::AlreadyExists, kAlreadyExists);
        } catch (const std::exception& e) {
            pw_.gLog.WriteLog(std::string("The definition package's ids cannot be read: ") + e.what(), 0);
            return Box(CommonDefUpload::Outcome::IdFilesUnreadable, kIdFilesUnreadable);
        }

        // The two files, in a folder of the definition's own.
        const std::string files = FileSystem::Join(FileSystem::Join(FileSystem::Join(temp, ids.C), ids.L), ids.V);
        // The help and browser files go to temp/C/L/V, so packages with different identities
        // unpack into different folders.
        const std::string helpFile = FileSystem::Join(files, "help.chm");
        const std::string browserFile = FileSystem::Join(files, "browser.exe");
        try {
            // The relative path uses "/" separators; IsPlainId has already made sure that none of
            // the three parts holds a separator.
            if (const auto why = FileSystem::CreateFolderBelow(temp, ids.C + "/" + ids.L + "/" + ids.V)) {
                throw ZepError(ZipErrors::WriteFailed, "The folder " + files + " cannot be used: " + *why);
            }
            archive->ExtractEntry("help.chm", helpFile);
            archive->ExtractEntry("Browser.exe", browserFile);
        } catch (const std::exception& e) {
            return Box(CommonDefUpload::Outcome::ExtractFailed, e.what() + std::string(kExtractFailed) + files);
        }

        // The FILES directory is "C-L-V": ids 7, 1033 and 2 give "7-1033-2", which BlobPutFile
        // then stores upper-cased.
        const std::string directory = ids.C + "-" + ids.L + "-" + ids.V;
        if (!PutFile(helpFile, directory, "help.chm", helpId_)) {
            return Box(CommonDefUpload::Outcome::HelpFileNotStored, kHelpNotStored);
        }
        // If the browser file fails, the help file's row is already stored, so it is deleted again
        // after the box.
        if (!PutFile(browserFile, directory, "browser.exe", browserId_)) {
            CommonDefUpload::Result r = Box(CommonDefUpload::Outcome::BrowserFileNotStored, kBrowserNotStored);
            DeleteFileRows();
            return r;
        }

        // A failed insert has already shown its box and removed its own definition rows; only the
        // file rows are left to delete here.
        CommonDefUpload::Result r = InsertDefinition(FileSystem::Join(temp, "definition.xml"), ids);
        if (!r.stored()) {
            DeleteFileRows();
            return r;
        }
        LogActivity(pw_, kUploaded, 0);
        // Clearing the ids keeps the stored files, so a later DeleteFileRows call removes nothing.
        helpId_.clear();
        browserId_.clear();
        return {CommonDefUpload::Outcome::Stored, kUploaded};
    }

    // Deletes the file rows this upload stored (after a failure no step
    // handled); never fails.
    void DeleteFileRows() {
        // Each id is cleared even when its delete fails, so a second call never tries that row
        // again.
        for (std::string* id : {&helpId_, &browserId_}) {
            if (id->empty()) continue;
            try {
                root_.Execute("delete from files where ID = ?", {IdValue(*id)});
            } catch (const std::exception& e) {
                pw_.gLog.WriteLog("The stored file " + *id + " could not be deleted again: " + e.what(), 0);
            }
            id->clear();
        }
    }

private:
    // Every boxed failure passes through here, so the text shown and the Result message are the
    // same.
    CommonDefUpload::Result Box(CommonDefUpload::Outcome outcome, const std::string& text) {
        pw_.gMsgBoxHandler.ZepMsgBox(text, MsgBox::OkOnly);
        return {outcome, text};
    }

    // The value must come out of FirstValue and pass IsPlainId. Each failure is thrown as
    // FileUnreadable, and Run reports it as the id-files box.
    std::string ReadId(const std::string& path) {
        const auto content = FileSystem::ReadFile(path);
        if (!content) throw ZepError(DefUploadErrors::FileUnreadable, "The file " + path + " cannot be read");
        const auto value = CommonDefUpload::FirstValue(*content);
        if (!value) throw ZepError(DefUploadErrors::FileUnreadable, "The file " + path + " holds no value");
        if (!IsPlainId(*value)) {
            throw ZepError(DefUploadErrors::FileUnreadable,
                           "The file " + path + " holds '" + *value + "', which is not a plain name");
        }
        return *value;
    }

    // BlobPutFile with its raised errors logged and counted as not stored.
    bool PutFile(const std::string& path, const std::string& directory, const std::string& name, std::string& id) {
        std::string stored;
        bool ok = false;
        try {
            // BlobPutFile opens a root connection of its own for each call, separate from root_.
            ok = BlobPutFile(pw_, path, directory, name, stored, factory_);
        } catch (const std::exception& e) {
            pw_.gLog.WriteLog("The file " + path + " could not be stored: " + e.what(), 0);
        }
        // id is set only on success, so a failed store leaves nothing for DeleteFileRows to
        // remove.
        if (ok) id = stored;
        return ok;
    }

    CommonDefUpload::Result InsertDefinition(const std::string& xmlPath, const Ids& ids) {
        XmlDocument doc;
        if (!doc.load(xmlPath)) {
            pw_.gLog.WriteLog("The definition cannot be read: " + doc.lastError(), 0);
            return Box(CommonDefUpload::Outcome::DefinitionRejected, kXmlRejected);
        }
        const XmlNode definition = doc.root().firstChild("y5_server_lu");
        // The root's "y5_server_lu" child must exist and hold exactly 28 attributes; a missing or
        // extra one rejects the definition before anything is inserted.
        if (!definition.valid() || definition.attributeCount() != kDefinitionValueCount) {
            return Box(CommonDefUpload::Outcome::DefinitionRejected, kXmlRejected);
        }

        // Records whether the definition row belongs to this upload, which decides whether the
        // catch below may delete rows of this identity.
        bool definitionInserted = false;
        try {
            // The identity goes in as C, V, L to match the columns LU_ID, LU_VERSION,
            // LU_LOCALE_ID, while IdParams gives C, L, V for the lookups and deletes.
            std::vector<DbValue> values = {ids.C, ids.V, ids.L};
            for (const DefinitionColumn& c : kDefinitionColumns) {
                // Entries without an attribute name, the file ids, get "" here and take their
                // value from helpId_ or browserId_ below; a missing attribute also gives "".
                const std::string v = c.value ? definition.attribute(c.value).value_or("") : std::string();
                switch (c.form) {
                    case Form::Text:
                    case Form::TextOrEmpty:
                        values.emplace_back(v);
                        break;
                    case Form::ExactTrue:
                        // Only the exact text "true" becomes -1; "True" or "1" become 0.
                        values.emplace_back(std::int32_t{v == "true" ? -1 : 0});
                        break;
                    case Form::LowerTrue:
                        // Case is ignored here: "TRUE" and "True" both give -1.
                        values.emplace_back(std::int32_t{Lower(v) == "true" ? -1 : 0});
                        break;
                    case Form::Caption:
                        // An empty caption binds as a null value, not as empty text.
                        values.push_back(v.empty() ? DbValue() : DbValue(v));
                        break;
                    case Form::ChmId:
                        values.push_back(IdValue(helpId_));
                        break;
                    case Form::PluginId:
                        values.push_back(IdValue(browserId_));
                        break;
                }
            }
            root_.Execute(InsertDefinitionSql(), values);
            definitionInserted = true;

            // Every entry of the feature list must be a feature of three values.
            const XmlNode features = doc.find("y5_lu_f_lu");
            // count covers all element children of the feature list, but the walk follows only
            // feature siblings, so a child that is not a feature leaves the walk short of count
            // and rejects the upload.
            const int count = features.countElementChildren();
            XmlNode feature = features.valid() ? features.firstChild("feature") : XmlNode();
            for (int i = 0; i < count; ++i) {
                if (!feature.valid() || feature.attributeCount() != kFeatureValueCount) {
                    DeleteDefinitionRows(ids);
                    return Box(CommonDefUpload::Outcome::DefinitionRejected, kXmlRejected);
                }
                root_.Execute(
                    "insert into y5_LU_F_LU(LU_ID, LU_VERSION, LU_LOCALE_ID, KEYVALUE, CURVALUE, KEY_DESC) values (?, "
                    "?, ?, ?, ?, ?)",
                    {ids.C, ids.V, ids.L, feature.attribute("KEYVALUE").value_or(""),
                     feature.attribute("CURVALUE").value_or(""), feature.attribute("KEY_DESC").value_or("")});
                feature = feature.nextSibling();
                // A sibling with another tag becomes an invalid node, which the check at the top
                // rejects on the next pass.
                if (feature.valid() && feature.tag() != "feature") feature = XmlNode();
            }
            // The message is left empty here; Run returns its own success text instead.
            return {CommonDefUpload::Outcome::Stored, ""};
        } catch (const std::exception& e) {
            // Only rows this upload inserted are removed: when the definition
            // row itself failed, a row of that identity belongs to someone else.
            if (definitionInserted) DeleteDefinitionRows(ids);
            return Box(CommonDefUpload::Outcome::InsertFailed, e.what() + std::string(kInsertFailed));
        }
    }

    void DeleteDefinitionRows(const Ids& ids) {
        // Each table's delete is tried on its own, so a failure on y5_server_lu still lets the
        // y5_lu_f_lu rows be removed.
        for (const char* table : {"y5_server_lu", "y5_lu_f_lu"}) {
            try {
                root_.Execute(
                    std::string("delete from ") + table + " where lu_id = ? and lu_locale_id = ? and lu_version = ?",
                    IdParams(ids));
            } catch (const std::exception& e) {
                pw_.gLog.WriteLog(
                    std::string("The definition's rows of ") + table + " could not be deleted again: " + e.what(), 0);
            }
        }
    }

    ProcessWide& pw_;
    DbConnection& root_;
    const DbConnectionFactory& factory_;
    std::string helpId_;
    std::string browserId_;
};

}  // namespace

bool BlobPutFile(ProcessWide& pw, const std::string& localPath, const std::string& dirName, const std::string& fileName,
                 std::string& id, const DbConnectionFactory& factory) {
    // id stays "-1" on every path that returns false or throws.
    id = "-1";
    // The connection is opened before the local file is checked, so a connection failure shows its
    // box even when the file is missing.
    const auto root = OpenRoot(pw, factory, nullptr);
    if (!root) return false;
    if (!FileSystem::IsFile(localPath)) return false;

    // Names are stored upper-cased, so "help.chm" and "HELP.CHM" name the same row.
    const std::string directory = TextForms::Upper(dirName);
    const std::string name = TextForms::Upper(fileName);
    auto content = FileSystem::ReadFile(localPath);
    if (!content) throw ZepError(DefUploadErrors::FileUnreadable, "The file " + localPath + " cannot be read");
    // The whole file is read into memory and bound as one byte value, which both the insert and
    // the update use.
    const DbValue data(DbBytes{std::move(*content)});
    const DateTime now = pw.clock.Now();
    const std::string user = AuditUserName(pw);

    const char* const find = "SELECT ID FROM FILES WHERE DIRNAME = ? AND FILENAME = ?";
    // rows is reused so that, after either branch, its first cell holds the row's ID.
    DbRows rows = root->Query(find, {directory, name});
    if (rows.empty()) {
        root->Execute(
            "INSERT INTO FILES (DIRNAME, FILENAME, AUDITUSER, AUDITTIMESTAMP, FILEDATA) VALUES (?, ?, ?, ?, ?)",
            {directory, name, user, now, data});
        // Read back by its key rather than by a dialect's own way of
        // returning the new id, so that every database kind is served alike.
        rows = root->Query(find, {directory, name});
        if (rows.empty() || rows.rows.front().empty()) {
            throw ZepError(DefUploadErrors::StoredRowMissing,
                           "The stored file " + directory + "/" + name + " cannot be found again");
        }
    } else {
        // The found ID is read as text and bound again through IdValue, so it binds as a number.
        root->Execute("UPDATE FILES SET AUDITUSER = ?, AUDITTIMESTAMP = ?, FILEDATA = ? WHERE ID = ?",
                      {user, now, data, IdValue(rows.rows.front().front().toText())});
    }
    root->Close();
    id = rows.rows.front().front().toText();
    return true;
}

namespace CommonDefUpload {

std::optional<std::string> FirstValue(const std::string& text) {
    std::string_view rest(text);
    // A UTF-8 byte order mark at the start is skipped.
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    if (rest.empty()) return std::nullopt;
    // Only the first line is read. With a single line lineEnd is npos, which substr treats as the
    // rest of the text.
    const std::size_t lineEnd = rest.find_first_of("\r\n");
    std::string_view line = rest.substr(0, lineEnd);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // A quoted value ends at the next quote, or at the line end if there is none; the line "7,1",x
    // gives 7,1.
    if (!line.empty() && line.front() == '"') {
        line.remove_prefix(1);
        return std::string(line.substr(0, line.find('"')));
    }
    // An unquoted value runs to the first comma and is trimmed, so " 42 , x" gives "42". A blank
    // first line gives "" rather than nothing, and IsPlainId then refuses it.
    return std::string(TextForms::Trim(line.substr(0, line.find(','))));
}

Result UploadCurrentDefinition(ProcessWide& pw, const FrontEnd& frontEnd, const DbConnectionFactory& factory) {
    Result result;
    // The connection is opened before the package is chosen, so a failed connection never shows
    // the chooser.
    const auto root = OpenRoot(pw, factory, &result);
    if (!root) return result;

    const std::optional<std::string> package =
        frontEnd.choosePackage ? frontEnd.choosePackage(pw.programFolder) : std::nullopt;
    // No chooser, a cancelled choice and an empty path all count as Cancelled, with no box.
    if (!package || package->empty()) return {Outcome::Cancelled, ""};

    // Sets the busy state on entry and clears it in its destructor, so it is cleared on every way
    // out, including a thrown error.
    struct Busy {
        const std::function<void(bool)>& busy;
        explicit Busy(const std::function<void(bool)>& b) : busy(b) {
            if (busy) busy(true);
        }
        ~Busy() {
            if (busy) busy(false);
        }
    } busy(frontEnd.busy);

    DefinitionUpload upload(pw, *root, factory);
    try {
        return upload.Run(*package);
    } catch (const std::exception& e) {
        pw.gLog.WriteLog(std::string("The definition upload failed: ") + e.what(), 0);
    } catch (...) {
        pw.gLog.WriteLog("The definition upload failed.", 0);
    }
    // Run cleans up after the failures it handles itself; for an error that escapes Run, the
    // stored file rows are deleted here.
    upload.DeleteFileRows();
    return {Outcome::Failed, ""};
}

Result UploadCurrentDefinition(ProcessWide& pw, const std::string& packagePath, const DbConnectionFactory& factory) {
    FrontEnd frontEnd;
    // The lambda holds packagePath by reference, which stays valid because the call below finishes
    // before this function returns.
    frontEnd.choosePackage = [&packagePath](const std::string&) { return std::optional<std::string>(packagePath); };
    return UploadCurrentDefinition(pw, frontEnd, factory);
}

}  // namespace CommonDefUpload
