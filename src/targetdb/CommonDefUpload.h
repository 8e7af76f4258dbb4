#pragma once

#include <functional>
#include <optional>
#include <string>

#include "targetdb/VelmConnections.h"

struct ProcessWide;

// The file store of the Velm root area (module BLOB_IO): stores a local file
// in the root table FILES under its directory and file name, both held in
// upper case. A row of that directory and name is updated in place and
// keeps its ID; otherwise a row is added. The content goes in as bytes, the
// audit columns get AuditUserName and the local time. Each call opens a root
// connection of its own (connections from `factory`, ODBC without one).
//
// True with `id` = the row's ID in decimal. False with id "-1" when the
// connection manager cannot be initialised or the connection opened (after
// the same boxes as the upload's) or when the local file does not exist (no
// box). A failure while reading the file or storing it is raised as a
// ZepError, id "-1".
bool BlobPutFile(ProcessWide& pw, const std::string& localPath, const std::string& dirName, const std::string& fileName,
                 std::string& id, const DbConnectionFactory& factory = {});

// Registers a collector definition package in the root area: one row in
// y5_server_lu, the definition's features in y5_lu_f_lu, and its help file
// and browser plug-in in FILES (directory "C-L-V", names "HELP.CHM" and
// "BROWSER.EXE").
//
// The package is a zip archive with the top-level entries "collector",
// "locale" and "version" (the first value of each is the product number C,
// locale id L and version V), "definition.xml", "help.chm" and "Browser.exe",
// matched without regard to case. definition.xml holds its named values as
// attributes: a "y5_server_lu" child of the root element with exactly 28 of
// them, and somewhere a "y5_lu_f_lu" element whose child elements are all
// "feature" elements of exactly 3 ("KEYVALUE", "CURVALUE", "KEY_DESC").
//
// Entries are unpacked into the program folder's "temp" folder (the id files
// and definition.xml) and into temp/C/L/V (the two files), and stay there. Only
// those six entries are ever written; a package holding an entry name that
// could point outside the folder, or an id that is not a plain folder name,
// is refused. Every value from the package reaches SQL as a bound parameter.
// When a step after the files were stored fails, the file rows are deleted
// again, and so are the definition's y5_server_lu and y5_lu_f_lu rows once
// its y5_server_lu row was inserted, so no half definition is left.
//
// Boxes go through pw.gMsgBoxHandler and "Upload Successful" through
// LogActivity; the result says how it ended and repeats the text shown.
namespace CommonDefUpload {

enum class Outcome {
    Stored,
    Cancelled,             // no package chosen; nothing shown
    NoConnectionManager,   // "Unable to init Korvan Velm Connection Manager"
    NoConnection,          // "Error :" + line break + the error, title "Failed to connect to Korvan Velm"
    ExtractFailed,         // number " - " description " Could not extract files to " folder
    AlreadyExists,         // "Definition already exists. Operation Aborted."
    IdFilesUnreadable,     // "There was an error Reading the collector, locale, or version definition files. "
    HelpFileNotStored,     // "CHM File was not uploaded to the database properly."
    BrowserFileNotStored,  // "Browser File was not uploaded to the database properly. Action Aborted"
    DefinitionRejected,    // "Could not read XML File. Y5_Server_LU file is in an incorrect state."
    InsertFailed,          // number " - " description " Could not insert recordes into y5_lu or y5_lu_f_lu."
    Failed,                // any other error: logged in the session log, no box
};

struct Result {
    Outcome outcome = Outcome::Failed;
    // The box shown ("Upload Successful", the activity line, when stored; ""
    // when nothing was shown).
    std::string message;
    bool stored() const { return outcome == Outcome::Stored; }
};

// What the window supplies in place of its file dialog and pointer.
struct FrontEnd {
    // Asks for the package, starting in `initialFolder` (the program
    // folder); nothing when the operator cancels. Called once the root
    // connection is open.
    std::function<std::optional<std::string>(const std::string& initialFolder)> choosePackage;
    // busy(true) once a package was chosen, busy(false) when the upload
    // ends, however it ends (the window's wait pointer). May be empty.
    std::function<void(bool)> busy;
};

Result UploadCurrentDefinition(ProcessWide& pw, const FrontEnd& frontEnd, const DbConnectionFactory& factory = {});
// The same with the package given.
Result UploadCurrentDefinition(ProcessWide& pw, const std::string& packagePath,
                               const DbConnectionFactory& factory = {});

// The first value of an id file's text: up to a comma or the end of the
// line, blanks around it and enclosing double quotes dropped (a quoted value
// may hold commas). Nothing for a text without a first line.
std::optional<std::string> FirstValue(const std::string& text);

}  // namespace CommonDefUpload

// Error numbers of the upload's own failures.
namespace DefUploadErrors {
constexpr long FileUnreadable = 31101;    // a local file that cannot be read
constexpr long StoredRowMissing = 31102;  // a FILES row not found again after its insert
}  // namespace DefUploadErrors
