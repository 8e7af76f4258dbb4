#pragma once

#include <string>

// Who may open the collectors' program folders and start and stop their
// services: the members of the group x27350. The package gives the group
// write access to the folders and a polkit rule that lets its members
// start, stop and restart the x27350 units. These texts tell a user who is
// refused what to do.
namespace CollectorAccess {

constexpr const char* Group = "x27350";

// The user's standing in the group, as far as it matters here.
enum class Membership {
    None,       // not in the group
    NotActive,  // in the group, but this login session began before joining it
    Active,     // the session holds the group
};

// The current user's standing (from the user and group databases and the
// process's groups).
Membership CurrentMembership();
// The user's login name for a command line: "$USER" when it is not known.
std::string LoginNameForCommand();

// True when a refusal of the service manager says the user may not do it
// (systemctl's "Access denied", "Interactive authentication required",
// polkit's "Not authorized" and the like), as opposed to a missing unit or
// a failed start.
bool IsPermissionRefusal(const std::string& refusal);

// What to do after the service manager refused `verb` ("start", "stop") of
// `unit`; "" when the refusal is not about permission.
std::string ControlRefusalAdvice(const std::string& refusal, const std::string& verb, const std::string& unit,
                                 const std::string& loginName, Membership membership);

// Who may start and stop the collector's services, and where the user
// stands: the note of the service control dialog.
std::string ControlNote(const std::string& loginName, Membership membership);

// Why the window cannot open the program folder `folder` and what to do,
// from what was found: `writeFailure` the system's reason why the user
// cannot write there ("" when they can: then the result is ""),
// `folderGroup` the group the folder (or, when it cannot be looked at, its
// parent) belongs to, `current` the folder the window stays on.
std::string FolderRefusal(const std::string& folder, const std::string& writeFailure, const std::string& folderGroup,
                          const std::string& current, const std::string& loginName, Membership membership);

// FolderRefusal for the folder as it is now, for the current user: the
// folder and, when it exists, its log folder are tried with a test file.
std::string FolderOpenRefusal(const std::string& folder, const std::string& current);

}  // namespace CollectorAccess
