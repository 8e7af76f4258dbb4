#pragma once

#include <string>

// The user this process runs as, and the groups that decide what it may
// open and control.
namespace UserAccount {

// The login name of the effective user; "" when the user database does not
// know it.
std::string LoginName();

// The name of the group that owns `path`; "" when the path cannot be looked
// at or the group has no name.
std::string GroupOf(const std::string& path);

// What the system knows of the user's membership of a group.
struct Membership {
    bool groupExists = false;
    // The process holds the group now (it counts for file access and polkit).
    bool active = false;
    // The group database lists the user (the next login holds the group).
    bool listed = false;
};
Membership MembershipOf(const std::string& group);

}  // namespace UserAccount
