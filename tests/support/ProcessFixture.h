#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "foundation/ConfigurationKeys.h"
#include "foundation/ProcessWide.h"
#include "support/TestSupport.h"

// Activity messages as the main window would list them. Like the window's
// list, it takes lines from any thread: a reader the window left behind logs
// from its own while the window's thread logs the closing.
struct CapturedActivity : IActivitySink {
    void AddActivity(const std::string& text, int level) override {
        std::lock_guard<std::mutex> hold(mutex);
        lines.push_back(text);
        levels.push_back(level);
    }
    bool Has(const std::string& text) const { return Count(text) > 0; }
    int Count(const std::string& text) const {
        std::lock_guard<std::mutex> hold(mutex);
        int n = 0;
        for (const auto& l : lines) n += l == text;
        return n;
    }
    std::vector<std::string> lines;
    std::vector<int> levels;
    mutable std::mutex mutex;
};

// The process-wide objects of one test, as every fixture sets them up: a
// clock the test sets, a folder of the test's own that holds the session log
// ("log", on, at verbosity 9) and the configuration file ("x27350.xml",
// written only when saved; the default archive folder is in the folder too),
// every key defined, the log kept by the configuration and by the message
// boxes (which, without a presenter, are answered silently), and the activity
// list captured. The time zone is the machine's unless the test gives one;
// `zone` stays the test's to change.
struct ProcessFixture {
    static DateTime DefaultNow() { return DateTime::fromParts(2024, 3, 1, 10, 15, 0); }

    explicit ProcessFixture(DateTime now = DefaultNow(), const std::optional<TimeZoneFacts>& facts = std::nullopt)
        : clock(now),
          zone(facts.value_or(TimeZoneFacts{})),
          pw(clock, facts ? static_cast<const ITimeZone&>(zone) : SystemTimeZone::instance()) {
        pw.gLog.LogPath(dir.file("log"));
        pw.gLog.Enabled(true);
        pw.gLog.Verbosity(9);
        pw.gConfiguration.path(dir.file("x27350.xml"));
        pw.gConfiguration.LogHandler(&pw.gLog);
        pw.gMsgBoxHandler.LogHandler(&pw.gLog);
        DefineAllKeys(pw.gConfiguration, clock.Now(), dir.path());
        pw.activitySink = &activity;
    }
    // The presenter and the HTTP client a test gave are gone by now.
    ~ProcessFixture() {
        pw.gMsgBoxHandler.Presenter(nullptr);
        pw.httpClient = nullptr;
    }
    ProcessFixture(const ProcessFixture&) = delete;
    ProcessFixture& operator=(const ProcessFixture&) = delete;

    void Set(const std::string& key, const std::string& value) { pw.gConfiguration.setItem(key, value); }
    std::string Item(const std::string& key) const { return pw.gConfiguration.item(key); }
    // The session log so far; "" before its first line.
    std::string LogText() const {
        return pw.gLog.CurrentFile().empty() ? std::string() : ReadText(pw.gLog.CurrentFile());
    }
    // Whether a line of the log says exactly `line` (after its time).
    bool Logged(const std::string& line) const { return LogText().find(" : " + line + "\r\n") != std::string::npos; }
    bool LogHas(const std::string& text) const { return LogText().find(text) != std::string::npos; }
    int LogCount(const std::string& text) const {
        const std::string log = LogText();
        int n = 0;
        for (size_t p = log.find(text); p != std::string::npos; p = log.find(text, p + text.size())) ++n;
        return n;
    }

    TempDir dir;
    FakeClock clock;
    FixedTimeZone zone;
    CapturedActivity activity;
    ProcessWide pw;
};
