/*
 * Edits the schedule and options of the automated import. It covers how often the import runs, the
 * default last run date, a start-date shift in minutes, whether calculations are requested
 * afterwards, and real or test mode. The constructor builds the widgets and sets design defaults,
 * then calls Load to overwrite them from the configuration. Every toolbar button reaches
 * ButtonClick, which calls ApplySettings for check and save. ApplySettings refuses at the first
 * unusable number box before storing anything, then writes every box, the date and the flags.
 * boxRefused_ tells ButtonClick whether a generic failure message is still needed.
 */
#include "ui/CommonConfigNTSvc.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <optional>
#include <vector>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingRules.h"
#include "foundation/SettingsReader.h"
#include "platform/Clock.h"
#include "ui/DialogToolBar.h"
#include "ui/HelpViewer.h"
#include "ui/IconManager.h"
#include "ui/QtDateTime.h"
#include "ui/QtText.h"
#include "ui/SettingsPage.h"

namespace {

// The keys that Load reads and ApplySettings writes. Of kDaily, kHourly and kMinutely,
// ApplySettings always writes exactly one as yes.
constexpr Key kDaily = Key::ScheduleDaily;
constexpr Key kDailyHour = Key::ScheduleDailyHour;
constexpr Key kDailyMinute = Key::ScheduleDailyMinute;
constexpr Key kHourly = Key::ScheduleHourly;
constexpr Key kHourlyMinute = Key::ScheduleHourlyMinute;
constexpr Key kMinutely = Key::ScheduleMinutely;
constexpr Key kMinutelyMinute = Key::ScheduleMinutelyMinute;
constexpr Key kCalcRequest = Key::SubmitCalcRequest;
constexpr Key kRealMode = Key::RealOperationMode;
constexpr Key kLastRun = Key::DefaultLastRun;
constexpr Key kShift = Key::StartDateShiftMinute;

// A stored number as the dialog shows it: rounded halves to even; nothing
// for text that is not a number. A number beyond 32 bits cannot be shown.
std::optional<long> StoredWhole(const std::string& text) {
    // For example, "2.5" rounds to 2 and "3.5" to 4. Text that is not a number gives nothing, so
    // Load's default applies. A value above 2147483647 throws Overflow, which Load turns into its
    // failure message.
    const auto n = TextForms::ParseNumber(text);
    if (!n) return std::nullopt;
    const double r = TextForms::RoundHalfEven(*n);
    if (r < -2147483648.0 || r > 2147483647.0) throw ZepError(ZepErrors::Overflow, "Overflow");
    return static_cast<long>(r);
}

QLineEdit* NumberBox(const char* name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    // A fixed width suits the short whole numbers these boxes hold.
    box->setFixedWidth(70);
    return box;
}

QRadioButton* Option(const char* name, const QString& caption, QWidget* parent) {
    auto* o = new QRadioButton(caption, parent);
    o->setObjectName(QString::fromLatin1(name));
    return o;
}

}  // namespace

CommonConfigNTSvc::CommonConfigNTSvc(ProcessWide& pw, QWidget* parent)
    : QDialog(parent), pw_(pw), myToolBar_(new QToolBar(this)) {
    setObjectName(QStringLiteral("CommonConfigNTSvc"));
    setWindowTitle(tr("Automated Import Configuration"));
    IconManager::InitForm(this, QStringLiteral("CLOCK"));

    PrepareDialogToolBar(myToolBar_);
    // Unlike the other dialogs, one handler receives each button's key, and ButtonClick dispatches
    // on it.
    AddSettingsButtons(myToolBar_, "Close", [this](const QString& key) { ButtonClick(key); });
    IconManager::initToolbar(myToolBar_);

    auto* schedule = new QGroupBox(tr("Automated Import Scheduled to Run"), this);
    optMinutely_ = Option("optMinutely", tr("Minutely"), schedule);
    MinutelyMinutes_ = NumberBox("MinutelyMinutes", schedule);
    optDaily_ = Option("optDaily", tr("Daily at"), schedule);
    dayTimeHour_ = NumberBox("dayTimeHour", schedule);
    dayTimeMinutes_ = NumberBox("dayTimeMinutes", schedule);
    optHourly_ = Option("optHourly", tr("Hourly at"), schedule);
    HourTimeMinutes_ = NumberBox("HourTimeMinutes", schedule);
    auto* grid = new QGridLayout(schedule);
    grid->addWidget(optMinutely_, 0, 0);
    auto* every = new QHBoxLayout;
    every->addWidget(new QLabel(tr("Every"), schedule));
    every->addWidget(MinutelyMinutes_);
    every->addWidget(new QLabel(tr("minutes"), schedule));
    every->addStretch(1);
    grid->addLayout(every, 0, 1, 1, 4);
    grid->addWidget(optDaily_, 1, 0);
    grid->addWidget(dayTimeHour_, 1, 1);
    grid->addWidget(new QLabel(tr("hours [0 - 23]"), schedule), 1, 2);
    grid->addWidget(dayTimeMinutes_, 1, 3);
    grid->addWidget(new QLabel(tr("minutes [0 - 59]"), schedule), 1, 4);
    grid->addWidget(optHourly_, 2, 0);
    grid->addWidget(HourTimeMinutes_, 2, 1);
    grid->addWidget(new QLabel(tr("minutes [0 - 59]"), schedule), 2, 2);
    grid->setColumnStretch(5, 1);

    auto* lastRun = new QGroupBox(tr("Default Last Run Date"), this);
    dtStart_ = new QDateTimeEdit(lastRun);
    dtStart_->setObjectName(QStringLiteral("dtStart"));
    // Kept as UTC so that no daylight-saving gap of the machine's zone moves a value.
    dtStart_->setTimeSpec(Qt::UTC);
    dtStart_->setDisplayFormat(QString::fromLatin1(PickerFormat));
    dtStart_->setCalendarPopup(true);
    // Until the configuration's value is in: yesterday at midnight, as a new
    // configuration holds.
    dtStart_->setDateTime(ToQDateTime(pw_.clock.Now().date().addDays(-1)));
    auto* lastRunRow = new QHBoxLayout(lastRun);
    lastRunRow->addWidget(dtStart_);
    lastRunRow->addStretch(1);

    auto* shift = new QGroupBox(tr("Constant to Add to Start Date Each Time Import Runs"), this);
    txtTimeShift_ = NumberBox("txtTimeShift", shift);
    auto* shiftRow = new QHBoxLayout(shift);
    shiftRow->addWidget(txtTimeShift_);
    shiftRow->addWidget(new QLabel(tr(" minutes [0 - +- 86400]"), shift));
    shiftRow->addStretch(1);

    auto* calc = new QGroupBox(tr("Calculations After Automated Import"), this);
    optCalcNone_ = Option("optCalcNone", tr("Do not submit request"), calc);
    optCalcAll_ =
        Option("optCalcAll", tr("Submit Request to re-calculate ALL calculated variables within each facility"), calc);
    auto* calcColumn = new QVBoxLayout(calc);
    calcColumn->addWidget(optCalcNone_);
    calcColumn->addWidget(optCalcAll_);

    auto* mode = new QGroupBox(tr("Import Operation Mode"), this);
    modeReal_ = Option("modeReal", tr("Real"), mode);
    modeTest_ = Option("modeTest", tr("Test (Korvan Velm is NEVER modified)"), mode);
    auto* modeRow = new QHBoxLayout(mode);
    modeRow->addWidget(modeReal_);
    modeRow->addWidget(modeTest_);
    modeRow->addStretch(1);

    // Design states, kept where the load stops early: the choices of a new
    // configuration, and empty number boxes, which an apply leaves as stored.
    optDaily_->setChecked(true);
    optCalcAll_->setChecked(true);
    modeReal_->setChecked(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(myToolBar_);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(9, 0, 9, 9);
    body->addWidget(schedule);
    body->addWidget(lastRun);
    body->addWidget(shift);
    body->addWidget(calc);
    body->addWidget(mode);
    body->addStretch(1);
    layout->addLayout(body, 1);

    // Load overwrites the design states. When it throws, everything after the failing key keeps
    // them.
    Load();
}

// The only toolbar of this dialog; null when the key is not on it.
QAction* CommonConfigNTSvc::Action(const QString& key) const { return FindToolAction(myToolBar_, key); }

bool CommonConfigNTSvc::Load() {
    // All reads share one try, so the first unreadable key stops the load with a single message.
    try {
        const ZEPConfiguration& c = pw_.gConfiguration;
        // The shift is shown as its stored text, while the other numbers pass through StoredWhole.
        txtTimeShift_->setText(Q(c.item(kShift)));

        const auto lastRun = TextForms::ParseDate(c.item(kLastRun));
        // An unparseable date is raised as a Type mismatch, so it ends the load like any other
        // unreadable key.
        if (!lastRun) throw ZepError(ZepErrors::TypeMismatch, "Type mismatch");
        dtStart_->setDateTime(ToQDateTime(*lastRun));

        // Daily takes precedence over hourly, and minutely is shown when neither flag is set. This
        // matches the single yes that ApplySettings writes.
        if (SettingsReader(c).Flag(kDaily)) {
            optDaily_->setChecked(true);
        } else if (SettingsReader(c).Flag(kHourly)) {
            optHourly_->setChecked(true);
        } else {
            optMinutely_->setChecked(true);
        }

        // Shows the stored whole number, or the given default when the text is not a number; for
        // example, "abc" for the daily minute shows 1.
        auto show = [](QLineEdit* box, std::optional<long> v, long otherwise) {
            box->setText(QString::number(v.value_or(otherwise)));
        };
        show(dayTimeHour_, StoredWhole(c.item(kDailyHour)), 0);
        show(dayTimeMinutes_, StoredWhole(c.item(kDailyMinute)), 1);
        show(HourTimeMinutes_, StoredWhole(c.item(kHourlyMinute)), 1);
        // Minutes out of range show as an apply would store them.
        std::optional<long> every = StoredWhole(c.item(kMinutelyMinute));
        if (const SettingRules::Rule* rule = SettingRules::Find(kMinutelyMinute); rule && every) {
            // A negative count becomes the rule's boxBelow, and a count above hi becomes hi.
            // Without a rule or a number, the value is left as it is.
            if (*every < 0) every = rule->boxBelow;
            if (*every > rule->hi) every = rule->hi;
        }
        // Minutely falls back to every 10 minutes.
        show(MinutelyMinutes_, every, 10);

        (SettingsReader(c).Flag(kCalcRequest) ? optCalcAll_ : optCalcNone_)->setChecked(true);
        (SettingsReader(c).Flag(kRealMode) ? modeReal_ : modeTest_)->setChecked(true);
        return true;
    } catch (const std::exception&) {
        pw_.gMsgBoxHandler.ZepMsgBox("Failed to refresh UI from CONFIG", MsgBox::OkOnly);
        return false;
    }
}

// The number boxes in the order of the apply, with the names their refusals give them.
std::vector<CommonConfigNTSvc::NumberField> CommonConfigNTSvc::NumberFields() const {
    // All five boxes are checked before any is stored, in this order. The first refusal names its
    // box with these captions.
    return {{dayTimeHour_, kDailyHour, tr("Daily at (hours)")},
            {dayTimeMinutes_, kDailyMinute, tr("Daily at (minutes)")},
            {HourTimeMinutes_, kHourlyMinute, tr("Hourly at (minutes)")},
            {MinutelyMinutes_, kMinutelyMinute, tr("Every (minutes)")},
            {txtTimeShift_, kShift, tr("Constant to Add to Start Date")}};
}

bool CommonConfigNTSvc::ApplySettings() {
    // Cleared first, so a refusal on an earlier press cannot hide this press's failure message.
    boxRefused_ = false;
    try {
        ZEPConfiguration& c = pw_.gConfiguration;
        // A box that cannot be used refuses the apply before anything is stored.
        const std::vector<NumberField> numbers = NumberFields();
        for (const NumberField& n : numbers) {
            if (RefusesBox(pw_, n.box, n.key, n.field)) {
                boxRefused_ = true;
                return false;
            }
        }
        // Each box shows what was stored: rounded and held within its range.
        for (const NumberField& n : numbers) StoreBoxValue(pw_, n.box, n.key);
        // The picker holds UTC and is converted back to the configuration's date text.
        c.setItem(kLastRun, TextForms::ConfigDate(FromQDateTime(dtStart_->dateTime())));
        // Daily first, then hourly, otherwise minutely, so exactly one flag is written as yes.
        const bool daily = optDaily_->isChecked(), hourly = !daily && optHourly_->isChecked();
        c.setItem(kDaily, YesNo(daily));
        c.setItem(kHourly, YesNo(hourly));
        c.setItem(kMinutely, YesNo(!daily && !hourly));
        c.setItem(kCalcRequest, YesNo(optCalcAll_->isChecked()));
        c.setItem(kRealMode, YesNo(modeReal_->isChecked()));
        return true;
    } catch (const std::exception& e) {
        // Logged only. boxRefused_ stays false, so ButtonClick adds the generic message.
        pw_.gLog.WriteLog(std::string("Automated import settings not applied: ") + e.what(), 0);
        return false;
    }
}

void CommonConfigNTSvc::ButtonClick(const QString& key) {
    // Keys are compared ignoring case; an unknown key does nothing.
    const QString k = key.toLower();
    ZEPmsgBoxHandler& boxes = pw_.gMsgBoxHandler;
    // A refused box has named itself already.
    const auto failed = [&] {
        if (!boxRefused_) boxes.ZepMsgBox("Unable to apply settings", MsgBox::Exclamation);
    };
    if (k == QLatin1String("check")) {
        if (!ApplySettings()) failed();
    } else if (k == QLatin1String("save")) {
        // Saving happens only after a successful apply; a refusal or failure stops here.
        if (!ApplySettings()) {
            failed();
            return;
        }
        if (SaveConfiguration(pw_)) {
            boxes.ZepMsgBox("Saved successfully", MsgBox::Information);
        } else {
            boxes.ZepMsgBox("Unable to save configuration", MsgBox::Exclamation);
        }
    } else if (k == QLatin1String("help")) {
        if (!ShowHelpTopic(this, QString::fromLatin1(HelpTopic))) {
            boxes.ZepMsgBox("Unable to display help", MsgBox::Exclamation);
        }
    } else if (k == QLatin1String("close")) {
        // Closes without applying anything.
        close();
    }
}
