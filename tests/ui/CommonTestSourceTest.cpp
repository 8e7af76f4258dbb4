// The source read test dialog on the bundled sample: its controls, the
// answer box (the same as x27350-cli read-source gives for the same input),
// the chart and table of the samples, and the input it refuses.
#include <gtest/gtest.h>

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QValueAxis>
#include <mutex>

#include "app/DemoHome.h"
#include "foundation/ConfigurationKeys.h"
#include "foundation/ProcessWide.h"
#include "support/TestSupport.h"
#include "ui/CommonTestSource.h"
#include "ui/GuiTestSupport.h"
#include "ui/QtDateTime.h"

namespace {

// Activity lines, written by the read's worker thread.
struct Activity : IActivitySink {
    // Called from the read's worker thread while the test thread may be inside Has, so every touch
    // of lines goes through the one mutex; the level argument is ignored.
    void AddActivity(const std::string& text, int) override {
        const std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(text);
    }
    // True as soon as any line so far contains part as a substring, so a test can look for a
    // message without knowing the whole line or where it fell in the list.
    bool Has(const std::string& part) {
        const std::lock_guard<std::mutex> lock(mutex);
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // Shared by AddActivity on the worker thread and Has on the test thread.
    std::mutex mutex;
    std::vector<std::string> lines;
};

// One test's input: the dialog's controls and the same as read-source options.
struct Input {
    // Defaults read one whole day of the bundled sample's tag; the empty optional fields stand for
    // a blank box, which Type leaves empty and Cli leaves out of the arguments.
    std::string tag = "FIT101_INF_FLOW";
    std::string stat = "AVERAGE";
    std::string from = "2024-03-04 00:00";
    std::string to = "2024-03-05 00:00";
    std::string high{}, low{}, deadBand{}, filterTag{}, filterOp{}, filterValue{};
};

// Builds a ProcessWide on the fake clock, defines every configuration key in the demo folder's
// file, and routes message boxes to the recorder and activity lines to the Activity sink so each
// test can read both.
struct SourceTestDialog : ::testing::Test {
    SourceTestDialog() : pw(clock) {
        // The keys must exist before the path is set and before SetUp reads the file.
        DefineAllKeys(pw.gConfiguration, clock.Now(), home.dir.path());
        pw.gConfiguration.path(home.dir.file("x27350.xml"));
        pw.gMsgBoxHandler.Presenter(&boxes);
        pw.activitySink = &activity;
        pw.gLog.Verbosity(1);  // the activity list's level of the sample's settings
    }
    // Detaches the recorder and the sink from pw so it holds no pointers to them once the test is
    // over.
    ~SourceTestDialog() override {
        pw.gMsgBoxHandler.Presenter(nullptr);
        pw.activitySink = nullptr;
    }
    // An ASSERT here stops the test before its body: first if the demo folder's configuring step
    // failed (its stderr is shown), then if the configuration file cannot be read.
    void SetUp() override {
        ASSERT_EQ(home.configured.exitCode, 0) << home.configured.err;
        ASSERT_TRUE(pw.gConfiguration.ReadConfig());
    }

    // Clears first so the typed text replaces what is there, then sends real key events, so the
    // box sees the input as a person's typing; empty text just leaves the box empty.
    static void Type(QLineEdit* box, const std::string& text) {
        box->clear();
        QTest::keyClicks(box, QString::fromStdString(text));
    }
    // Reads the fixed "YYYY-MM-DD HH:MM" layout by position: "2024-03-04 07:13" gives year 2024,
    // month 03, day 04, hour 07 and minute 13; any other layout makes stoi throw or read the wrong
    // fields.
    static void SetDate(QDateTimeEdit* box, const std::string& iso) {
        box->setDateTime(ToQDateTime(DateTime::fromParts(std::stoi(iso.substr(0, 4)), std::stoi(iso.substr(5, 2)),
                                                         std::stoi(iso.substr(8, 2)), std::stoi(iso.substr(11, 2)),
                                                         std::stoi(iso.substr(14, 2)))));
    }
    // Writes every control, the blank ones too, so nothing from an earlier case stays behind when
    // one dialog is reused across cases.
    static void Fill(CommonTestSource& d, const Input& in) {
        Type(d.stag(), in.tag);
        Type(d.stat(), in.stat);
        SetDate(d.dateS(), in.from);
        SetDate(d.dateE(), in.to);
        Type(d.HighRange(), in.high);
        Type(d.LowRange(), in.low);
        Type(d.DeadBand(), in.deadBand);
        Type(d.FilterTag(), in.filterTag);
        Type(d.FilterOp(), in.filterOp);
        Type(d.FilterValue(), in.filterValue);
    }
    // What read-source prints for the input: its result line, or the last
    // line of its message.
    std::string Cli(const Input& in, bool text) const {
        // The tag, statistic and window are always passed, in the same order the dialog's boxes
        // hold them.
        std::vector<std::string> args = {"read-source", "--tag", in.tag, "--stat", in.stat,
                                         "--from",      in.from, "--to", in.to};
        for (const auto& [option, value] :
             {std::pair{"--high", in.high}, std::pair{"--low", in.low}, std::pair{"--deadband", in.deadBand},
              std::pair{"--filter-tag", in.filterTag}, std::pair{"--filter-op", in.filterOp},
              std::pair{"--filter-value", in.filterValue}}) {
            // A blank field is left out altogether, as a blank box is in the dialog.
            if (value.empty()) continue;
            args.push_back(option);
            args.push_back(value);
        }
        // --text asks for the string result, which is what the second test button reads.
        if (text) args.push_back("--text");
        const CliResult r = home.Cli(args);
        // A run that exits with 0 is judged by its output, a failed one by its error text.
        std::string said = r.exitCode == 0 ? r.out : r.err;
        // Drops one trailing newline and keeps what follows the last remaining one; with no
        // newline rfind gives npos and npos + 1 wraps to 0, so the whole text is kept. "a\nb\n"
        // becomes "a\nb" and then "b".
        if (!said.empty() && said.back() == '\n') said.pop_back();
        return said.substr(said.rfind('\n') + 1);
    }
    // Presses the button as a person would and waits for the answer box.
    RecordingPresenter::Box Press(CommonTestSource& d, QPushButton* button) {
        // Counted before the click so the check below can demand exactly one new box.
        const std::size_t before = boxes.Boxes().size();
        // The spy exists before the click, so a signal emitted while the click is still being
        // handled is not missed.
        QSignalSpy finished(&d, &CommonTestSource::testFinished);
        button->click();
        // The read runs apart from the click, so right after it the dialog is still reading and
        // both buttons are off.
        EXPECT_TRUE(d.Reading());
        // Both test buttons wait for the answer.
        EXPECT_FALSE(d.Command1()->isEnabled());
        EXPECT_FALSE(d.Command2()->isEnabled());
        // Up to two minutes for the worker to finish before the state is checked again.
        EXPECT_TRUE(finished.wait(120000));
        EXPECT_FALSE(d.Reading());
        EXPECT_TRUE(d.Command1()->isEnabled());
        EXPECT_TRUE(d.Command2()->isEnabled());
        const auto all = boxes.Boxes();
        EXPECT_EQ(all.size(), before + 1);
        // If no box came, an empty Box is returned instead of indexing past the list, so the
        // caller's own checks fail on empty fields.
        return all.size() > before ? all.back() : RecordingPresenter::Box{};
    }
    // Looks a series up by object name; nullptr tells a test that the series was taken off the
    // chart.
    static QAbstractSeries* Series(CommonTestSource& d, const char* name) {
        for (QAbstractSeries* s : d.SamplesChart()->chart()->series())
            if (s->objectName() == QLatin1String(name)) return s;
        return nullptr;
    }

    // Declared before pw because pw's constructor takes the clock; pw, declared last, is built
    // after the others and destroyed first.
    FakeClock clock;
    DemoHome home;
    RecordingPresenter boxes;
    Activity activity;
    ProcessWide pw;
};

}  // namespace

TEST_F(SourceTestDialog, ControlsCaptionsAndInitialContents) {
    // The dialog reads its keys and settings through the fixture's pw.
    CommonTestSource d(pw);
    EXPECT_EQ(d.windowTitle(), "Source Read Test");
    EXPECT_EQ(d.Input()->title(), "Input");
    struct Case {
        QWidget* control;
        const char* name;
        const char* caption;
        const char* initial;
    } cases[] = {
        {d.stag(), "stag", "SourceTag", "BIO_FIT_6001_1"},
        {d.stat(), "stat", "Source Statistic", "AVERAGE"},
        {d.dateS(), "dateS", "Start Date", "01/14/2002 00:00:00"},
        {d.dateE(), "dateE", "End Date", "01/15/2002 00:00:00"},
        {d.HighRange(), "HighRange", "High Range Filter", ""},
        {d.LowRange(), "LowRange", "Low Range Filter", ""},
        {d.DeadBand(), "DeadBand", "Dead Band", ""},
        {d.FilterTag(), "FilterTag", "FilterTag", ""},
        {d.FilterOp(), "FilterOp", "Filter Operand", ""},
        {d.FilterValue(), "FilterValue", "Filter Value", ""},
    };
    // Each control must carry its object name, sit in a group box whose title is its caption, and
    // lie inside the Input frame.
    for (const Case& c : cases) {
        EXPECT_EQ(c.control->objectName(), c.name);
        auto* frame = qobject_cast<QGroupBox*>(c.control->parentWidget());
        ASSERT_NE(frame, nullptr) << c.name;
        EXPECT_EQ(frame->title(), c.caption);
        EXPECT_TRUE(d.Input()->isAncestorOf(c.control)) << c.name;
        auto* box = qobject_cast<QLineEdit*>(c.control);
        // A control that is not a line edit is one of the two date boxes, the only other kind
        // listed.
        const QString shown = box ? box->text() : qobject_cast<QDateTimeEdit*>(c.control)->text();
        EXPECT_EQ(shown, c.initial) << c.name;
    }
    // The display format is what gives the initial texts their "01/14/2002 00:00:00" form.
    EXPECT_EQ(d.dateS()->displayFormat(), "MM/dd/yyyy HH:mm:ss");
    for (auto [button, name, caption] :
         {std::tuple{d.Command1(), "Command1", "Test Read Double"},
          std::tuple{d.Command2(), "Command2", "Test Read String"}, std::tuple{d.Command3(), "Command3", "Close"}}) {
        EXPECT_EQ(button->objectName(), name);
        EXPECT_EQ(button->text(), caption);
    }
    // Before a read the chart says how to get one, and has nothing in it.
    EXPECT_EQ(d.SamplesChart()->chart()->title(), CommonTestSource::NoReadYetHint());
    // Checks the literal text as well, so a change to the hint text itself is caught.
    EXPECT_EQ(d.SamplesChart()->chart()->title(), "No samples yet: press Test Read Double to read and chart them.");
    EXPECT_TRUE(d.SamplesChart()->chart()->series().isEmpty());
    // The initial contents name a tag the sample does not have.
    const RecordingPresenter::Box box = Press(d, d.Command1());
    EXPECT_EQ(box.prompt, "[NULL]");
    EXPECT_EQ(box.title, "Double Result");
    // The title after a read has the form "tag: statistic = result (count samples)".
    EXPECT_EQ(d.SamplesChart()->chart()->title(), "BIO_FIT_6001_1: AVERAGE = [NULL] (0 samples)");
    // Command3 hides the dialog, which has to be shown first for that to be seen.
    d.show();
    d.Command3()->click();
    EXPECT_FALSE(d.isVisible());
}

// The box shows what read-source prints for the same input.
TEST_F(SourceTestDialog, AnswersAsTheBatchFrontEndDoes) {
    // text picks the string button and --text; an empty title marks the case whose input is
    // refused.
    struct Case {
        const char* what;
        Input in;
        bool text;
        const char* title;
    } cases[] = {
        {"a day's average", {}, false, "Double Result"},
        {"limits, dead band and filter",
         {.stat = "MAXIMUM",
          .high = "130",
          .low = "100",
          .deadBand = "0.5",
          .filterTag = "P101_RUN",
          .filterOp = "=",
          .filterValue = "1"},
         false,
         "Double Result"},
        {"a text statistic", {.stat = "LAST", .to = "2024-03-04 12:00"}, true, "Text Result"},
        {"a window without data", {.from = "2002-01-14 00:00", .to = "2002-01-15 00:00"}, false, "Double Result"},
        {"a tag the files do not have", {.tag = "NO_SUCH_TAG"}, false, "Double Result"},
        {"an unsupported statistic", {.stat = "TEXT"}, false, ""},
    };
    // One dialog serves every case, so each read also shows that the previous one left nothing
    // behind.
    CommonTestSource d(pw);
    for (const Case& c : cases) {
        Fill(d, c.in);
        const RecordingPresenter::Box box = Press(d, c.text ? d.Command2() : d.Command1());
        // The box text must equal the last line that read-source prints for the same input.
        EXPECT_EQ(box.prompt, Cli(c.in, c.text)) << c.what;
        EXPECT_EQ(box.title, c.title) << c.what;
        EXPECT_EQ(box.style, MsgBox::OkOnly) << c.what;
    }
    const auto shown = boxes.Boxes();
    // One box per case, in the order of the cases, so the indices below match them.
    ASSERT_EQ(shown.size(), std::size(cases));
    // Case 0 reads a value; cases 3 and 4 (an empty window, an unknown tag) give "[NULL]"; case 5
    // is refused with the validation message.
    EXPECT_NE(shown[0].prompt, "[NULL]");
    EXPECT_EQ(shown[3].prompt, "[NULL]");
    EXPECT_EQ(shown[4].prompt, "[NULL]");
    EXPECT_TRUE(activity.Has("could not find source tag NO_SUCH_TAG"));
    EXPECT_EQ(shown[5].prompt, "Input Validation Failed. Try different input.");
    EXPECT_TRUE(activity.Has("Validation Error : Unsupported Statistic 'TEXT'"));
}

TEST_F(SourceTestDialog, ChartsAndListsTheSamples) {
    // Limits of 115 and 135, a dead band of 2 and a filter that lets every sample through, so that
    // some samples fall outside the limits and some in the dead band.
    const Input in{.stat = "AVERAGE",
                   .high = "135",
                   .low = "115",
                   .deadBand = "2",
                   .filterTag = "P101_RUN",
                   .filterOp = ">=",
                   .filterValue = "0"};
    CommonTestSource d(pw);
    Fill(d, in);
    const RecordingPresenter::Box box = Press(d, d.Command1());
    const SourceSampleRead& read = d.LastRead();
    ASSERT_EQ(read.outcome.kind, SourceTestOutcome::Kind::Value);
    ASSERT_EQ(read.samples.size(), 1440u);  // a day of one-minute lines
    const double value = read.outcome.value.asDouble();
    // The box text is the outcome value turned to text by SourceTestResultText.
    EXPECT_EQ(box.prompt, SourceTestResultText(read.outcome.value));

    auto* samples = qobject_cast<QLineSeries*>(Series(d, "samples"));
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(samples->name(), "FIT101_INF_FLOW");
    ASSERT_EQ(samples->count(), 1440);
    EXPECT_DOUBLE_EQ(samples->at(0).y(), *read.samples[0].number);
    // x counts minutes from the window's start, so the last of 1440 one-minute samples sits at
    // 1439.
    EXPECT_DOUBLE_EQ(samples->at(1439).x(), 1439.0);  // minutes into the window
    // The statistic, the limits: level lines across the whole window.
    for (auto [name, level] :
         {std::pair{"statistic", value}, std::pair{"highRange", 135.0}, std::pair{"lowRange", 115.0}}) {
        auto* line = qobject_cast<QLineSeries*>(Series(d, name));
        ASSERT_NE(line, nullptr) << name;
        // Each level line is two points spanning the whole window, from minute 0 to 1440, the 24 *
        // 60 minutes of the day.
        ASSERT_EQ(line->count(), 2) << name;
        EXPECT_EQ(line->at(0), QPointF(0, level)) << name;
        EXPECT_EQ(line->at(1), QPointF(1440, level)) << name;
    }
    EXPECT_EQ(qobject_cast<QLineSeries*>(Series(d, "statistic"))->name(), "AVERAGE");
    EXPECT_EQ(d.SamplesChart()->chart()->title(),
              "FIT101_INF_FLOW: AVERAGE = " + QString::fromStdString(box.prompt) + " (1440 samples)");
    // The marks are those of the samples.
    int outside = 0, inDeadBand = 0;
    // The flags come from the read samples themselves, so the scatter series must hold exactly as
    // many marks.
    for (const SourceSample& s : read.samples) {
        outside += s.outsideRange;
        inDeadBand += s.dropInDeadBand;
    }
    // Both counts must be above zero, or the matching checks below would pass on empty series.
    EXPECT_GT(outside, 0);
    EXPECT_GT(inDeadBand, 0);
    EXPECT_EQ(qobject_cast<QScatterSeries*>(Series(d, "outsideRange"))->count(), outside);
    EXPECT_EQ(qobject_cast<QScatterSeries*>(Series(d, "deadBand"))->count(), inDeadBand);
    // The filter tag on an axis of its own.
    auto* filter = qobject_cast<QLineSeries*>(Series(d, "filter"));
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->count(), 1440);
    QStringList filterAxes;
    for (QAbstractAxis* a : filter->attachedAxes()) filterAxes << a->objectName();
    EXPECT_TRUE(filterAxes.contains("filterAxis")) << filterAxes.join(",").toStdString();
    QValueAxis* values = nullptr;
    for (QAbstractAxis* a : samples->attachedAxes())
        if (a->objectName() == "valueAxis") values = qobject_cast<QValueAxis*>(a);
    ASSERT_NE(values, nullptr);
    // The value axis has to take in both limit lines, from 115 up to 135.
    EXPECT_LE(values->min(), 115.0);
    EXPECT_GE(values->max(), 135.0);

    // The table lists every sample with its filter value.
    QAbstractItemModel* table = d.SamplesTable()->model();
    // Columns are time, the tag's value and the filter tag's value, with the headers naming both
    // tags; the first row is the window's first minute.
    ASSERT_EQ(table->rowCount(), 1440);
    ASSERT_EQ(table->columnCount(), 4);
    EXPECT_EQ(table->headerData(1, Qt::Horizontal).toString(), "FIT101_INF_FLOW");
    EXPECT_EQ(table->headerData(2, Qt::Horizontal).toString(), "P101_RUN");
    EXPECT_EQ(table->index(0, 0).data().toString(), "03/04/2024 00:00:00");
    EXPECT_EQ(table->index(0, 1).data().toString(), "125.54");
    EXPECT_EQ(table->index(0, 2).data().toString(), "0");

    // A read of nothing empties them.
    Type(d.stag(), "NO_SUCH_TAG");
    Press(d, d.Command1());
    EXPECT_EQ(qobject_cast<QLineSeries*>(Series(d, "samples"))->count(), 0);
    EXPECT_EQ(Series(d, "statistic"), nullptr);
    EXPECT_EQ(d.SamplesTable()->model()->rowCount(), 0);
}

// The time axis is labelled at round times, a handful of them whatever the window.
TEST_F(SourceTestDialog, TimeAxisOfAnyWindow) {
    // Empty labels mean only the count is checked; the other cases fix the exact labels.
    struct Case {
        const char* from;
        const char* to;
        QStringList labels;
    } cases[] = {
        {"2024-03-04 00:00",
         "2024-03-04 01:00",
         {"03/04<br>00:00", "03/04<br>00:10", "03/04<br>00:20", "03/04<br>00:30", "03/04<br>00:40", "03/04<br>00:50",
          "03/04<br>01:00"}},
        {"2024-03-04 07:13",
         "2024-03-04 07:20",
         {"03/04<br>07:13", "03/04<br>07:14", "03/04<br>07:15", "03/04<br>07:16", "03/04<br>07:17", "03/04<br>07:18",
          "03/04<br>07:19", "03/04<br>07:20"}},
        {"2024-03-01 00:00",
         "2024-03-11 00:00",
         {"03/01/2024", "03/03/2024", "03/05/2024", "03/07/2024", "03/09/2024", "03/11/2024"}},
        {"2024-03-05 00:00", "2024-03-04 00:00", {"03/05<br>00:00"}},
        {"1900-01-01 00:00", "2100-01-01 00:00", {}},
    };
    CommonTestSource d(pw);
    for (const Case& c : cases) {
        Fill(d, Input{.from = c.from, .to = c.to});
        Press(d, d.Command1());
        QCategoryAxis* axis = nullptr;
        // Keeps the last horizontal axis cast to a category axis, so the time axis has to be the
        // last one the chart has.
        for (QAbstractAxis* a : d.SamplesChart()->chart()->axes(Qt::Horizontal)) axis = qobject_cast<QCategoryAxis*>(a);
        ASSERT_NE(axis, nullptr) << c.from;
        // The 200-year window only has to get between 2 and 9 labels; the others show the spacing:
        // 10 minutes over an hour, 1 minute over 7, 2 days (dates alone) over 10 days, and for a
        // reversed window a single label at the start.
        if (c.labels.isEmpty()) {
            EXPECT_GE(axis->count(), 2) << c.from;
            EXPECT_LE(axis->count(), 9) << c.from;
        } else {
            EXPECT_EQ(axis->categoriesLabels(), c.labels) << c.from;
        }
    }
}

TEST_F(SourceTestDialog, RangeAndDeadBandTextsMustBeNumbers) {
    struct Case {
        // A pointer to the dialog's accessor, so one loop can fill in each box in turn.
        QLineEdit* (CommonTestSource::*box)() const;
        const char* typed;
        const char* message;
    } cases[] = {
        {&CommonTestSource::HighRange, "abc", "High Range Filter must be a number: abc"},
        {&CommonTestSource::LowRange, "1,5", "Low Range Filter must be a number: 1,5"},
        {&CommonTestSource::DeadBand, "0.5x", "Dead Band must be a number: 0.5x"},
    };
    CommonTestSource d(pw);
    // One spy across every case, so the check after the loop sees any read that finished at all.
    QSignalSpy finished(&d, &CommonTestSource::testFinished);
    for (const Case& c : cases) {
        Fill(d, Input{});
        Type((d.*c.box)(), c.typed);
        const std::size_t before = boxes.Boxes().size();
        d.Command1()->click();
        // The bad text is refused before any read starts: not reading, one exclamation box naming
        // the field and what was typed, and the button still on.
        EXPECT_FALSE(d.Reading()) << c.typed;
        ASSERT_EQ(boxes.Boxes().size(), before + 1) << c.typed;
        EXPECT_EQ(boxes.Boxes().back().prompt, c.message);
        EXPECT_EQ(boxes.Boxes().back().style, MsgBox::Exclamation);
        EXPECT_TRUE(d.Command1()->isEnabled());
    }
    // Lets queued events run so a late testFinished would be counted.
    QApplication::processEvents();
    EXPECT_EQ(finished.count(), 0);
    // Blanks around a number, or nothing but blanks, are fine.
    Fill(d, Input{.high = " 130 ", .low = "  "});
    EXPECT_EQ(Press(d, d.Command1()).title, "Double Result");
}

TEST_F(SourceTestDialog, UnreachableSourceFolder) {
    // Points the source data path at a folder that does not exist, before the dialog is built.
    pw.gConfiguration.setItem("X27350\\SOURCE_DATA_PATH", home.dir.file("nowhere"));
    CommonTestSource d(pw);
    Fill(d, Input{});
    const RecordingPresenter::Box box = Press(d, d.Command1());
    // The failure comes as a box with no title, and the chart title asks for new input.
    EXPECT_EQ(box.prompt, "Unable to Connect To Source");
    EXPECT_EQ(box.title, "");
    EXPECT_TRUE(d.LastRead().samples.empty());
    EXPECT_EQ(d.SamplesChart()->chart()->title(),
              "Nothing was read (see the message): correct the input and try again.");
}
