#pragma once

#include <functional>
#include <memory>
#include <string>

#include "foundation/NetInfo.h"
#include "foundation/ZEPConfiguration.h"
#include "foundation/ZEPLoggerTXT.h"
#include "foundation/ZEPmsgBoxHandler.h"
#include "platform/TimeZone.h"

class IClock;
class IHttpClient;
class IImportSource;
class IConnectProgress;

// Where activity messages appear besides the session log: the main window's
// activity list, or standard output for the batch front end.
class IActivitySink {
public:
    virtual ~IActivitySink() = default;
    virtual void AddActivity(const std::string& text, int level) = 0;
};

// Asks whoever is at the keyboard for the configuration password before a
// protected save; true when the password given matches `stored` exactly.
class IConfigPasswordAsker {
public:
    virtual ~IConfigPasswordAsker() = default;
    virtual bool AskForConfigPassword(const std::string& stored) = 0;
};

// The process-wide objects and settings that start-up creates and every part
// of the program reads. One instance per process (tests make their own).
struct ProcessWide {
    // The zone is the machine's unless a caller (a test) hands in another.
    explicit ProcessWide(const IClock& theClock, const ITimeZone& theTimeZone = SystemTimeZone::instance())
        : clock(theClock), timeZone(theTimeZone), gLog(theClock) {}
    ProcessWide(const ProcessWide&) = delete;
    ProcessWide& operator=(const ProcessWide&) = delete;

    const IClock& clock;
    const ITimeZone& timeZone;

    NetInfo gNetInfo;
    ZEPLoggerTXT gLog;
    ZEPmsgBoxHandler gMsgBoxHandler;
    ZEPConfiguration gConfiguration;

    // Run mode, from the command line.
    bool gNTServiceMode = false;

    // CSV and cloud settings, copied from the configuration at start-up.
    bool gCsvOutput = false;
    bool gCsvInput = false;
    std::string gCsvOutPath;
    std::string gCsvOutFilename;
    bool gCsvOutOverwrite = false;
    bool gCsvOutScadaStat = false;
    std::string gCsvInPath;
    std::string gCsvInFilename;
    bool gCsvExport = false;
    std::string gCsvExpUrl;
    std::string gCsvExpUser;
    std::string gCsvExpPwd;
    std::string gCsvExpProxy;
    std::string gCsvExpPlant;
    std::string gCsvExpPlantId;

    // Database kind (1 Oracle, 2 SQL Server), set when a connection manager is initialised.
    int gDbType = 0;
    // The audit user last detected by an import run.
    std::string gLastAuditUser;

    // The one data source of the process, renewed per import unless
    // "SOURCE\STATICCOMMONIMPORT" keeps it (the import's orchestration
    // decides), and how a new one is made: none means the SCADA CSV source.
    std::shared_ptr<IImportSource> customSource;
    std::function<std::shared_ptr<IImportSource>(ProcessWide&)> sourceFactory;

    // Program folder, executable name and command line, as start-up found them.
    std::string programFolder;
    // Why the program folder is not the installed service's (see StartupContext); empty mostly.
    std::string programFolderNote;
    std::string exeName;
    std::string commandLine;
    std::string helpFile;

    // Front-end hooks; none means nobody is there to see or answer.
    IActivitySink* activitySink = nullptr;
    IConfigPasswordAsker* passwordAsker = nullptr;
    // The window shown while an interactive import connects to Velm.
    IConnectProgress* connectProgress = nullptr;
    // How the cloud requests reach the service; none means libcurl.
    IHttpClient* httpClient = nullptr;
};

// Sends the activity lines to another sink while it lives, then back.
class ScopedActivitySink {
public:
    ScopedActivitySink(ProcessWide& pw, IActivitySink* sink) : pw_(pw), old_(pw.activitySink) {
        pw.activitySink = sink;
    }
    ~ScopedActivitySink() { pw_.activitySink = old_; }
    ScopedActivitySink(const ScopedActivitySink&) = delete;
    ScopedActivitySink& operator=(const ScopedActivitySink&) = delete;

private:
    ProcessWide& pw_;
    IActivitySink* old_;
};
