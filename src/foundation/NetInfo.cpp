/*
 * Gathers machine facts for the log header through POSIX calls: the kernel name and release, the
 * host name, the effective user's name and the first IPv4 address of the host name. It then
 * composes the header text from them. It also makes random version-4 GUID text from a per-thread
 * generator.
 */
#include "foundation/NetInfo.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "base/TextForms.h"

std::string NetInfo::BuildTextDump(const std::string& version, const std::string& build, const std::string& ip,
                                   const std::string& workstation, const std::string& user) {
    return version + " " + build + ", " + "IP Address = " + ip + ", " + "Workstation = " + workstation + ", " +
           "Network User = " + user;
}

// A name of 25 characters or more becomes empty rather than cut; a name of 24 characters is kept.
std::string NetInfo::LimitUserName(const std::string& name) { return name.size() >= 25 ? std::string() : name; }

void NetInfo::GetNetInfo() {
    struct utsname u {};
    if (::uname(&u) == 0) {
        winVersion_ = u.sysname;
        winBuild_ = u.release;
    } else {
        winVersion_ = "Unknown";
    }
    winDirectory_ = "/";

    // One byte is held back from gethostname, so the buffer stays terminated even when the name
    // fills it.
    char host[257] = {0};
    if (::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0')
        workStation_ = host;
    else
        workStation_ = "?";

    std::string user;
    // The password database comes first; the USER variable is used only when it has no entry.
    if (const struct passwd* pw = ::getpwuid(::geteuid()))
        user = pw->pw_name;
    else if (const char* env = std::getenv("USER"))
        user = env;
    netUser_ = LimitUserName(user);

    ipAddrs_.clear();
    const std::string name(TextForms::Trim(workStation_));
    struct addrinfo hints {};
    hints.ai_family = AF_INET;
    struct addrinfo* res = nullptr;
    // The lookup is skipped when the host name is unknown ("?"), and only the first address of the
    // result is used.
    if (workStation_ != "?" && ::getaddrinfo(name.c_str(), nullptr, &hints, &res) == 0 && res) {
        char buf[INET_ADDRSTRLEN] = {0};
        const auto* sin = reinterpret_cast<const struct sockaddr_in*>(res->ai_addr);
        if (::inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf)) ipAddrs_ = buf;
        ::freeaddrinfo(res);
    } else {
        // The address then stays empty, and the header shows an empty IP address.
        lastError_ = "Host name could not be resolved.";
    }
    allTextDump_ = BuildTextDump(winVersion_, winBuild_, ipAddrs_, workStation_, netUser_);
}

namespace ZEPguid {
std::string GetNewGUID() {
    // Seeded once per thread, so threads never share generator state.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    unsigned char b[16];
    // Two 64-bit draws fill the 16 bytes, lowest byte first.
    for (int i = 0; i < 16; i += 8) {
        const std::uint64_t r = rng();
        for (int j = 0; j < 8; ++j) b[i + j] = static_cast<unsigned char>(r >> (8 * j));
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 hex grouping.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[b[i] >> 4];
        out += hex[b[i] & 0x0F];
    }
    return out;
}
}  // namespace ZEPguid
