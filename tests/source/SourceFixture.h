#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TextForms.h"
#include "foundation/ConfigurationKeys.h"
#include "foundation/ProcessWide.h"
#include "import/ImportSource.h"
#include "support/TestSupport.h"

// Activity messages as the main window would list them.
struct CapturedActivity : IActivitySink {
    void AddActivity(const std::string& text, int level) override {
        lines.push_back(text);
        levels.push_back(level);
    }
    bool Has(const std::string& text) const {
        for (const auto& l : lines)
            if (l == text) return true;
        return false;
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& l : lines) n += l == text;
        return n;
    }
    std::vector<std::string> lines;
    std::vector<int> levels;
};

// A variable's read settings: its tag and statistic, and a filter when given.
inline VariableReadSettings TagRead(const std::string& tag, const std::string& statistic = "AVERAGE",
                                    const std::string& filterTag = "", const std::string& filterOp = "",
                                    const std::string& filterValue = "") {
    VariableReadSettings r;
    r.sourceTag = tag;
    r.sourceStatistic = statistic;
    r.filterTag = filterTag;
    r.filterOp = filterOp;
    r.filterValue = filterValue;
    return r;
}

// A process with every key defined, a session log in its own folder, an
// activity capture, and an empty data folder (old-file steps off).
// Verbosity 6 lets every report up to level 6 through while the reader still
// takes the decoded read that production takes: the line-by-line read is
// chosen from 7 on (narrow format) or 9 (wide format), for the per-line log.
struct SourceFixture : ::testing::Test {
    SourceFixture() : pw(clock) {
        DefineAllKeys(pw.gConfiguration, clock.Now());
        pw.gLog.LogPath(logDir.path());
        pw.gLog.Enabled(true);
        pw.gLog.Verbosity(6);
        pw.activitySink = &activity;
        Set("X27350\\SOURCE_DATA_PATH", data.path());
        Set("X27350\\REMOVE_SOURCEFILE", "FALSE");
        Set("X27350\\ARCHIVE", "FALSE");
    }
    void Set(const std::string& key, const std::string& value) { pw.gConfiguration.setItem(key, value); }
    void Write(const std::string& name, const std::string& text) { WriteText(data.file(name), text); }
    std::string Log() const { return pw.gLog.CurrentFile().empty() ? std::string() : ReadText(pw.gLog.CurrentFile()); }
    bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }
    int LogCount(const std::string& text) const {
        const std::string log = Log();
        int n = 0;
        for (size_t p = log.find(text); p != std::string::npos; p = log.find(text, p + text.size())) ++n;
        return n;
    }
    static DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return DateTime::fromParts(y, mo, d, h, mi, s);
    }

    FakeClock clock{DateTime::fromParts(2024, 3, 20, 10, 15, 0)};
    TempDir data;
    TempDir logDir;
    CapturedActivity activity;
    ProcessWide pw;
};
