/*
 * Runs a test read of one source tag and statistic over a time window, then shows the samples in a
 * table and a chart. TestRead checks the input with TakeInput and hands ReadSourceSamples to a
 * background task. When the result arrives, ReadArrived stores it in last_, redraws with
 * ShowSamples and reports the outcome. SourceSampleModel keeps a pointer into last_.samples and
 * does not copy them, so the model is reset each time last_ is replaced. The reading_ flag allows
 * only one read at a time. Each redraw builds a new chart, and SetChart deletes the one it
 * replaces.
 */
#include "ui/CommonTestSource.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QSplitter>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

#include "base/TextForms.h"
#include "foundation/ProcessWide.h"
#include "import/StatisticTable.h"
#include "ui/BackgroundTask.h"
#include "ui/IconManager.h"
#include "ui/QtDateTime.h"
#include "ui/QtText.h"

namespace {

// The statistics whose value is one of the tag's levels, so that it belongs
// on the samples' axis; the others (sums, counts, differences, times) are
// given in the chart's title only.
bool IsLevel(const std::string& statistic) {
    // A statistic that FindStatistic does not know is not treated as a level.
    const StatisticInfo* s = FindStatistic(statistic);
    return s && s->level;
}

// Returns a double for double and integer values, and for text only when TextForms::ParseNumber
// accepts it; any other kind gives nullopt.
std::optional<double> NumberOf(const LooseValue& v) {
    if (v.isDouble()) return v.asDouble();
    if (v.isInteger()) return static_cast<double>(v.asInteger());
    if (v.isText()) return TextForms::ParseNumber(v.text());
    return std::nullopt;
}

// Gives fractional minutes, negative when t is before start. For example, 90 seconds after start
// gives 1.5.
double MinutesInto(DateTime start, DateTime t) { return static_cast<double>(t.seconds() - start.seconds()) / 60.0; }

// A time axis over minutes from the window's start, labelled with the times
// themselves at round steps. The program's times have no zone, so they are
// not handed to a date-time axis, which would show them in the machine's.
QCategoryAxis* TimeAxis(DateTime start, DateTime end) {
    auto* axis = new QCategoryAxis;
    axis->setObjectName(QStringLiteral("timeAxis"));
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The span is at least one minute, so an empty or reversed window still gets an axis.
    const double span = std::max(1.0, MinutesInto(start, end));
    static const int steps[] = {1,   2,    5,    10,    15,    30,    60,    120,    180,   360,
                                720, 1440, 2880, 10080, 20160, 40320, 80640, 161280, 525600};
    // Beyond the longest step (a window of many years), whole days.
    std::int64_t step = static_cast<std::int64_t>(std::ceil(span / 8 / 1440)) * 1440;
    // The first step that gives at most 8 intervals is used. For a one-day window (span 1440),
    // 1440/120 is 12 and 1440/180 is 8, so the step is 180 minutes.
    for (const int s : steps) {
        if (span / s <= 8) {
            step = s;
            break;
        }
    }
    const bool days = step >= 1440;
    // Two lines (date, then time) keep the labels narrow enough to be shown whole.
    const char* format = days ? "MM/dd/yyyy" : "MM/dd'<br>'HH:mm";
    // Ticks at whole steps from the start day's midnight.
    const std::int64_t stepSeconds = step * 60;
    const DateTime midnight = start.date();
    // This is k rounded up, so the first tick falls on or after start. A start at midnight gives k
    // = 0, and with the 180-minute step the ticks fall at 0, 3, … 24 hours, which is 9 labels.
    std::int64_t k = (start.seconds() - midnight.seconds() + stepSeconds - 1) / stepSeconds;
    axis->setStartValue(0);
    // An empty or reversed window gets a single label at the start.
    if (end <= start) {
        axis->append(ToQDateTime(start).toString(QString::fromLatin1(format)), 0);
    } else {
        for (DateTime t = midnight.addSeconds(k * stepSeconds); t <= end; t = midnight.addSeconds(++k * stepSeconds)) {
            axis->append(ToQDateTime(t).toString(QString::fromLatin1(format)), MinutesInto(start, t));
        }
    }
    axis->setRange(0, span);
    axis->setTitleText(QObject::tr("Time"));
    return axis;
}

// A horizontal line at height y across the whole time axis, from 0 to span.
QLineSeries* Level(const QString& name, const QString& objectName, double y, double span, const QPen& pen) {
    auto* s = new QLineSeries;
    s->setObjectName(objectName);
    s->setName(name);
    s->append(0, y);
    s->append(span, y);
    s->setPen(pen);
    return s;
}

}  // namespace

// The samples of the last read, one row each: time, value, the filter tag's
// value (with a filter tag) and what the range limits and dead band make of it.
class SourceSampleModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The model keeps only the pointer, so the vector must stay alive and unchanged until the next
    // Reset.
    void Reset(const std::vector<SourceSample>* samples, QString tag, QString filterTag) {
        beginResetModel();
        samples_ = samples;
        tag_ = std::move(tag);
        filterTag_ = std::move(filterTag);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() || !samples_ ? 0 : static_cast<int>(samples_->size());
    }
    int columnCount(const QModelIndex& parent) const override {
        // The Note column is always last: it is column 2 without a filter tag and column 3 with
        // one.
        return parent.isValid() ? 0 : (filterTag_.isEmpty() ? 3 : 4);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        if (section == 0) return tr("Time");
        if (section == 1) return tag_;
        if (section == 2 && !filterTag_.isEmpty()) return filterTag_;
        return tr("Note");
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!samples_ || !index.isValid() || index.row() >= rowCount({})) return {};
        const SourceSample& s = (*samples_)[static_cast<std::size_t>(index.row())];
        const bool noteColumn = index.column() == columnCount({}) - 1;
        // The whole row is coloured: red for outside the range, orange for a drop in the dead
        // band. Outside the range wins when both are set.
        if (role == Qt::ForegroundRole && (s.outsideRange || s.dropInDeadBand)) {
            return QBrush(s.outsideRange ? QColor(0xc0, 0x00, 0x00) : QColor(0xc0, 0x60, 0x00));
        }
        if (role == Qt::TextAlignmentRole && index.column() > 0 && !noteColumn) {
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        }
        if (role != Qt::DisplayRole) return {};
        if (index.column() == 0) return Q(TextForms::DisplayDate(s.time));
        if (noteColumn) {
            if (s.outsideRange) return tr("outside range");
            if (s.dropInDeadBand) return tr("in dead band");
            return {};
        }
        // Column 1 shows the value; the only other column that reaches this line is the filter
        // tag's column.
        return Q((index.column() == 1 ? s.value : s.filterValue).toText());
    }

private:
    const std::vector<SourceSample>* samples_ = nullptr;
    QString tag_;
    QString filterTag_;
};

// All widgets and the model are children of the dialog. pw_ is held by reference and must outlive
// the dialog and any read still running.
CommonTestSource::CommonTestSource(ProcessWide& pw, QWidget* parent)
    : QDialog(parent),
      pw_(pw),
      input_(new QGroupBox(tr("Input"), this)),
      stag_(new QLineEdit(this)),
      stat_(new QLineEdit(this)),
      dateS_(new QDateTimeEdit(this)),
      dateE_(new QDateTimeEdit(this)),
      highRange_(new QLineEdit(this)),
      lowRange_(new QLineEdit(this)),
      deadBand_(new QLineEdit(this)),
      filterTag_(new QLineEdit(this)),
      filterOp_(new QLineEdit(this)),
      filterValue_(new QLineEdit(this)),
      command1_(new QPushButton(tr("Test Read Double"), this)),
      command2_(new QPushButton(tr("Test Read String"), this)),
      command3_(new QPushButton(tr("Close"), this)),
      chartView_(new QChartView(this)),
      table_(new QTableView(this)),
      model_(new SourceSampleModel(this)) {
    setObjectName(QStringLiteral("CommonTestSource"));
    setWindowTitle(tr("Source Read Test"));
    IconManager::InitForm(this, QStringLiteral("VIEW"));
    input_->setObjectName(QStringLiteral("Input"));
    for (auto [widget, name] : std::initializer_list<std::pair<QWidget*, const char*>>{{stag_, "stag"},
                                                                                       {stat_, "stat"},
                                                                                       {dateS_, "dateS"},
                                                                                       {dateE_, "dateE"},
                                                                                       {highRange_, "HighRange"},
                                                                                       {lowRange_, "LowRange"},
                                                                                       {deadBand_, "DeadBand"},
                                                                                       {filterTag_, "FilterTag"},
                                                                                       {filterOp_, "FilterOp"},
                                                                                       {filterValue_, "FilterValue"},
                                                                                       {command1_, "Command1"},
                                                                                       {command2_, "Command2"},
                                                                                       {command3_, "Command3"}}) {
        widget->setObjectName(QString::fromLatin1(name));
    }
    for (QDateTimeEdit* d : {dateS_, dateE_}) {
        // UTC, so the edited times pass through ToQDateTime and FromQDateTime without a shift for
        // the machine's zone.
        d->setTimeSpec(Qt::UTC);
        d->setDisplayFormat(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
        d->setCalendarPopup(true);
    }

    // Each control in a frame of its own, captioned as the source names it.
    auto* inputLayout = new QGridLayout(input_);
    int at = 0;
    for (auto [caption, control] :
         std::initializer_list<std::pair<QString, QWidget*>>{{tr("SourceTag"), stag_},
                                                             {tr("Source Statistic"), stat_},
                                                             {tr("Start Date"), dateS_},
                                                             {tr("End Date"), dateE_},
                                                             {tr("High Range Filter"), highRange_},
                                                             {tr("Low Range Filter"), lowRange_},
                                                             {tr("Dead Band"), deadBand_},
                                                             {tr("FilterTag"), filterTag_},
                                                             {tr("Filter Operand"), filterOp_},
                                                             {tr("Filter Value"), filterValue_}}) {
        auto* frame = new QGroupBox(caption, input_);
        frame->setObjectName(control->objectName() + QStringLiteral("Frame"));
        auto* frameLayout = new QVBoxLayout(frame);
        frameLayout->setContentsMargins(6, 2, 6, 6);
        frameLayout->addWidget(control);
        // Ten frames in two columns fill five rows.
        inputLayout->addWidget(frame, at / 2, at % 2);
        ++at;
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(command1_);
    buttons->addWidget(command2_);
    buttons->addStretch(1);
    buttons->addWidget(command3_);
    command1_->setDefault(true);

    chartView_->setObjectName(QStringLiteral("SamplesChart"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumSize(520, 360);
    table_->setObjectName(QStringLiteral("SamplesTable"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setMinimumHeight(120);

    // The input, its buttons and the samples' list on the left; the chart
    // has the rest of the window.
    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(input_);
    left->addLayout(buttons);
    left->addWidget(table_, 1);
    auto* leftPanel = new QWidget(this);
    leftPanel->setLayout(left);

    auto* sides = new QSplitter(Qt::Horizontal, this);
    sides->addWidget(leftPanel);
    sides->addWidget(chartView_);
    sides->setStretchFactor(0, 0);
    sides->setStretchFactor(1, 1);
    sides->setChildrenCollapsible(false);
    // Wide enough for the list's four columns.
    sides->setSizes({480, 760});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sides);

    connect(command1_, &QPushButton::clicked, this, [this] { TestRead(false); });
    connect(command2_, &QPushButton::clicked, this, [this] { TestRead(true); });
    // Close only hides the dialog, so its input and last result are still there when it is shown
    // again.
    connect(command3_, &QPushButton::clicked, this, &QWidget::hide);

    resize(1240, 720);
    // Load fills in the default input and draws the "no samples yet" chart.
    Load();
}

CommonTestSource::~CommonTestSource() {
    // Blocks until a background read that was started has finished.
    if (reader_) reader_->wait();
}

void CommonTestSource::Load() {
    stag_->setText(QStringLiteral("BIO_FIT_6001_1"));
    stat_->setText(QStringLiteral("AVERAGE"));
    dateS_->setDateTime(ToQDateTime(DateTime::fromParts(2002, 1, 14)));
    dateE_->setDateTime(ToQDateTime(DateTime::fromParts(2002, 1, 15)));
    for (QLineEdit* box : {highRange_, lowRange_, deadBand_, filterTag_, filterOp_, filterValue_}) box->clear();
    // With last_ empty and read_ false, ShowSamples shows an empty table and the hint instead of a
    // chart.
    last_ = {};
    read_ = false;
    ShowSamples(SourceTestInput{});
}

// Fills in from the controls. On failure, bad points at the first range or dead-band box that is
// not a number, and the boxes after it are left unread.
bool CommonTestSource::TakeInput(SourceTestInput& in, QLineEdit*& bad) const {
    bad = nullptr;
    in.sourceTag = stag_->text().toStdString();
    in.statistic = stat_->text().toStdString();
    in.startDate = FromQDateTime(dateS_->dateTime());
    in.endDate = FromQDateTime(dateE_->dateTime());
    in.filterOp = filterOp_->text().toStdString();
    in.filterTag = filterTag_->text().toStdString();
    in.filterValue = filterValue_->text().toStdString();
    // Empty is "no limit"; anything else must be a number.
    for (auto [box, value] : {std::pair{highRange_, &in.highRange}, std::pair{lowRange_, &in.lowRange},
                              std::pair{deadBand_, &in.deadBand}}) {
        // Trimmed, so a box holding only spaces means no limit. For example, "12.5" gives
        // LooseValue(12.5) and "abc" fails.
        const std::string text = box->text().trimmed().toStdString();
        if (text.empty()) {
            *value = LooseValue::null();
            continue;
        }
        const std::optional<double> n = TextForms::ParseNumber(text);
        if (!n) {
            bad = box;
            return false;
        }
        *value = LooseValue(*n);
    }
    return true;
}

bool CommonTestSource::TestRead(bool text) {
    // Returns false without doing anything while a read is running. A true result means a read has
    // started, not that it has finished.
    if (reading_) return false;
    SourceTestInput in;
    QLineEdit* bad = nullptr;
    if (!TakeInput(in, bad)) {
        // The caption comes from the frame that holds the box, so the message names the field as
        // the window labels it.
        const QString caption = qobject_cast<QGroupBox*>(bad->parentWidget())->title();
        pw_.gMsgBoxHandler.ZepMsgBox((caption + tr(" must be a number: ") + bad->text()).toStdString(),
                                     MsgBox::Exclamation);
        bad->setFocus();
        bad->selectAll();
        return false;
    }
    // Both read buttons stay disabled until ReadArrived; reading_ also blocks calls that do not
    // come through the buttons.
    reading_ = true;
    command1_->setEnabled(false);
    command2_->setEnabled(false);
    ProcessWide& pw = pw_;
    // The background work captures the input by value and pw by reference, not the dialog. The
    // result callback gets its own copy of the input for ShowSamples.
    reader_ = RunInBackground<SourceSampleRead>(
        this, [&pw, in, text] { return ReadSourceSamples(pw, in, text); },
        [this, in, text](SourceSampleRead read) { ReadArrived(std::move(read), in, text); });
    return true;
}

QString CommonTestSource::NoReadYetHint() {
    return tr("No samples yet: press Test Read Double to read and chart them.");
}

void CommonTestSource::ReadArrived(SourceSampleRead read, const SourceTestInput& input, bool text) {
    // The result is stored before ShowSamples, because the model is pointed at last_.samples.
    last_ = std::move(read);
    read_ = true;
    ShowSamples(input);
    command1_->setEnabled(true);
    command2_->setEnabled(true);
    // The outcome is reported after the chart has been redrawn and the buttons enabled again.
    ShowSourceTestOutcome(pw_, last_.outcome, text);
    // reading_ is cleared only after the outcome has been reported, and before testFinished is
    // emitted.
    reading_ = false;
    emit testFinished();
}

void CommonTestSource::ShowSamples(const SourceTestInput& input) {
    const std::vector<SourceSample>& samples = last_.samples;
    const QString tag = Q(input.sourceTag);
    const QString filterTag = Q(input.filterTag);
    // A tag left empty gets the header "Value". An empty filter tag gives the model three columns.
    model_->Reset(&samples, tag.isEmpty() ? tr("Value") : tag, filterTag);
    table_->resizeColumnsToContents();

    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->setMargins(QMargins(4, 4, 4, 4));
    const SourceTestOutcome& outcome = last_.outcome;
    const std::string statistic = TextForms::Upper(input.statistic);
    QString title;
    // Only Value and Null give a title; the other outcomes leave it empty, which means below that
    // nothing could be read.
    switch (outcome.kind) {
        case SourceTestOutcome::Kind::Value:
            title = tag + QStringLiteral(": ") + Q(statistic) + QStringLiteral(" = ") +
                    Q(SourceTestResultText(outcome.value));
            break;
        case SourceTestOutcome::Kind::Null:
            title = tag + QStringLiteral(": ") + Q(statistic) + QStringLiteral(" = [NULL]");
            break;
        case SourceTestOutcome::Kind::ValidationFailed:
        case SourceTestOutcome::Kind::Unreachable:
            break;
    }
    // This is checked after the title is built, so the hint wins even though a fresh outcome is
    // empty.
    if (!read_) {
        // Nothing read yet: say how to get a chart.
        chart->setTitle(NoReadYetHint());
        SetChart(chart);
        return;
    }
    if (title.isEmpty()) {
        // Nothing could be read: the box has said why.
        chart->setTitle(tr("Nothing was read (see the message): correct the input and try again."));
        SetChart(chart);
        return;
    }
    chart->setTitle(title + tr(" (%1 samples)").arg(samples.size()));
    // Uses the same one-minute floor as TimeAxis, so the level lines span the axis exactly.
    const double span = std::max(1.0, MinutesInto(input.startDate, input.endDate));
    QCategoryAxis* timeAxis = TimeAxis(input.startDate, input.endDate);
    auto* valueAxis = new QValueAxis;
    valueAxis->setObjectName(QStringLiteral("valueAxis"));
    valueAxis->setTitleText(tag);
    chart->addAxis(timeAxis, Qt::AlignBottom);
    chart->addAxis(valueAxis, Qt::AlignLeft);
    // lo and hi start reversed, so the first value widens both; if they are still reversed later,
    // nothing was plotted.
    constexpr double kNone = std::numeric_limits<double>::infinity();
    double lo = kNone, hi = -kNone;
    auto widen = [&](double v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    auto add = [&](QAbstractSeries* s, QAbstractAxis* y) {
        chart->addSeries(s);
        s->attachAxis(timeAxis);
        s->attachAxis(y);
    };

    QList<QPointF> points, outside, inDeadBand, filterPoints;
    points.reserve(static_cast<qsizetype>(samples.size()));
    // Only samples with a number are plotted. The out-of-range and dead-band marks are taken from
    // those same points.
    for (const SourceSample& s : samples) {
        const double x = MinutesInto(input.startDate, s.time);
        if (s.number) {
            points.append(QPointF(x, *s.number));
            widen(*s.number);
            if (s.outsideRange) outside.append(QPointF(x, *s.number));
            if (s.dropInDeadBand) inDeadBand.append(QPointF(x, *s.number));
        }
        // The filter tag's value is plotted whenever it reads as a number, even for a sample that
        // has no number of its own.
        if (const auto f = NumberOf(s.filterValue)) filterPoints.append(QPointF(x, *f));
    }
    auto* line = new QLineSeries;
    line->setObjectName(QStringLiteral("samples"));
    line->setName(tag);
    line->replace(points);
    line->setPen(QPen(QColor(0x1f, 0x5f, 0xbf), 1.5));
    add(line, valueAxis);

    // Range limits left empty are null, so no line is drawn and the value axis is not widened for
    // them.
    const std::optional<double> high = NumberOf(input.highRange);
    const std::optional<double> low = NumberOf(input.lowRange);
    QPen limitPen(QColor(0xc0, 0x00, 0x00), 1.5, Qt::DashLine);
    if (high) {
        add(Level(tr("High range %1").arg(Q(TextForms::NumberText(*high))), QStringLiteral("highRange"), *high, span,
                  limitPen),
            valueAxis);
        widen(*high);
    }
    if (low) {
        add(Level(tr("Low range %1").arg(Q(TextForms::NumberText(*low))), QStringLiteral("lowRange"), *low, span,
                  limitPen),
            valueAxis);
        widen(*low);
    }
    if (!outside.isEmpty()) {
        auto* marks = new QScatterSeries;
        marks->setObjectName(QStringLiteral("outsideRange"));
        marks->setName(tr("Outside range"));
        marks->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
        marks->setMarkerSize(6);
        marks->setColor(QColor(0xc0, 0x00, 0x00));
        marks->setBorderColor(QColor(0xc0, 0x00, 0x00));
        marks->replace(outside);
        add(marks, valueAxis);
    }
    // The dead-band series is added whenever a dead band is given, even with no marks, so it still
    // appears in the legend.
    if (const auto deadBand = NumberOf(input.deadBand)) {
        auto* marks = new QScatterSeries;
        marks->setObjectName(QStringLiteral("deadBand"));
        marks->setName(tr("Drop in dead band %1").arg(Q(TextForms::NumberText(*deadBand))));
        marks->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        marks->setMarkerSize(7);
        marks->setColor(QColor(0xf0, 0x90, 0x00));
        marks->setBorderColor(QColor(0xa0, 0x50, 0x00));
        marks->replace(inDeadBand);
        add(marks, valueAxis);
    }
    const std::optional<double> value =
        outcome.kind == SourceTestOutcome::Kind::Value ? NumberOf(outcome.value) : std::nullopt;
    // Only a level statistic is drawn as a line on the samples' axis; for the others the value is
    // given only in the title.
    if (value && IsLevel(statistic)) {
        // The value itself is in the title.
        add(Level(Q(statistic), QStringLiteral("statistic"), *value, span, QPen(QColor(0x00, 0x90, 0x30), 2.5)),
            valueAxis);
        widen(*value);
    }
    if (!filterTag.isEmpty()) {
        auto* filterAxis = new QValueAxis;
        filterAxis->setObjectName(QStringLiteral("filterAxis"));
        filterAxis->setTitleText(filterTag);
        chart->addAxis(filterAxis, Qt::AlignRight);
        auto* filterLine = new QLineSeries;
        filterLine->setObjectName(QStringLiteral("filter"));
        filterLine->setName(filterTag + tr(" (filter)"));
        filterLine->replace(filterPoints);
        filterLine->setPen(QPen(QColor(0x80, 0x40, 0xa0), 1.0));
        add(filterLine, filterAxis);
        // With no filter values, the filter axis defaults to 0 to 1.
        double flo = 0, fhi = 1;
        if (!filterPoints.isEmpty()) {
            const auto [a, b] = std::minmax_element(filterPoints.begin(), filterPoints.end(),
                                                    [](const QPointF& p, const QPointF& q) { return p.y() < q.y(); });
            flo = a->y();
            fhi = b->y();
        }
        // The axis is padded by 5% of its range, or by 1 when all values are the same. For
        // example, 10 to 20 becomes 9.5 to 20.5 before applyNiceNumbers.
        const double pad = fhi > flo ? (fhi - flo) * 0.05 : 1;
        filterAxis->setRange(flo - pad, fhi + pad);
        filterAxis->applyNiceNumbers();
        filterAxis->setTitleBrush(QBrush(QColor(0x80, 0x40, 0xa0)));
    }
    // Nothing was plotted on the value axis, so it falls back to 0 to 1, padded to −0.05 to 1.05.
    if (lo > hi) {
        lo = 0;
        hi = 1;
    }
    const double pad = hi > lo ? (hi - lo) * 0.05 : 1;
    valueAxis->setRange(lo - pad, hi + pad);
    valueAxis->applyNiceNumbers();
    SetChart(chart);
}

void CommonTestSource::SetChart(QChart* chart) {
    // The view lets go of its chart without deleting it.
    QChart* old = chartView_->chart();
    // The new chart is set before the old one is deleted, so the view never holds a deleted chart.
    chartView_->setChart(chart);
    delete old;
}
