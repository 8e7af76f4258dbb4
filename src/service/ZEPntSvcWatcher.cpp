/*
 * Watches one service through ZEPntSvcCM and reads the tail of its current session log, whose path
 * is the first line of the handle file. Init() must come first. InitServiceControl() then fixes
 * the service name, and until both have succeeded Status, Start and Stop give "". The two static
 * helpers turn configuration text into refresh periods.
 */
#include "service/ZEPntSvcWatcher.h"

#include <fstream>
#include <vector>

#include "base/TextForms.h"

bool ZEPntSvcWatcher::InitServiceControl(const std::string& localServiceName, std::string& errorMessage) {
    if (!ready_) {
        errorMessage = "General Init must be performed before calling InitServiceControl()";
        return false;
    }
    const std::string name(TextForms::Trim(localServiceName));
    if (name.empty()) {
        errorMessage = "Empty service name provided";
        return false;
    }
    // Only these two exact texts from ZEPntSvcCM::StateText reject the name. "Unable to get
    // status" and every other state still accept it.
    const std::string state = manager_->ServiceStatus("", name);
    if (state == "ERROR: Unable to connect to service manager!") {
        errorMessage = "Unable to connect to service manager";
        return false;
    }
    if (state == "ERROR: Service not found!") {
        errorMessage = "Service not found (" + name + ")";
        return false;
    }
    // A failed call keeps whatever name an earlier success set.
    serviceName_ = name;
    errorMessage.clear();
    return true;
}

std::string ZEPntSvcWatcher::Status() const {
    if (!ready_ || serviceName_.empty()) return {};
    return manager_->ServiceStatus("", serviceName_);
}

std::string ZEPntSvcWatcher::StartNTservice() {
    return ready_ && !serviceName_.empty() ? manager_->vbStartService("", serviceName_) : std::string();
}

std::string ZEPntSvcWatcher::StopNTservice() {
    return ready_ && !serviceName_.empty() ? manager_->vbStopService("", serviceName_) : std::string();
}

std::string ZEPntSvcWatcher::LastLogFilePath() const {
    std::ifstream in(handleFile_, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return std::string(TextForms::Trim(line));
}

std::string ZEPntSvcWatcher::RefreshLog(std::int64_t bytes) const {
    const std::string path = LastLogFilePath();
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    in.seekg(0, std::ios::end);
    const std::int64_t size = static_cast<std::int64_t>(in.tellg());
    // A negative count takes nothing, and a count past the end takes the whole file. With a size
    // of 1000 and bytes of 300, reading starts at offset 700.
    const std::int64_t take = bytes < 0 ? 0 : (bytes > size ? size : bytes);
    in.seekg(size - take);
    std::string tail(static_cast<size_t>(take), '\0');
    in.read(tail.data(), take);
    // The first piece may be part of a line, cut at the starting offset.
    const std::vector<std::string> pieces = TextForms::Split(tail, "\r\n");
    std::string out;
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) out += *it + "\r\n";
    return out;
}

int ZEPntSvcWatcher::StatusRefreshSeconds(const std::string& text) {
    const auto v = TextForms::ParseNumber(text);
    if (!v) return 99;
    // The number is rounded to a whole number and held in 1..99, so "0" gives 1 and "150" gives
    // 99.
    return static_cast<int>(TextForms::RoundHalfEvenClamped(*v, 1, 99));
}

long ZEPntSvcWatcher::WholeNumber(const std::string& text, long fallback) {
    const auto v = TextForms::ParseNumber(text);
    if (!v) return fallback;
    // The range is symmetric, so the lowest 32-bit value is not reachable.
    return TextForms::RoundHalfEvenClamped(*v, -2147483647L, 2147483647L);
}
