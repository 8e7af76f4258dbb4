// The samples behind a source read test's statistic: the window's records as
// the statistics engine takes them, with the filter tag's values and the
// marks of the range limits and dead band.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "source/SourceFixture.h"
#include "source/SourceSamples.h"

namespace {

struct Samples : SourceFixture {
    Samples() {
        Set("X27350\\DATA\\DATE_COL", "1");
        Set("X27350\\DATA\\TIME_COL", "2");
        Write("plant.csv",
              "Date,Time,FT101,STATE,P1\n"
              "03/15/2024,09:59,99,OK,1\n"
              "03/15/2024,10:00,10,OK,1\n"
              "03/15/2024,10:01,9.5,OK,1\n"
              "03/15/2024,10:02,,OK,0\n"
              "03/15/2024,10:03,7,RUN,0\n"
              "03/15/2024,10:04,abc,STOP,1\n"
              "03/15/2024,10:05,50,OK,1\n"
              "03/15/2024,10:06,6.8,OK,1\n"
              "03/15/2024,11:00,1,OK,1\n");
        in.sourceTag = "FT101";
        in.statistic = "AVERAGE";
        in.startDate = At(2024, 3, 15, 10);
        in.endDate = At(2024, 3, 15, 11);
    }
    SourceSampleRead Read(bool text = false) { return ReadSourceSamples(pw, in, text); }
    // "HH:MM=value" per sample (with "/filter value" when a filter tag is given).
    static std::string Listed(const SourceSampleRead& r) {
        std::string s;
        for (const SourceSample& x : r.samples) {
            s += (s.empty() ? "" : " ") + TextForms::IsoDateTime(x.time).substr(11, 5) + "=" + x.value.toText();
            if (!x.filterValue.isNull()) s += "/" + x.filterValue.toText();
        }
        return s;
    }
    SourceTestInput in;
};

}  // namespace

TEST_F(Samples, TheWindowAsTheEngineTakesIt) {
    // A numeric statistic takes numbers, a text one every value; a blank
    // field is no value. The window's end is left out, its start taken.
    const SourceSampleRead numeric = Read();
    EXPECT_EQ(numeric.outcome.kind, SourceTestOutcome::Kind::Value);
    EXPECT_EQ(Listed(numeric), "10:00=10 10:01=9.5 10:03=7 10:05=50 10:06=6.8");
    // The statistic is the one of these samples.
    double sum = 0;
    int n = 0;
    for (const SourceSample& s : numeric.samples) {
        if (!s.number) continue;
        sum += *s.number;
        ++n;
    }
    EXPECT_DOUBLE_EQ(numeric.outcome.value.asDouble(), sum / n);

    in.statistic = "LAST";
    EXPECT_EQ(Listed(Read(true)), "10:00=10 10:01=9.5 10:03=7 10:04=abc 10:05=50 10:06=6.8");
    in.sourceTag = "STATE";
    const SourceSampleRead texts = Read(true);
    EXPECT_EQ(Listed(texts), "10:00=OK 10:01=OK 10:02=OK 10:03=RUN 10:04=STOP 10:05=OK 10:06=OK");
    EXPECT_EQ(texts.outcome.value.toText(), "OK");
}

TEST_F(Samples, FilterTagValuesAlongside) {
    in.filterTag = "P1";
    in.filterOp = "=";
    in.filterValue = "1";
    const SourceSampleRead r = Read();
    EXPECT_EQ(Listed(r), "10:00=10/1 10:01=9.5/1 10:03=7/0 10:05=50/1 10:06=6.8/1");
    // The filter keeps 10, 9.5, 50 and 6.8.
    EXPECT_DOUBLE_EQ(r.outcome.value.asDouble(), (10 + 9.5 + 50 + 6.8) / 4);
}

TEST_F(Samples, NarrowFilesGiveTheFilterTagsMinutesToo) {
    Set("X27350\\SOURCE_DATA_FORMAT", "NARROW");
    Set("X27350\\DATA\\TAG_COL", "3");
    Set("X27350\\DATA\\RESULT_COL", "4");
    std::filesystem::remove(data.file("plant.csv"));
    Write("narrow.csv",
          "Date,Time,Tag,Value\n"
          "03/15/2024,10:00,FT101,4\n"
          "03/15/2024,10:00,P1,1\n"
          "03/15/2024,10:01,P1,0\n"
          "03/15/2024,10:02,FT101,6\n"
          "03/15/2024,10:02,OTHER,8\n");
    in.filterTag = "P1";
    in.filterOp = "=";
    in.filterValue = "1";
    EXPECT_EQ(Listed(Read()), "10:00=4/1 10:01=/0 10:02=6/");
    in.filterTag.clear();
    EXPECT_EQ(Listed(Read()), "10:00=4 10:02=6");
}

TEST_F(Samples, RangeLimitsAndDeadBandMarks) {
    // One mark per sample: '-' none, 'O' outside the range limits, 'D' a
    // drop from the last sample within them of no more than the dead band.
    // The statistic (AVERAGE) leaves out exactly the 'O' samples.
    struct Case {
        LooseValue high, low, deadBand;
        const char* marks;
    } cases[] = {
        // The samples: 10, 9.5, 7, 50, 6.8.
        {LooseValue::null(), LooseValue::null(), LooseValue::null(), "-----"},
        {LooseValue(20.0), LooseValue::null(), LooseValue::null(), "---O-"},
        {LooseValue(20.0), LooseValue(5.0), LooseValue(1.0), "-D-OD"},
        {LooseValue::null(), LooseValue(7.0), LooseValue(0.5), "-D--O"},
        {LooseValue::null(), LooseValue::null(), LooseValue(100.0), "-DD-D"},
        {LooseValue(9.0), LooseValue(8.0), LooseValue(100.0), "OOOOO"},
    };
    for (const Case& c : cases) {
        in.highRange = c.high;
        in.lowRange = c.low;
        in.deadBand = c.deadBand;
        const SourceSampleRead r = Read();
        std::string marks;
        double sum = 0;
        int n = 0;
        for (const SourceSample& s : r.samples) {
            marks += s.outsideRange ? 'O' : s.dropInDeadBand ? 'D' : '-';
            if (!s.number || s.outsideRange) continue;
            sum += *s.number;
            ++n;
        }
        EXPECT_EQ(marks, c.marks) << c.high.toText() << " " << c.low.toText() << " " << c.deadBand.toText();
        if (n == 0) {
            EXPECT_EQ(r.outcome.kind, SourceTestOutcome::Kind::Null) << c.marks;
        } else {
            EXPECT_DOUBLE_EQ(r.outcome.value.asDouble(), sum / n) << c.marks;
        }
    }
}

TEST_F(Samples, InTheOrderTheEngineTakesThem) {
    // Files are read in name order: here against time order. FIRST is the
    // first sample whichever order the array keeps.
    std::filesystem::remove(data.file("plant.csv"));
    Write("a_later.csv", "Date,Time,FT101\n03/15/2024,10:30,3\n03/15/2024,10:31,4\n");
    Write("b_earlier.csv", "Date,Time,FT101\n03/15/2024,10:05,1\n03/15/2024,10:06,2\n");
    in.statistic = "FIRST";
    for (const auto& [sorted, listed] : {std::pair{"FALSE", "10:30=3 10:31=4 10:05=1 10:06=2"},
                                         std::pair{"TRUE", "10:05=1 10:06=2 10:30=3 10:31=4"}}) {
        Set("X27350\\SORTED_ARRAY", sorted);
        const SourceSampleRead r = Read();
        EXPECT_EQ(Listed(r), listed) << sorted;
        EXPECT_EQ(r.outcome.value, r.samples.front().value) << sorted;
    }
}

TEST_F(Samples, NoneWithoutARead) {
    in.statistic = "TEXT";
    SourceSampleRead r = Read();
    EXPECT_EQ(r.outcome.kind, SourceTestOutcome::Kind::ValidationFailed);
    EXPECT_TRUE(r.samples.empty());

    in.statistic = "AVERAGE";
    in.sourceTag = "NOT_THERE";
    r = Read();
    EXPECT_EQ(r.outcome.kind, SourceTestOutcome::Kind::Null);
    EXPECT_TRUE(r.samples.empty());
    EXPECT_NE(std::find_if(activity.lines.begin(), activity.lines.end(),
                           [](const std::string& l) {
                               return l.find("could not find source tag NOT_THERE") != std::string::npos;
                           }),
              activity.lines.end());

    in.sourceTag = "FT101";
    Set("X27350\\SOURCE_DATA_PATH", data.file("gone"));
    r = Read();
    EXPECT_EQ(r.outcome.kind, SourceTestOutcome::Kind::Unreachable);
    EXPECT_TRUE(r.samples.empty());
}
