/*
 * Reports the configured service's state in two forms, text and JSON. Both build a watcher on the
 * program folder's `<exe>.log_handle` file with a service-control manager, creating one when none
 * is passed in. Both look the service up with LookAtService and return the exit status mapped from
 * its state text. The text form then prints the tail of the session log. The JSON form instead
 * adds the folder, the session log path and the last import's run record, read separately.
 */
#include "app/StatusCommand.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>

#include "base/TextForms.h"
#include "foundation/ProcessWide.h"
#include "foundation/RunRecord.h"
#include "foundation/SettingKeys.h"
#include "platform/FileSystem.h"
#include "service/ZEPntSvcWatcher.h"

// Pause and continue transitions count as running. Any text not listed, including "N/A", maps to
// kStatusUnknown.
int StatusExitCode(const std::string& stateText) {
    if (stateText == "Running" || stateText == "Paused" || stateText == "Pause Pending" ||
        stateText == "Continue Pending") {
        return kStatusRunning;
    }
    if (stateText == "Stopped" || stateText == "Start Pending" || stateText == "Stop Pending") return kStatusNotRunning;
    return kStatusUnknown;
}

namespace {

// The configured service as the service manager sees it.
struct ServiceSeen {
    std::string name;
    std::string state;  // "N/A" when unknown
    int status = kStatusUnknown;
    std::optional<std::string> error;  // why the state is unknown
    std::string sessionLog;            // "" when there is none yet
};

// Init is called before InitServiceControl. The name starts as the configured one and is replaced
// by the watcher's name only on success. On failure the status keeps its kStatusUnknown default.
// The session log path is read in either case.
ServiceSeen LookAtService(ProcessWide& pw, ZEPntSvcWatcher& watcher, std::ostream& err) {
    ServiceSeen seen;
    watcher.Init();
    seen.name = pw.gConfiguration.item(Key::InstanceServiceName);
    std::string error;
    if (watcher.InitServiceControl(seen.name, error)) {
        seen.name = watcher.NTserviceNAME();
        seen.state = watcher.Status();
        seen.status = StatusExitCode(seen.state);
    } else {
        seen.state = "N/A";
        seen.error = error;
        err << "The state of service " << TextForms::Excerpt(seen.name) << " is unknown: " << error << "\n";
    }
    seen.sessionLog = watcher.LastLogFilePath();
    return seen;
}

// Fills the caller's manager pointer when it is empty, so the watcher always gets a manager.
ZEPntSvcWatcher WatcherOf(ProcessWide& pw, std::shared_ptr<ZEPntSvcCM>& manager) {
    if (!manager) manager = std::make_shared<ZEPntSvcCM>();
    return ZEPntSvcWatcher(FileSystem::Join(pw.programFolder, pw.exeName + ".log_handle"), manager);
}

}  // namespace

int RunStatusCommand(ProcessWide& pw, long bytes, std::ostream& out, std::ostream& err,
                     std::shared_ptr<ZEPntSvcCM> manager) {
    ZEPntSvcWatcher watcher = WatcherOf(pw, manager);
    const ServiceSeen seen = LookAtService(pw, watcher, err);
    out << "Service " << TextForms::Excerpt(seen.name) << ": " << seen.state << "\n";
    // Zero or a negative size takes the configured refresh size through WholeNumber, with 4096
    // passed as its second argument.
    if (bytes <= 0) bytes = ZEPntSvcWatcher::WholeNumber(pw.gConfiguration.item(Key::RefreshLogSize), 4096);
    // Without a session log the state line is all the output, but the exit status is still the
    // service's.
    if (seen.sessionLog.empty()) {
        out << "No service session log yet (" << pw.exeName << ".log_handle not found).\n";
        return seen.status;
    }
    out << "Session log: " << seen.sessionLog << "\n";
    std::string tail = watcher.RefreshLog(bytes);
    // The newest line comes first; the text ends in the line break before it.
    while (tail.rfind("\r\n", 0) == 0) tail.erase(0, 2);
    // Carriage returns are dropped, so CRLF line ends print as plain newlines.
    for (char c : tail) {
        if (c != '\r') out << c;
    }
    return seen.status;
}

int RunStatusJsonCommand(ProcessWide& pw, std::ostream& out, std::ostream& err, std::shared_ptr<ZEPntSvcCM> manager) {
    using Json = nlohmann::ordered_json;
    ZEPntSvcWatcher watcher = WatcherOf(pw, manager);
    const ServiceSeen seen = LookAtService(pw, watcher, err);
    Json j;
    j["folder"] = pw.programFolder;
    Json service;
    service["name"] = seen.name;
    service["state"] = seen.state;
    service["exitStatus"] = seen.status;
    // Null whenever the state was read, so consumers can test the field directly.
    service["error"] = seen.error ? Json(*seen.error) : Json(nullptr);
    j["service"] = std::move(service);
    j["sessionLog"] = seen.sessionLog.empty() ? Json(nullptr) : Json(seen.sessionLog);
    // The path is reported even when no record exists. The record is serialized with RunRecordJson
    // and parsed again so it nests as an object, not a string. The problem text appears only for a
    // Damaged record.
    const RunRecordRead read = ReadRunRecord(pw.programFolder);
    j["runRecord"] = read.path;
    // The record as this program reads it, so that a damaged one is never passed on as if it were sound.
    j["lastImport"] = read.record ? Json::parse(RunRecordJson(*read.record)) : Json(nullptr);
    j["lastImportProblem"] = read.state == RunRecordRead::State::Damaged ? Json(read.problem) : Json(nullptr);
    // The replace handler substitutes invalid UTF-8 in strings instead of throwing during the
    // dump.
    out << j.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    return seen.status;
}
