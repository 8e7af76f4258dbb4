/*
 * Runs the source read test through the message box handler and checks which box appears. Boxes
 * records each prompt with its title, or "-" when there is none, and answers OK; the fixture
 * routes boxes to it and fills a one-day read. Box clears the record, runs the read, shows its
 * outcome and returns the last box, or empty.
 */
#include <gtest/gtest.h>

#include "foundation/ZEPmsgBoxHandler.h"
#include "source/CommonTestSource.h"
#include "source/SourceFixture.h"

namespace {
struct Boxes : IMessageBoxPresenter {
    int Show(const std::string& prompt, int, const std::optional<std::string>& title, const std::optional<std::string>&,
             const std::optional<long>&) override {
        shown.push_back(prompt + "|" + title.value_or("-"));
        return MsgBox::IdOk;
    }
    std::vector<std::string> shown;
};

struct SourceTest : SourceFixture {
    SourceTest() {
        pw.gMsgBoxHandler.Presenter(&boxes);
        in.sourceTag = "BIO_FIT_6001_1";
        in.statistic = "AVERAGE";
        in.startDate = At(2002, 1, 14);
        in.endDate = At(2002, 1, 15);
    }
    std::string Box(bool text) {
        boxes.shown.clear();
        ShowSourceTestOutcome(pw, RunSourceReadTest(pw, in, text), text);
        return boxes.shown.empty() ? std::string() : boxes.shown.back();
    }
    Boxes boxes;
    SourceTestInput in;
};
}  // namespace

TEST_F(SourceTest, AnswersInAMessageBox) {
    EXPECT_EQ(Box(false), "[NULL]|Double Result");
    EXPECT_EQ(Box(true), "[NULL]|Text Result");
    Set("X27350\\DATA\\TIME_COL", "2");
    Write("a.csv", "Date,Time,BIO_FIT_6001_1\n01/14/2002,10:00,2.5\n01/14/2002,10:01,3.5\n");
    // The two rows, 2.5 and 3.5, average to 3.
    EXPECT_EQ(Box(false), "3|Double Result");
    in.statistic = "TEXT";
    EXPECT_EQ(Box(false), "Input Validation Failed. Try different input.|-");
    EXPECT_TRUE(activity.Has("Validation Error : Unsupported Statistic 'TEXT'"));
    in.statistic = "LAST";
    EXPECT_EQ(Box(true), "3.5|Text Result");
    Set("X27350\\SOURCE_DATA_PATH", data.file("gone"));
    // Pointing the data path at a missing entry turns the box into a connect failure with no
    // title.
    EXPECT_EQ(Box(false), "Unable to Connect To Source|-");
}
