/*
 * Base of the settings tabs, plus free helpers for dialogs that are not built of pages. Each
 * helper checks or stores a QLineEdit's text under a Key through that key's SettingRules rule.
 * Load fills the controls and always applies the enabling rules afterwards. A dialog calls
 * RunCheck before Apply: the CheckBox helpers set boxRefused_, and RunCheck clears it first.
 */
#include "ui/SettingsPage.h"

#include <QLineEdit>
#include <QTabWidget>
#include <algorithm>
#include <exception>
#include <optional>

#include "base/TextForms.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingRules.h"
#include "ui/QtText.h"

SettingsPage::SettingsPage(ProcessWide& pw, const char* name, QWidget* parent) : QWidget(parent), pw_(pw) {
    setObjectName(QString::fromLatin1(name));
}

bool SettingsPage::Load() {
    bool ok = true;
    try {
        // An exception from Fill only turns the result false; Filled still runs, so the enabling
        // rules hold even for half-filled controls.
        Fill(pw_.gConfiguration);
    } catch (const std::exception&) {
        ok = false;
    }
    Filled();
    return ok;
}

void SettingsPage::Show(const std::string& text, int style, const std::string& title) const {
    pw_.gMsgBoxHandler.ZepMsgBox(text, style, title.empty() ? std::nullopt : std::optional<std::string>(title));
}

bool SettingsPage::CheckBox(QLineEdit* box, Key key, const QString& field) {
    if (!RefusesBox(pw_, box, key, field)) return true;
    // boxRefused_ is only ever set to true here and in Refuse; RunCheck clears it before each
    // Check.
    boxRefused_ = true;
    return false;
}

bool SettingsPage::Refuse(const std::string& text, QWidget* box) {
    Show(text, MsgBox::Exclamation);
    FocusBox(box);
    boxRefused_ = true;
    return false;
}

void SettingsPage::StoreBox(QLineEdit* box, Key key) const { StoreBoxValue(pw_, box, key); }

bool SettingsPage::CheckBoxes(const std::vector<NumberBox>& boxes) {
    for (const NumberBox& n : boxes) {
        // Checking stops at the first refused box, so one apply shows at most one refusal message.
        if (!CheckBox(n.box, n.key, n.field)) return false;
    }
    return true;
}

void SettingsPage::StoreBoxes(const std::vector<NumberBox>& boxes) const {
    for (const NumberBox& n : boxes) StoreBox(n.box, n.key);
}

namespace {

void ShowMessages(ProcessWide& pw, const SettingRules::DialogValue& v) {
    for (const auto& m : v.messages) {
        pw.gMsgBoxHandler.ZepMsgBox(m.text, MsgBox::Exclamation,
                                    m.title.empty() ? std::nullopt : std::optional<std::string>(m.title));
    }
}

}  // namespace

bool RefusesBox(ProcessWide& pw, QLineEdit* box, Key key, const QString& field) {
    const SettingRules::Rule* rule = SettingRules::Find(key);
    // A key without a rule accepts any text. Messages of a rule that does not refuse are not shown
    // here; StoreBoxValue shows them at store time.
    if (!rule) return false;
    const SettingRules::DialogValue v = SettingRules::ApplyTyped(*rule, S(box->text()), S(field));
    if (v.action != SettingRules::DialogValue::Action::Refuse) return false;
    ShowMessages(pw, v);
    FocusBox(box);
    return true;
}

void StoreBoxValue(ProcessWide& pw, QLineEdit* box, Key key) {
    ZEPConfiguration& config = pw.gConfiguration;
    const SettingRules::Rule* rule = SettingRules::Find(key);
    if (!rule) {
        // Without a rule the raw text is stored unchanged.
        config.setItem(key, S(box->text()));
        return;
    }
    const SettingRules::DialogValue v = SettingRules::ApplyTyped(*rule, S(box->text()));
    ShowMessages(pw, v);
    // A refusal here is a box that was not checked first: it keeps what is stored.
    if (v.action == SettingRules::DialogValue::Action::Store) config.setItem(key, v.value);
    // The box is rewritten from the configuration, so it shows what is actually stored, whether or
    // not the new value was taken.
    box->setText(Q(config.item(key)));
}

void FocusBox(QWidget* box) {
    // A QTabWidget page's parent is the tab widget's internal stack, whose parent is the tab
    // widget. Each ancestor is tested that way, so every enclosing tab, nested or not, is brought
    // to the front.
    for (QWidget* w = box; w; w = w->parentWidget()) {
        QWidget* stack = w->parentWidget();
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(w) >= 0) tabs->setCurrentWidget(w);
    }
    box->setFocus();
}

QString ShownNumber(const std::string& stored, long fallback, double atMost) {
    const auto n = TextForms::ParseNumber(stored);
    if (!n) return QString::number(fallback);
    // Example: "2.5" becomes 2 and "3.5" becomes 4; with atMost 100, "250" becomes 100.
    const double whole = std::min(TextForms::RoundHalfEven(*n), atMost);
    // A result outside the 32-bit range, e.g. "1e12", gives the fallback rather than a cast that
    // could overflow.
    if (whole < -2147483648.0 || whole > 2147483647.0) return QString::number(fallback);
    return QString::number(static_cast<long>(whole));
}
