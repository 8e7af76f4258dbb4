/*
 * Builds the texts that tell a user why the collectors' services or program folders refuse them,
 * and how membership in Group helps. CurrentMembership and LoginNameForCommand find the user's
 * standing and name. ControlNote, ControlRefusalAdvice and FolderRefusal each pick a text by that
 * standing, starting from the shared rule text or from the write failure. For a user who is not a
 * member, they add the adduser command. FolderOpenRefusal probes a folder itself and passes what
 * it finds to FolderRefusal. Text lines are joined with "\r\n", and indented lines hold commands
 * to copy.
 */
#include "foundation/CollectorAccess.h"

#include <array>

#include "base/TextForms.h"
#include "platform/FileSystem.h"
#include "platform/UserAccount.h"

namespace CollectorAccess {

namespace {
std::string JoinCommand(const std::string& loginName) {
    // For the login name "op" this gives "sudo adduser op " followed by Group.
    return std::string("sudo adduser ") + loginName + " " + Group;
}

bool Contains(const std::string& upperText, const char* part) { return upperText.find(part) != std::string::npos; }
}  // namespace

Membership CurrentMembership() {
    const UserAccount::Membership m = UserAccount::MembershipOf(Group);
    // A session that holds the group counts as Active whatever the listing says; otherwise being
    // listed gives NotActive, and neither gives None.
    if (m.active) return Membership::Active;
    return m.listed ? Membership::NotActive : Membership::None;
}

std::string LoginNameForCommand() {
    const std::string name = UserAccount::LoginName();
    // An empty login name gives the quoted shell variable, so the command still works when it is
    // pasted into a shell that expands it.
    return name.empty() ? std::string("\"$USER\"") : name;
}

bool IsPermissionRefusal(const std::string& refusal) {
    // The refusal is upper-cased once and every part is written in upper case, so matching ignores
    // letter case; any one part found is enough.
    const std::string text = TextForms::Upper(refusal);
    static constexpr std::array parts = {"ACCESS DENIED",  "INTERACTIVE AUTHENTICATION REQUIRED",
                                         "NOT AUTHORIZED", "AUTHENTICATION IS REQUIRED",
                                         "POLKIT",         "PERMISSION DENIED",
                                         "OPERATION NOT PERMITTED"};
    for (const char* part : parts) {
        if (Contains(text, part)) return true;
    }
    return false;
}

namespace {
std::string ControlRule() {
    return std::string("Members of the group ") + Group +
           " may start, stop and restart the collector's services (the package installs a polkit rule for that).";
}
}  // namespace

std::string ControlNote(const std::string& loginName, Membership membership) {
    switch (membership) {
        case Membership::None:
            return ControlRule() + "\r\nYou are not a member. To join the group: " + JoinCommand(loginName) +
                   ", then log out and in again.";
        case Membership::NotActive:
            return ControlRule() +
                   "\r\nYou are in the group, but this session began before you joined it: log out and in again.";
        case Membership::Active:
            break;
    }
    return ControlRule() + "\r\nYou are a member of the group.";
}

std::string ControlRefusalAdvice(const std::string& refusal, const std::string& verb, const std::string& unit,
                                 const std::string& loginName, Membership membership) {
    // A refusal that matches no permission phrase, such as a missing unit, gets "" and no advice.
    if (!IsPermissionRefusal(refusal)) return {};
    const std::string rule = ControlRule();
    switch (membership) {
        case Membership::None:
            return rule + "\r\nTo join the group:\r\n    " + JoinCommand(loginName) +
                   "\r\nthen log out and in again.";
        case Membership::NotActive:
            return rule + "\r\nYou are in the group, but this session began before you joined it: log out and in "
                          "again.";
        case Membership::Active:
            break;
    }
    // A member with an active session is still refused, so the text points at the rule and gives
    // the command to run as an administrator; the verb "restart" gives "sudo systemctl restart"
    // followed by the unit.
    return rule + "\r\nYou are a member, so the rule is missing or does not cover " + unit +
           ". Meanwhile an administrator can do it:\r\n    sudo systemctl " + verb + " " + unit;
}

std::string FolderRefusal(const std::string& folder, const std::string& writeFailure, const std::string& folderGroup,
                          const std::string& current, const std::string& loginName, Membership membership) {
    // An empty failure means the user can write into the folder, so there is nothing to explain.
    if (writeFailure.empty()) return {};
    std::string text = "You cannot write into the program folder " + folder + " (" + writeFailure + ").";
    // Group advice is added only when the folder belongs to Group; for any other group the text is
    // just the failure and the note about the current folder.
    if (folderGroup == Group) {
        switch (membership) {
            case Membership::None:
                text += std::string("\r\nThe collectors' folders belong to the group ") + Group +
                        "; its members may open them. To join the group:\r\n    " + JoinCommand(loginName) +
                        "\r\nthen log out and in again.";
                break;
            case Membership::NotActive:
                text += std::string("\r\nThe collectors' folders belong to the group ") + Group +
                        ". You are in the group, but this session began before you joined it: log out and in "
                        "again.";
                break;
            case Membership::Active:
                text += std::string("\r\nThe folder belongs to the group ") + Group +
                        ", but does not let the group write there (see: ls -ld " + folder + ").";
                break;
        }
    }
    if (!current.empty()) text += "\r\nThe window stays on " + current + ".";
    return text;
}

std::string FolderOpenRefusal(const std::string& folder, const std::string& current) {
    std::string failure;
    std::string error;
    // The checks run in order: is it a folder, can the folder be written, then can its log folder
    // be written. Only the first failure found is reported, and IsFolder's own error text is used
    // when it gives one.
    if (!FileSystem::IsFolder(folder, error)) {
        failure = error.empty() ? std::string("not a folder") : error;
    } else if (auto why = FileSystem::WriteProbeFailure(folder)) {
        failure = *why;
    } else {
        const std::string log = FileSystem::Join(folder, "log");
        if (FileSystem::IsFolder(log)) {
            // A missing log folder is no failure; only a log folder that exists and refuses the
            // write probe is one.
            if (auto logWhy = FileSystem::WriteProbeFailure(log)) failure = "its log folder: " + *logWhy;
        }
    }
    if (failure.empty()) return {};
    std::string group = UserAccount::GroupOf(folder);
    // When the folder's own group cannot be read, for example because the folder does not exist,
    // the parent folder's group decides whether the group advice applies.
    if (group.empty()) group = UserAccount::GroupOf(FileSystem::ParentFolder(folder));
    return FolderRefusal(folder, failure, group, current, LoginNameForCommand(), CurrentMembership());
}

}  // namespace CollectorAccess
