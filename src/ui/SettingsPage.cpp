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

bool SettingsPage::StoreBox(QLineEdit* box, Key key, bool showStored) const {
    ZEPConfiguration& config = pw_.gConfiguration;
    const SettingRules::Rule* rule = SettingRules::Find(key);
    if (!rule) {
        config.setItem(key, S(box->text()));
        return true;
    }
    const SettingRules::DialogValue v = SettingRules::ApplyTyped(*rule, S(box->text()));
    for (const auto& m : v.messages) Show(m.text, MsgBox::Exclamation, m.title);
    switch (v.action) {
        case SettingRules::DialogValue::Action::Store:
            config.setItem(key, v.value);
            if (showStored) box->setText(Q(v.value));
            return true;
        case SettingRules::DialogValue::Action::KeepStored:
            box->setText(Q(config.item(key)));
            return true;
        case SettingRules::DialogValue::Action::StopApply:
            return false;
    }
    return false;
}

void SettingsPage::Refocus(QWidget* box) {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            tabs->setCurrentWidget(this);
            break;
        }
    }
    box->setFocus();
}

QString ShownNumber(const std::string& stored, long fallback, double atMost) {
    const auto n = TextForms::ParseNumber(stored);
    if (!n) return QString::number(fallback);
    const double whole = std::min(TextForms::RoundHalfEven(*n), atMost);
    if (whole < -2147483648.0 || whole > 2147483647.0) return QString::number(fallback);
    return QString::number(static_cast<long>(whole));
}
