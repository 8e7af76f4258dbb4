#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/TextForms.h"
#include "import/ImportSource.h"
#include "support/ProcessFixture.h"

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

// A process as ProcessFixture sets it up, at verbosity 6, with an empty data
// folder of its own (old-file steps off). Verbosity 6 lets every report up to
// level 6 through while the reader still takes the decoded read that
// production takes: the line-by-line read is chosen from 7 on (narrow format)
// or 9 (wide format), for the per-line log.
struct SourceFixture : ProcessFixture, ::testing::Test {
    SourceFixture() : ProcessFixture(DateTime::fromParts(2024, 3, 20, 10, 15, 0)) {
        pw.gLog.Verbosity(6);
        Set("X27350\\SOURCE_DATA_PATH", data.path());
        Set("X27350\\REMOVE_SOURCEFILE", "FALSE");
        Set("X27350\\ARCHIVE", "FALSE");
    }
    void Write(const std::string& name, const std::string& text) { WriteText(data.file(name), text); }
    static DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return DateTime::fromParts(y, mo, d, h, mi, s);
    }

    TempDir data;
};
