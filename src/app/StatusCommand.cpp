#include "app/StatusCommand.h"

#include <ostream>

#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "platform/FileSystem.h"
#include "service/ZEPntSvcWatcher.h"

int StatusExitCode(const std::string& stateText) {
    if (stateText == "Running" || stateText == "Paused" || stateText == "Pause Pending" ||
        stateText == "Continue Pending") {
        return kStatusRunning;
    }
    if (stateText == "Stopped" || stateText == "Start Pending" || stateText == "Stop Pending") return kStatusNotRunning;
    return kStatusUnknown;
}

int RunStatusCommand(ProcessWide& pw, long bytes, std::ostream& out, std::ostream& err,
                     std::shared_ptr<ZEPntSvcCM> manager) {
    if (!manager) manager = std::make_shared<ZEPntSvcCM>();
    ZEPntSvcWatcher watcher(FileSystem::Join(pw.programFolder, pw.exeName + ".log_handle"), manager);
    watcher.Init();
    const std::string name = pw.gConfiguration.item(Key::InstanceServiceName);
    std::string error;
    int status = kStatusUnknown;
    if (watcher.InitServiceControl(name, error)) {
        const std::string state = watcher.Status();
        out << "Service " << watcher.NTserviceNAME() << ": " << state << "\n";
        status = StatusExitCode(state);
    } else {
        out << "Service " << name << ": N/A\n";
        err << "The state of service " << name << " is unknown: " << error << "\n";
    }
    if (bytes <= 0) bytes = ZEPntSvcWatcher::WholeNumber(pw.gConfiguration.item(Key::RefreshLogSize), 4096);
    const std::string log = watcher.LastLogFilePath();
    if (log.empty()) {
        out << "No service session log yet (" << pw.exeName << ".log_handle not found).\n";
        return status;
    }
    out << "Session log: " << log << "\n";
    std::string tail = watcher.RefreshLog(bytes);
    // The newest line comes first; the text ends in the line break before it.
    while (tail.rfind("\r\n", 0) == 0) tail.erase(0, 2);
    for (char c : tail) {
        if (c != '\r') out << c;
    }
    return status;
}
