#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <sstream>

#include "app/ReadSourceCommand.h"
#include "source/SourceFixture.h"

namespace {

struct ReadSource : SourceFixture {
    ReadSource() {
        Set("X27350\\DATA\\DATE_COL", "1");
        Set("X27350\\DATA\\TIME_COL", "2");
        Write("plant.csv",
              "Date,Time,FT101,STATE\n"
              "03/15/2024,14:00:00,10,OK\n"
              "03/15/2024,14:01:00,-30,STOP\n"
              "03/15/2024,14:02:00,20.25,OK\n");
        args.tag = "FT101";
        args.stat = "AVERAGE";
        args.from = "2024-03-15 14:00";
        args.to = "03/15/2024 15:00:00";
    }
    int Run() {
        out.str("");
        err.str("");
        return RunReadSource(pw, args, out, err);
    }
    ReadSourceArgs args;
    std::ostringstream out, err;
};

}  // namespace

TEST_F(ReadSource, PrintsTheResultAlone) {
    struct Case {
        const char* tag;
        const char* stat;
        bool text;
        const char* low;
        const char* printed;
    } cases[] = {
        {"FT101", "AVERAGE", false, "", "0.0833333333333333\n"},
        {"FT101", "TOTAL", false, "-21.5", "30.25\n"},
        {"FT101", "COUNT", false, "", "3\n"},
        {"STATE", "FIRST", true, "", "OK\n"},
        {"STATE", "LAST", true, "", "OK\n"},
        {"STATE", "COUNT", true, "", "3\n"},
        {"FT101", "MINIMUM", false, "100", "[NULL]\n"},
    };
    Write("bad.csv", "Date,Time,FT101\n03/15/2024,noon,1\n");
    pw.gLog.Verbosity(9);  // activity lines must not reach standard output
    for (const auto& c : cases) {
        args.tag = c.tag;
        args.stat = c.stat;
        args.text = c.text;
        args.low = c.low;
        EXPECT_EQ(Run(), 0) << c.stat;
        EXPECT_EQ(out.str(), c.printed) << c.stat;
    }
    EXPECT_NE(err.str().find("Error in data from bad.csv line 2 (bad time in column 2): 03/15/2024,noon,1\n"),
              std::string::npos);
    EXPECT_EQ(pw.activitySink, &activity);  // restored
}

TEST_F(ReadSource, NullWhenTheWindowHasNoData) {
    args.from = "2024-03-16 00:00";
    args.to = "2024-03-17 00:00";
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(out.str(), "[NULL]\n");
}

TEST_F(ReadSource, ValidationFailure) {
    args.stat = "TEXT";
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "Validation Error : Unsupported Statistic 'TEXT'\nInput Validation Failed. Try different input.\n");
}

TEST_F(ReadSource, UnreachableSource) {
    Set("X27350\\SOURCE_DATA_PATH", data.file("nowhere"));
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "Unable to Connect To Source\n");
}

TEST_F(ReadSource, MalformedArguments) {
    struct Case {
        const char* option;
        std::string ReadSourceArgs::*field;
        const char* value;
    } cases[] = {
        {"--high", &ReadSourceArgs::high, "abc"},          {"--low", &ReadSourceArgs::low, "1,5"},
        {"--deadband", &ReadSourceArgs::deadband, "x"},    {"--from", &ReadSourceArgs::from, "15.03.2024 14:00"},
        {"--to", &ReadSourceArgs::to, "2024-02-30 00:00"}, {"--from", &ReadSourceArgs::from, "2024-03-15"},
    };
    for (const auto& c : cases) {
        ReadSourceArgs saved = args;
        args.*c.field = c.value;
        EXPECT_EQ(Run(), 2) << c.option;
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str().rfind(c.option, 0), 0u) << err.str();
        args = saved;
    }
}

TEST_F(ReadSource, ReleaseRunsTheOldFileStep) {
    Set("X27350\\REMOVE_SOURCEFILE", "TRUE");
    Write("old.csv", "Date,Time,FT101\n");
    SetFileTime(data.file("old.csv"), clock.Now().addDays(-40));
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(std::filesystem::exists(data.file("old.csv")));
    EXPECT_TRUE(std::filesystem::exists(data.file("plant.csv")));
}

TEST(ReadSourceOptions, NegativeNumbersAreValues) {
    CLI::App app;
    ReadSourceArgs a;
    CLI::App* cmd = AddReadSourceCommand(&app, a);
    std::vector<std::string> argv = {"read-source",
                                     "--tag",
                                     "AREA1@@FT101",
                                     "--stat",
                                     "TOTAL",
                                     "--from",
                                     "2024-03-15 14:00",
                                     "--to",
                                     "2024-03-15 15:00",
                                     "--low",
                                     "-21.5",
                                     "--high",
                                     "-1e3",
                                     "--deadband",
                                     "0.5",
                                     "--filter-tag",
                                     "P1",
                                     "--filter-op",
                                     "<>",
                                     "--filter-value",
                                     "-1",
                                     "--text"};
    std::reverse(argv.begin(), argv.end());
    app.parse(argv);
    EXPECT_TRUE(cmd->parsed());
    EXPECT_EQ(a.tag, "AREA1@@FT101");
    EXPECT_EQ(a.low, "-21.5");
    EXPECT_EQ(a.high, "-1e3");
    EXPECT_EQ(a.filterValue, "-1");
    EXPECT_EQ(a.from, "2024-03-15 14:00");
    EXPECT_TRUE(a.text);

    CLI::App strict;
    ReadSourceArgs b;
    AddReadSourceCommand(&strict, b);
    std::vector<std::string> missing = {"--tag", "X", "read-source"};
    EXPECT_THROW(strict.parse(missing), CLI::ParseError);
}
