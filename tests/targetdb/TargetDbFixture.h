#pragma once

#include <string>
#include <vector>

#include "foundation/ConfigurationKeys.h"
#include "foundation/ProcessWide.h"
#include "platform/FileSystem.h"
#include "support/TestSupport.h"

// Collects activity lines as the main window's list would show them.
class RecordingActivitySink : public IActivitySink {
public:
    void AddActivity(const std::string& text, int) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

// The process-wide objects of one test: a program folder of its own (a
// sub-folder of a temporary folder, so that its parent is private too), a
// session log at full verbosity, every configuration key defined, and the
// time zone of Sydney (standard time now) rather than the machine's.
struct TargetDbFixture {
    TargetDbFixture() : pw(clock, zone) {
        pw.programFolder = root.file("program");
        FileSystem::CreateFolder(pw.programFolder);
        pw.gLog.LogPath(root.file("log"));
        pw.gLog.Enabled(true);
        pw.gLog.Verbosity(9);
        pw.gConfiguration.path(root.file("program/x27350.xml"));
        pw.gConfiguration.LogHandler(&pw.gLog);
        pw.gMsgBoxHandler.LogHandler(&pw.gLog);
        pw.gMsgBoxHandler.SilentOperation(true);
        DefineAllKeys(pw.gConfiguration, clock.Now());
        pw.activitySink = &activity;
    }
    void Set(const char* key, const std::string& value) { pw.gConfiguration.setItem(key, value); }
    std::string LogText() const {
        return pw.gLog.CurrentFile().empty() ? std::string() : ReadText(pw.gLog.CurrentFile());
    }
    bool Logged(const std::string& line) const { return LogText().find(" : " + line + "\r\n") != std::string::npos; }

    TempDir root;
    FakeClock clock{DateTime::fromParts(2024, 3, 6, 9, 30, 0)};
    FixedTimeZone zone{{-600, "AUS Eastern Standard Time", -60, 10, false}};
    ProcessWide pw;
    RecordingActivitySink activity;
};

// The first line of a password file that holds `password`: every sixth
// character from the 32nd on carries one character raised by 2, 3, 4, 5, 6,
// 1, 2, ...; 55 characters of padding follow.
inline std::string EncodePasswordLine(const std::string& password) {
    std::string line(31 + 6 * password.size() + 51, 'Q');
    int shift = 2;
    for (std::size_t i = 0; i < password.size(); ++i) {
        line[31 + 6 * i] = static_cast<char>(password[i] + shift);
        shift = shift == 6 ? 1 : shift + 1;
    }
    return line;
}
