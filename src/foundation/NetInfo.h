#pragma once

#include <string>

// Facts about the machine, collected once at start-up for the log header.
// On this platform the "Windows" fields hold the kernel name and release.
class NetInfo {
public:
    void GetNetInfo();

    const std::string& WinVersion() const { return winVersion_; }
    const std::string& WinBuild() const { return winBuild_; }
    const std::string& WinDirectory() const { return winDirectory_; }
    const std::string& WorkStation() const { return workStation_; }
    const std::string& NetUser() const { return netUser_; }
    const std::string& IPAddrs() const { return ipAddrs_; }
    const std::string& AllTextDump() const { return allTextDump_; }
    const std::string& LastError() const { return lastError_; }

    // The header text from given parts (kept separate so its shape is testable).
    static std::string BuildTextDump(const std::string& version, const std::string& build, const std::string& ip,
                                     const std::string& workstation, const std::string& user);
    // A user name as the header keeps it: empty when 25 characters or longer.
    static std::string LimitUserName(const std::string& name);

private:
    std::string winVersion_, winBuild_, winDirectory_, workStation_, netUser_, ipAddrs_, allTextDump_, lastError_;
};

// New random GUID text: 36 characters, upper-case hex, 8-4-4-4-12, no braces.
namespace ZEPguid {
std::string GetNewGUID();
}
