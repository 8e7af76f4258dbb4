/*
 * Tests the read-source command three ways. In-process, RunReadSource runs on a fixture that
 * writes CSV files into a data folder and sets configuration keys. As a separate process, it runs
 * against the bundled sample home. Its option parser is also tested alone. The in-process fixture
 * builds one valid request for the FT101 average from 14:00, and each test changes some fields
 * before calling Run. The checks cover the exit code (0 on success, 1 when the source cannot be
 * reached, 2 on bad input), the text on standard output and the messages on standard error.
 */
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <sstream>

#include "app/DemoHome.h"
#include "app/ReadSourceCommand.h"
#include "source/SourceFixture.h"

namespace {

struct ReadSource : SourceFixture {
    // The date and time column numbers 1 and 2 match the Date,Time header of plant.csv. The two
    // window bounds are written in two different date forms, ISO minutes and slash with seconds,
    // so every test reads both forms.
    ReadSource() {
        Set("X27350\\DATA\\DATE_COL", "1");
        Set("X27350\\DATA\\TIME_COL", "2");
        // Three rows a minute apart give FT101 the values 10, -30 and 20.25. Their sum is 0.25, so
        // the average is 0.25 / 3 = 0.0833333333333333, the line PrintsTheResultAlone expects
        // first.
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
    // Both streams are emptied before each call, so a test that runs several cases in a loop
    // compares only the output of the current case.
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
    // Each expected line follows from the three rows. TOTAL with low -21.5 leaves out -30, giving
    // 10 + 20.25 = 30.25. MINIMUM with low 100 leaves no value and prints [NULL]. COUNT gives 3
    // for both the number tag and the text tag.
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
    // The row in bad.csv has an unreadable time in column 2. It is reported on standard error
    // while the statistics still come from plant.csv, so every case still exits 0.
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
    // The message is searched for rather than matched whole. After the loop, err holds only the
    // last case's output, which also carries other text; since every run reads bad.csv, the last
    // case reports it too.
    EXPECT_NE(err.str().find("Error in data from bad.csv on line: 03/15/2024,noon,1 (line 2: bad time in column 2)\n"),
              std::string::npos);
    EXPECT_EQ(pw.activitySink, &activity);  // restored
}

// A window a whole day after the rows holds no sample. The command still succeeds and prints
// [NULL] instead of a number.
TEST_F(ReadSource, NullWhenTheWindowHasNoData) {
    args.from = "2024-03-16 00:00";
    args.to = "2024-03-17 00:00";
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(out.str(), "[NULL]\n");
}

// TEXT is refused as a statistic with exit code 2, nothing on standard output and two fixed lines
// on standard error.
TEST_F(ReadSource, ValidationFailure) {
    args.stat = "TEXT";
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "Validation Error : Unsupported Statistic 'TEXT'\nInput Validation Failed. Try different input.\n");
}

// A source data path naming a folder that does not exist gives exit code 1 and a single message
// line.
TEST_F(ReadSource, UnreachableSource) {
    Set("X27350\\SOURCE_DATA_PATH", data.file("nowhere"));
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "Unable to Connect To Source\n");
}

// Each case spoils one field through a pointer to member. The bad values are a word, a comma
// decimal, a dotted date, 30 February and a date with no time. Every case must exit 2 with an
// error starting with the option's name.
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
        // The arguments are saved and restored, so each case changes only its own field against
        // otherwise valid defaults.
        ReadSourceArgs saved = args;
        args.*c.field = c.value;
        EXPECT_EQ(Run(), 2) << c.option;
        EXPECT_EQ(out.str(), "");
        // rfind from position 0 only checks whether the error text starts with the option name.
        EXPECT_EQ(err.str().rfind(c.option, 0), 0u) << err.str();
        args = saved;
    }
}

// With REMOVE_SOURCEFILE set to TRUE, a file dated 40 days before the fixture clock is deleted
// during the run, while the current plant.csv stays.
TEST_F(ReadSource, ReleaseRunsTheOldFileStep) {
    Set("X27350\\REMOVE_SOURCEFILE", "TRUE");
    Write("old.csv", "Date,Time,FT101\n");
    SetFileTime(data.file("old.csv"), clock.Now().addDays(-40));
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(std::filesystem::exists(data.file("old.csv")));
    EXPECT_TRUE(std::filesystem::exists(data.file("plant.csv")));
}

// In --samples output a text holding a comma is wrapped in quotes, and inner quotes are doubled,
// so say "hi" prints as "say ""hi""".
TEST_F(ReadSource, SamplesQuoteTextsThatHoldSeparators) {
    Write("z_more.csv",
          "Date,Time,STATE\n"
          "03/15/2024,14:03:00,\"STOP, manual\"\n"
          "03/15/2024,14:04:00,say \"hi\"\n");
    args.tag = "STATE";
    args.stat = "LAST";
    args.text = true;
    args.samples = true;
    // Ending the window at 14:05 takes in the two rows of z_more.csv at 14:03 and 14:04, so five
    // samples follow the header.
    args.to = "2024-03-15 14:05";
    EXPECT_EQ(Run(), 0) << err.str();
    EXPECT_EQ(out.str(),
              "Time,Value\n2024-03-15 14:00:00,OK\n2024-03-15 14:01:00,STOP\n2024-03-15 14:02:00,OK\n"
              "2024-03-15 14:03:00,\"STOP, manual\"\n2024-03-15 14:04:00,\"say \"\"hi\"\"\"\n");
}

namespace {

// The batch front end run as a process on the bundled sample.
struct ReadSourceProcess : ::testing::Test {
    // Every test here needs the sample home to have been configured. A nonzero exit there stops
    // the test and prints the configuration's error text.
    void SetUp() override { ASSERT_EQ(home.configured.exitCode, 0) << home.configured.err; }
    // The command with options replaced or added ("--samples" alone is a flag).
    static std::vector<std::string> Args(const std::vector<std::string>& more) {
        std::vector<std::string> args = {"read-source",      "--tag", "FIT101_INF_FLOW", "--stat", "AVERAGE", "--from",
                                         "2024-03-04 00:00", "--to",  "2024-03-04 01:00"};
        for (std::size_t i = 0; i < more.size(); ++i) {
            // An option counts as a flag when it is last or the next entry is another option. For
            // example, {"--samples"} is appended alone, while {"--tag", "NO_SUCH_TAG"} overwrites
            // the value after the existing --tag.
            const bool flag = i + 1 == more.size() || more[i + 1].rfind("--", 0) == 0;
            const auto at = std::find(args.begin(), args.end(), more[i]);
            // A valued option already in the list has the entry after it replaced. Otherwise the
            // option, and its value if it has one, go at the end.
            if (!flag && at != args.end()) {
                *(at + 1) = more[++i];
            } else {
                args.push_back(more[i]);
                if (!flag) args.push_back(more[++i]);
            }
        }
        return args;
    }
    // Splits CSV text on plain commas, with no quote handling. getline drops an empty last field,
    // so a trailing comma adds one back; for example, "a," gives {"a", ""}.
    static std::vector<std::vector<std::string>> Lines(const std::string& csv) {
        std::vector<std::vector<std::string>> lines;
        std::istringstream in(csv);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            std::istringstream f(line);
            for (std::string field; std::getline(f, field, ',');) fields.push_back(field);
            if (!line.empty() && line.back() == ',') fields.emplace_back();
            lines.push_back(fields);
        }
        return lines;
    }
    DemoHome home;
};

}  // namespace

// The samples alone, one a minute, and the printed statistic is theirs.
TEST_F(ReadSourceProcess, SamplesAsCsv) {
    // The statistic runs first without --samples, so its printed average can be checked against
    // the mean of the samples.
    const CliResult value = home.Cli(Args({}));
    ASSERT_EQ(value.exitCode, 0) << value.err;
    const CliResult samples = home.Cli(Args({"--samples"}));
    ASSERT_EQ(samples.exitCode, 0) << samples.err;
    const auto lines = Lines(samples.out);
    // The 61 lines are a header plus one sample for each minute from 00:00 to 00:59; the window's
    // end at 01:00 is not among them.
    ASSERT_EQ(lines.size(), 61u) << samples.out.substr(0, 300);
    EXPECT_EQ(lines[0], (std::vector<std::string>{"Time", "Value"}));
    EXPECT_EQ(lines[1], (std::vector<std::string>{"2024-03-04 00:00:00", "125.54"}));
    EXPECT_EQ(lines[60][0], "2024-03-04 00:59:00");
    double sum = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].size(), 2u) << i;
        sum += std::stod(lines[i][1]);
    }
    // The mean of the 60 printed samples must equal the printed statistic within 1e-9.
    EXPECT_NEAR(sum / 60, std::stod(value.out), 1e-9);

    // With a filter tag, its value of the same minute follows.
    const CliResult filtered =
        home.Cli(Args({"--samples", "--filter-tag", "P101_RUN", "--filter-op", "=", "--filter-value", "1"}));
    ASSERT_EQ(filtered.exitCode, 0) << filtered.err;
    const auto withFilter = Lines(filtered.out);
    ASSERT_EQ(withFilter.size(), 61u);
    // The first sample is listed even though its filter value 0 fails the test = 1, so every one
    // of the 60 minutes still appears with a third column.
    EXPECT_EQ(withFilter[0], (std::vector<std::string>{"Time", "Value", "FilterValue"}));
    EXPECT_EQ(withFilter[1], (std::vector<std::string>{"2024-03-04 00:00:00", "125.54", "0"}));
    for (const auto& l : withFilter) EXPECT_EQ(l.size(), 3u);
}

// Each case adds --samples. A missing tag or an empty window still prints the header with exit
// code 0, while bad input exits 2 with nothing on standard output.
TEST_F(ReadSourceProcess, SamplesOfNothing) {
    struct Case {
        std::vector<std::string> more;
        int exitCode;
        const char* out;
        const char* err;
    } cases[] = {
        // A tag the files do not have: no samples, and the reason on standard error.
        {{"--tag", "NO_SUCH_TAG"}, 0, "Time,Value\n", "could not find source tag NO_SUCH_TAG"},
        {{"--from", "2024-04-01 00:00", "--to", "2024-04-02 00:00"}, 0, "Time,Value\n", ""},
        {{"--stat", "TEXT"}, 2, "", "Input Validation Failed. Try different input."},
        {{"--high", "ten"}, 2, "", "--high must be a number: ten"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> more = c.more;
        more.push_back("--samples");
        const CliResult r = home.Cli(Args(more));
        EXPECT_EQ(r.exitCode, c.exitCode) << more[0] << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << more[0];
        // An empty expected message matches any standard error, because searching for an empty
        // string always succeeds at position 0.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

// Values starting with a minus, such as -21.5, -1e3 and -1, must be taken as option values and not
// as unknown options.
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
    // CLI11's vector form of parse takes the arguments last first, so the list is reversed before
    // parsing.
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
    // Read last first as CLI11 reads a vector, this command line lacks --stat, --from and --to,
    // and parsing must throw a ParseError.
    std::vector<std::string> missing = {"--tag", "X", "read-source"};
    EXPECT_THROW(strict.parse(missing), CLI::ParseError);
}
