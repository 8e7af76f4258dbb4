// The decoded read visits only the lines that can matter; the line-by-line
// read splits every line. Both must give the same arrays, values and reports,
// at a verbosity that writes every report and at the one production reads at.
#include <gtest/gtest.h>

#include <random>

#include "source/CustomSource.h"
#include "source/SourceFixture.h"

namespace {

// What one read yields, compared between read paths: the cache array filled for each statistic,
// and every value returned.
struct Outcome {
    std::vector<std::vector<TagFilterRow>> arrays;
    std::vector<LooseValue> values;
    std::vector<std::string> reports;  // activity lines (those the verbosity lets through)
    // Only the time stamp, source value and filter value of each array row are compared, so other
    // row fields may differ between paths; values and reports must match in full and in order.
    bool operator==(const Outcome& o) const {
        if (values != o.values || reports != o.reports || arrays.size() != o.arrays.size()) return false;
        for (size_t i = 0; i < arrays.size(); ++i) {
            if (arrays[i].size() != o.arrays[i].size()) return false;
            for (size_t k = 0; k < arrays[i].size(); ++k) {
                const TagFilterRow &a = arrays[i][k], &b = o.arrays[i][k];
                if (a.TimeStamp != b.TimeStamp || !(a.SourceValue == b.SourceValue) ||
                    !(a.FilterValue == b.FilterValue)) {
                    return false;
                }
            }
        }
        return true;
    }
};

// A random time between 08:00 and 16:00 with random seconds; for example, minute 545 and second 7
// give "09:05:07". Lines built with it are not in time order.
std::string Time(std::mt19937& rng) {
    const int minute = std::uniform_int_distribution<int>(8 * 60, 16 * 60)(rng);
    const int second = std::uniform_int_distribution<int>(0, 59)(rng);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", minute / 60, minute % 60, second);
    return buf;
}

// The fixture puts date and time in the first two fields, matching every header written below.
struct Walks : SourceFixture {
    Walks() {
        Set("X27350\\DATA\\DATE_COL", "1");
        Set("X27350\\DATA\\TIME_COL", "2");
    }

    // Files are written c, a, b, 150 lines each, so name order and write order differ.
    void WriteWideFiles(std::mt19937& rng) {
        for (const char* name : {"c.csv", "a.csv", "b.csv"}) {
            std::string text = "Date,Time,A,B,F\n";
            for (int i = 0; i < 150; ++i) {
                // kind picks each line's shape: 97 gives an unreadable time, 98 a line with only
                // three fields, 99 a blank line, and anything else five fields.
                const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
                const std::string t = Time(rng);
                // A is a blank for kind under 12, "txt" for 12 to 15, and otherwise the number; B
                // is empty on multiples of 7. For example, kind 14 gives A "txt", B "" and F "0".
                const std::string a = kind < 12 ? " " : kind < 16 ? "txt" : std::to_string(kind);
                const std::string b = kind % 7 == 0 ? "" : std::to_string(kind % 13);
                const std::string f = std::to_string(kind % 2);
                if (kind == 97)
                    text += "03/15/2024,bad," + a + "\n";
                else if (kind == 98)
                    text += "03/15/2024," + t + "," + a + "\n";  // short line
                else if (kind == 99)
                    text += "\n";
                else
                    text += "03/15/2024," + t + "," + a + "," + b + "," + f + "\n";
            }
            Write(name, text);
        }
    }

    // Narrow lines carry a tag and a value. Tags include a blank and a lowercase "a", values for
    // kind 96 and above are "OFF", kind 95 has an unreadable time and kind 94 lacks its value.
    void WriteNarrowFiles(std::mt19937& rng) {
        const char* tags[] = {"A", "B", "F", "C", " ", "a"};
        for (const char* name : {"n2.csv", "n1.csv"}) {
            std::string text = "Date,Time,Tag,Value\n";
            for (int i = 0; i < 300; ++i) {
                const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
                // Kind 20 gives tag "F" and value "20"; kind 94 gives the blank tag with no value
                // field.
                const std::string tag = tags[kind % 6];
                const std::string value = kind > 95 ? "OFF" : std::to_string(kind);
                if (kind == 95)
                    text += "03/15/2024,bad," + tag + "," + value + "\n";
                else if (kind == 94)
                    text += "03/15/2024," + Time(rng) + "," + tag + "\n";
                else
                    text += "03/15/2024," + Time(rng) + "," + tag + "," + value + "\n";
            }
            Write(name, text);
        }
    }

    // Files in time order (each line a minute or a few seconds after the
    // one before), with the same kinds of broken and blank lines, lines of a
    // minute repeated, and a day that continues into the next file.
    void WriteOrderedWideFiles(std::mt19937& rng) {
        // The minute carries across files, so the day runs on from a.csv into b.csv and c.csv.
        int minute = 8 * 60;
        for (const char* name : {"a.csv", "b.csv", "c.csv"}) {
            std::string text = "Date,Time,A,B,F,G\n";
            for (int i = 0; i < 150; ++i) {
                const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
                // About one kind in five keeps the minute, giving two lines in it; seconds come
                // from kind, so they need not rise within a minute.
                if (kind % 5 != 0) ++minute;  // some minutes have two lines
                char t[48];
                std::snprintf(t, sizeof t, "%02d:%02d:%02d", minute / 60, minute % 60, kind % 60);
                const std::string a = kind < 12 ? " " : kind < 16 ? "txt" : std::to_string(kind);
                const std::string b = kind % 7 == 0 ? "" : std::to_string(kind % 13);
                const std::string f = std::to_string(kind % 2);
                // G is a quoted pair of blanks on multiples of 11; kind 96 lines add a seventh
                // field "x" and are the only lines that have one.
                const std::string g = kind % 11 == 0 ? "\"  \"" : std::to_string(kind % 3);
                if (kind == 97)
                    text += "03/15/2024,bad," + a + "\n";
                else if (kind == 98)
                    text += std::string("03/15/2024,") + t + "," + a + "\n";  // short line
                else if (kind == 99)
                    text += "\n";
                else if (kind == 96)
                    text += std::string("03/15/2024,") + t + "," + a + "," + b + "," + f + "," + g + ",x\n";
                else
                    text += std::string("03/15/2024,") + t + "," + a + "," + b + "," + f + "," + g + "\n";
            }
            Write(name, text);
        }
    }

    void WriteOrderedNarrowFiles(std::mt19937& rng) {
        const char* tags[] = {"A", "B", "F", "C", " ", "a"};
        // Here the minute advances only when kind is a multiple of 3, so several lines often share
        // a minute.
        int minute = 8 * 60;
        for (const char* name : {"n1.csv", "n2.csv"}) {
            std::string text = "Date,Time,Tag,Value\n";
            for (int i = 0; i < 300; ++i) {
                const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
                if (kind % 3 == 0) ++minute;
                char t[48];
                std::snprintf(t, sizeof t, "%02d:%02d:%02d", minute / 60, minute % 60, kind % 60);
                const std::string tag = tags[kind % 6];
                const std::string value = kind > 95 ? "OFF" : std::to_string(kind);
                if (kind == 95)
                    text += "03/15/2024,bad," + tag + "," + value + "\n";
                else if (kind == 94)
                    text += std::string("03/15/2024,") + t + "," + tag + "\n";
                else
                    text += std::string("03/15/2024,") + t + "," + tag + "," + value + "\n";
            }
            Write(name, text);
        }
    }

    // Runs one read path at one verbosity and gathers what four statistics give for the tag and
    // filter; clearing the activity lines first keeps reports from earlier runs out.
    Outcome Run(SourceReadPath path, int verbosity, const std::string& tag, const std::string& filter) {
        pw.gLog.Verbosity(verbosity);
        activity.lines.clear();
        activity.levels.clear();
        Outcome out;
        CustomSource s(pw);
        s.ReadPath(path);
        const DateTime day = At(2024, 3, 15);
        for (const char* stat : {"TOTAL", "FIRST", "LAST", "COUNT"}) {
            // Each statistic is set up as a new variable and must validate before it is read.
            s.PrepareForNextVariable();
            s.VariableSettings(TagRead(tag, stat, filter));
            EXPECT_TRUE(s.Validate());
            // Slot by slot without a cache fill, then one fill for the day.
            for (int h = 7; h < 17; ++h) {
                // Ten one-hour slots, starting at 07:13, 08:13 and so on up to 16:13, are read
                // without a cache fill, so each statistic adds 16 values in all.
                s.StartDate(day.addMinutes(h * 60 + 13));
                s.enddate(day.addMinutes(h * 60 + 73));
                bool err = false;
                out.values.push_back(s.GetDoubleResult(err));
            }
            // The fill covers 09:30 to 14:45 and its array is kept; the six hourly reads after it
            // run from 09:00 to 15:00, so the first and last slots reach past the filled span.
            s.StartDate(day.addMinutes(9 * 60 + 30));
            s.enddate(day.addMinutes(14 * 60 + 45));
            bool err = false;
            s.CacheFill(err);
            out.arrays.push_back(s.DataArray());
            for (int h = 9; h < 15; ++h) {
                s.StartDate(day.addMinutes(h * 60));
                s.enddate(day.addMinutes(h * 60 + 60));
                out.values.push_back(s.GetDoubleResult(err));
            }
        }
        out.reports = activity.lines;
        return out;
    }

    // The line-by-line read against the decoded read with every report
    // written, and against the read production takes (decoded, with nothing
    // logged per line) at verbosity 6.
    void Compare(const std::string& tag, const std::string& filter, const std::string& what) {
        // At verbosity 9 every report is written, so the line-by-line and decoded reads must agree
        // on reports as well as on values and arrays; the non-empty check keeps that comparison
        // from passing on nothing.
        const Outcome everyLine = Run(SourceReadPath::LineByLine, 9, tag, filter);
        const Outcome decoded = Run(SourceReadPath::Decoded, 9, tag, filter);
        EXPECT_FALSE(everyLine.reports.empty());
        EXPECT_TRUE(everyLine == decoded) << what << " tag " << tag << " filter " << filter;
        // The automatic path at verbosity 6 is what production reads with; its reports are matched
        // against the line-by-line read at the same verbosity.
        const Outcome production = Run(SourceReadPath::Automatic, 6, tag, filter);
        const Outcome lineByLine6 = Run(SourceReadPath::LineByLine, 6, tag, filter);
        EXPECT_TRUE(lineByLine6 == production) << what << " tag " << tag << " filter " << filter << " at 6";
    }
};

}  // namespace

// Four seeds each write new random files; tag "b" differs in case from the header's B.
TEST_F(Walks, WideDecodedReadMatchesTheLineByLineRead) {
    Set("X27350\\SOURCE_DATA_FORMAT", "WIDE");
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        WriteWideFiles(rng);
        for (const auto& [tag, filter] : {std::pair<const char*, const char*>{"A", "F"}, {"b", ""}, {"5", "B"}}) {
            Compare(tag, filter, "seed " + std::to_string(seed));
        }
    }
}

TEST_F(Walks, NarrowDecodedReadMatchesTheLineByLineRead) {
    Set("X27350\\SOURCE_DATA_FORMAT", "NARROW");
    // The tag and value sit in the third and fourth fields, as in the narrow headers.
    Set("X27350\\DATA\\TAG_COL", "3");
    Set("X27350\\DATA\\RESULT_COL", "4");
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        WriteNarrowFiles(rng);
        for (const auto& [tag, filter] : {std::pair<const char*, const char*>{"A", "F"}, {"B", ""}, {"C", "C"}}) {
            Compare(tag, filter, "seed " + std::to_string(seed));
        }
    }
}

// The time-ordered files add column G, quoted blanks and over-long lines to the wide cases.
TEST_F(Walks, WideDecodedFilesInTimeOrderMatchTheLineByLineRead) {
    Set("X27350\\SOURCE_DATA_FORMAT", "WIDE");
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        WriteOrderedWideFiles(rng);
        // "7" is a column that few lines have: read from the text.
        for (const auto& [tag, filter] :
             {std::pair<const char*, const char*>{"A", "F"}, {"b", "G"}, {"5", "B"}, {"7", ""}, {"A", "7"}}) {
            Compare(tag, filter, "seed " + std::to_string(seed));
        }
    }
}

TEST_F(Walks, NarrowDecodedFilesInTimeOrderMatchTheLineByLineRead) {
    Set("X27350\\SOURCE_DATA_FORMAT", "NARROW");
    Set("X27350\\DATA\\TAG_COL", "3");
    Set("X27350\\DATA\\RESULT_COL", "4");
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        WriteOrderedNarrowFiles(rng);
        // The time-ordered narrow cases add "F" read with "A" as the filter.
        for (const auto& [tag, filter] :
             {std::pair<const char*, const char*>{"A", "F"}, {"B", ""}, {"C", "C"}, {"F", "A"}}) {
            Compare(tag, filter, "seed " + std::to_string(seed));
        }
    }
}
