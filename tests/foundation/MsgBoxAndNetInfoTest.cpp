/*
 * Tests the message box handler in both of its modes, the text log it writes through, and two
 * small helpers. With no presenter and silent operation on, each box writes a framed block to the
 * log and returns either a preset answer or its style's default. With a presenter, the handler
 * returns the presenter's answer and logs one summary line, unless the same prompt was logged a
 * moment before. MsgBox::DefaultAnswer is the table of defaults, and NetInfo and ZEPguid are
 * checked only for the shape of their text.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/NetInfo.h"
#include "foundation/ZEPLoggerTXT.h"
#include "foundation/ZEPmsgBoxHandler.h"
#include "support/TestSupport.h"

namespace {
// Each test gets a new logger that writes into its own temporary folder on a fake clock; the
// handler is given that logger and set silent, so no box is shown.
struct SilentBoxes : ::testing::Test {
    SilentBoxes() : log(clock) {
        log.LogPath(dir.path());
        log.Enabled(true);
        boxes.LogHandler(&log);
        boxes.SilentOperation(true);
    }
    TempDir dir;
    FakeClock clock;
    ZEPLoggerTXT log;
    ZEPmsgBoxHandler boxes;
};
}  // namespace

TEST_F(SilentBoxes, WritesFramedBlockAndAnswersDefault) {
    // The silent answer is this style's default, 1, logged by its name OK. The frame's lines run
    // prompt, buttons, title, answer.
    const int answer = boxes.ZepMsgBox("Unable to read configuration at C:\\x.xml", 48,
                                       std::string("Unable to start Korvan_Velm_X27350_Interface"));
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(
        LogLines(log.CurrentFile()),
        (std::vector<std::string>{"=============================== SILENT ZEPMSGBOX ===============================",
                                  "PROMPT= Unable to read configuration at C:\\x.xml", "BUTTONS= 48",
                                  "TITLE= Unable to start Korvan_Velm_X27350_Interface", "ANSWER= OK",
                                  "============================================================================="}));
}

TEST_F(SilentBoxes, HelpLinesOnlyWhenGiven) {
    boxes.ZepMsgBox("Warning", 16432, std::string("Version Validation Failed"), std::string("/opt/help.chm"), 12230L);
    const auto lines = LogLines(log.CurrentFile());
    EXPECT_EQ(lines[4], "HELPFILE= /opt/help.chm");
    EXPECT_EQ(lines[5], "CONTEXT= 12230");
}

TEST_F(SilentBoxes, PresetAnswerServesOneBox) {
    // A preset answer serves the next box only, so the second box falls back to style 35's default
    // 6; a preset of 9 is not kept.
    boxes.Answer(7);
    EXPECT_EQ(boxes.ZepMsgBox("first", 35), 7);
    EXPECT_EQ(boxes.ZepMsgBox("second", 35), 6);
    boxes.Answer(9);  // out of range: no preset
    EXPECT_EQ(boxes.ZepMsgBox("third", 35), 6);
}

// The default moves with the flags 256 and 512: style 1 answers 1 but 1 + 256 answers 2, and 291
// is 35 + 256, which answers 7 where 35 alone answers 6. Style 48 + 16384 answers 1, as 0 does.
TEST(MsgBoxDefaults, ButtonSetByDefaultButton) {
    struct Case {
        int style;
        int answer;
    } cases[] = {
        {0, 1},   {256, 1},     {1, 1}, {1 + 256, 2}, {1 + 512, 1}, {2, 3}, {2 + 256, 4}, {2 + 512, 5}, {35, 6},
        {291, 7}, {3 + 512, 2}, {4, 6}, {4 + 256, 7}, {4 + 512, 6}, {5, 4}, {5 + 256, 2}, {6, 1},       {48 + 16384, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(MsgBox::DefaultAnswer(c.style), c.answer) << c.style;
}

TEST(MsgBoxPresenter, InteractiveBoxGoesToFrontEnd) {
    // The recorder returns 2 and keeps the prompt and title, so the test shows that the handler
    // passes both through and returns the presenter's answer unchanged.
    struct Recorder : IMessageBoxPresenter {
        int Show(const std::string& prompt, int, const std::optional<std::string>& title,
                 const std::optional<std::string>&, const std::optional<long>&) override {
            seen = prompt + "|" + title.value_or("");
            return 2;
        }
        std::string seen;
    } recorder;
    ZEPmsgBoxHandler boxes;
    boxes.Presenter(&recorder);
    EXPECT_EQ(boxes.ZepMsgBox("Sure?", 1, std::string("Title")), 2);
    EXPECT_EQ(recorder.seen, "Sure?|Title");
}

namespace {
// A front end that answers every box with its default button, as the batch
// front end does, in front of a session log.
struct ShownBoxes : ::testing::Test, IMessageBoxPresenter {
    // The fixture is its own presenter: it counts calls and answers each box with its default.
    ShownBoxes() : log(clock) {
        log.LogPath(dir.path());
        log.Enabled(true);
        boxes.LogHandler(&log);
        boxes.Presenter(this);
    }
    int Show(const std::string&, int style, const std::optional<std::string>&, const std::optional<std::string>&,
             const std::optional<long>&) override {
        ++shown;
        return MsgBox::DefaultAnswer(style);
    }
    TempDir dir;
    FakeClock clock;
    ZEPLoggerTXT log;
    ZEPmsgBoxHandler boxes;
    int shown = 0;
};
}  // namespace

TEST_F(ShownBoxes, EachBoxLeavesOneLogLineWithItsReason) {
    // The prompt's line break becomes a space in the log line, and the title is quoted after
    // "Message box"; a box without a title leaves the title out.
    boxes.ZepMsgBox("Error :\r\nconnection refused (port 5432)", MsgBox::Exclamation,
                    std::string("Failed to connect to Korvan Velm"));
    boxes.ZepMsgBox("Nothing to save.", MsgBox::YesNo | MsgBox::DefaultButton2);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(LogLines(log.CurrentFile()),
              (std::vector<std::string>{
                  "Message box 'Failed to connect to Korvan Velm': Error : connection refused (port 5432) (answer OK)",
                  "Message box: Nothing to save. (answer NO)"}));
}

TEST_F(ShownBoxes, PromptJustLoggedIsNotRepeated) {
    // The box's prompt matches the line before the last one and still adds nothing, so the repeat
    // check reaches back further than the most recent line.
    log.WriteLog("Cannot import without valid collector information.", 0);
    log.WriteLog("Unable to import at this time", 0);
    boxes.ZepMsgBox("Cannot import without valid collector information.", MsgBox::OkOnly);
    EXPECT_EQ(LogLines(log.CurrentFile()).size(), 2u);
    // A line filtered out by the verbosity was never written, so the box is logged.
    log.WriteLog("detail", 5);
    boxes.ZepMsgBox("detail", MsgBox::OkOnly);
    EXPECT_EQ(LogLines(log.CurrentFile()).back(), "Message box: detail (answer OK)");
}

TEST_F(SilentBoxes, SilentBoxIsLoggedOnceAsItsFrame) {
    // With no presenter the silent frame is the only record: PROMPT appears once, and no summary
    // line is written.
    boxes.Presenter(nullptr);
    boxes.ZepMsgBox("once", 0);
    const auto lines = LogLines(log.CurrentFile());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "PROMPT= once"), 1);
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Message box", 0) == 0; }),
        0);
}

// An empty IP address stays an empty field. LimitUserName keeps 24 characters and blanks a name of
// 25.
TEST(NetInfoText, HeaderShapeAndUserLimit) {
    EXPECT_EQ(NetInfo::BuildTextDump("Linux", "6.1.0", "", "plant1", "svc"),
              "Linux 6.1.0, IP Address = , Workstation = plant1, Network User = svc");
    EXPECT_EQ(NetInfo::LimitUserName(std::string(24, 'u')), std::string(24, 'u'));
    EXPECT_EQ(NetInfo::LimitUserName(std::string(25, 'u')), "");

    NetInfo info;
    // GetNetInfo reads the running system, so only shapes are checked: a version that is not
    // empty, and the workstation name inside the dump.
    info.GetNetInfo();
    EXPECT_FALSE(info.WinVersion().empty());
    EXPECT_NE(info.AllTextDump().find(", Workstation = " + info.WorkStation() + ", "), std::string::npos);
}

// A GUID has 36 characters, with hyphens at 8, 13, 18 and 23 and digits or uppercase A to F
// everywhere else; two calls give different values.
TEST(Guid, Shape) {
    const std::string g = ZEPguid::GetNewGUID();
    ASSERT_EQ(g.size(), 36u);
    for (size_t i = 0; i < g.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(g[i], '-');
        else
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(g[i])) || (g[i] >= 'A' && g[i] <= 'F')) << g;
    }
    EXPECT_NE(g, ZEPguid::GetNewGUID());
}
