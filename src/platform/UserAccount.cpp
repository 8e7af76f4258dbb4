#include "platform/UserAccount.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace UserAccount {

namespace {
// The user database's record of the effective user, copied.
bool OwnRecord(std::string& name, gid_t& primary) {
    // sysconf gives -1 when it suggests no size; 16384 bytes is then the starting size, and the
    // loop doubles it until the record fits.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd record{};
    passwd* found = nullptr;
    while (::getpwuid_r(::geteuid(), &record, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    // Any other error, or no record for this uid, leaves found null; the caller then gets false
    // and its outputs stay as they were.
    if (!found || !found->pw_name) return false;
    name = found->pw_name;
    primary = found->pw_gid;
    return true;
}

bool GroupId(const std::string& group, gid_t& id) {
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    struct group record {};
    struct group* found = nullptr;
    while (::getgrnam_r(group.c_str(), &record, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found) return false;
    id = found->gr_gid;
    return true;
}
}  // namespace

std::string LoginName() {
    std::string name;
    gid_t primary = 0;
    return OwnRecord(name, primary) ? name : std::string();
}

std::string GroupOf(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so for a link this reports the group of its target.
    if (::stat(path.c_str(), &st) != 0) return {};
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    struct group record {};
    struct group* found = nullptr;
    while (::getgrgid_r(st.st_gid, &record, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    return found && found->gr_name ? std::string(found->gr_name) : std::string();
}

Membership MembershipOf(const std::string& group) {
    Membership m;
    gid_t id = 0;
    if (!GroupId(group, id)) return m;
    m.groupExists = true;
    m.active = ::getegid() == id;
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> held(static_cast<std::size_t>(count));
        const int n = ::getgroups(count, held.data());
        for (int i = 0; i < n && !m.active; ++i) m.active = held[static_cast<std::size_t>(i)] == id;
    }
    std::string name;
    gid_t primary = 0;
    if (OwnRecord(name, primary)) {
        int listed = 64;
        std::vector<gid_t> groups(static_cast<std::size_t>(listed));
        // getgrouplist returns -1 when the 64 slots are too few and sets listed to the count
        // needed; the vector is resized to that count and the call repeated. On success listed is
        // the number actually filled. The primary group is passed in, so it is always part of the
        // list.
        while (::getgrouplist(name.c_str(), primary, groups.data(), &listed) < 0)
            groups.resize(static_cast<std::size_t>(listed));
        for (int i = 0; i < listed && !m.listed; ++i) m.listed = groups[static_cast<std::size_t>(i)] == id;
    }
    return m;
}

}  // namespace UserAccount
