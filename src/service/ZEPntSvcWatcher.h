#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "service/ZEPntSvcCM.h"

// What the service views rest on: the state of the configured service and
// the tail of its current session log, newest line first. The front end
// polls it at the configured periods.
class ZEPntSvcWatcher {
public:
    // `handleFile`: the program folder's "<executable>.log_handle".
    ZEPntSvcWatcher(std::string handleFile, std::shared_ptr<ZEPntSvcCM> manager = std::make_shared<ZEPntSvcCM>())
        : handleFile_(std::move(handleFile)), manager_(std::move(manager)) {}

    bool Init() {
        ready_ = true;
        return true;
    }
    bool InitServiceControl(const std::string& localServiceName, std::string& errorMessage);
    const std::string& NTserviceNAME() const { return serviceName_; }
    // The state text of the service (after InitServiceControl).
    std::string Status() const;
    // The system's reason when it refuses; "" when accepted (or not ready).
    std::string StartNTservice();
    std::string StopNTservice();

    // The first line of the handle file, trimmed; "" when unreadable.
    std::string LastLogFilePath() const;
    // The last `bytes` bytes of the current log, lines in reverse order, each
    // ending in CR LF; "" when there is no log.
    std::string RefreshLog(std::int64_t bytes) const;

    // Refresh periods: "OPTIONS\REFRESH_STATUS_SECONDS" as a whole number in
    // 1..99 (non-numeric 99); the log period and size as 32-bit whole numbers.
    static int StatusRefreshSeconds(const std::string& text);
    static long WholeNumber(const std::string& text, long fallback);

private:
    std::string handleFile_;
    std::shared_ptr<ZEPntSvcCM> manager_;
    bool ready_ = false;
    std::string serviceName_;
};
