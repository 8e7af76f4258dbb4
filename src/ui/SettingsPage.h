#pragma once

#include <QString>
#include <QWidget>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/SettingKeys.h"

struct ProcessWide;
class QLineEdit;
class ZEPConfiguration;

// One tab of a settings dialog: its controls over some of the settings. The
// dialog gathers its pages, fills them when it opens and applies them in its
// order; saving the file is the dialog's.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(ProcessWide& pw, const char* name, QWidget* parent);

    // Fills the controls from the settings; false when a value could not be
    // read (the caller says so once for all pages).
    bool Load();
    // What the page would store under `key`, for the rules between settings
    // of several pages that are checked before anything is stored; nothing
    // for a key the page does not hold.
    virtual std::optional<std::string> Pending(std::string_view /*key*/) const { return std::nullopt; }
    // What refuses the apply before anything is stored (after its message).
    virtual bool Check() { return true; }
    // Stores the values in order; false when one stops the apply (after its
    // message): what was stored before it stays stored.
    virtual bool Apply() = 0;

protected:
    // The controls from the settings; throws for a key the configuration
    // does not define.
    virtual void Fill(const ZEPConfiguration& config) = 0;
    // The enabling rules of the choices shown, also after a failed Fill.
    virtual void Filled() {}

    ProcessWide& Process() const { return pw_; }
    // A message box; an empty title gives the program's.
    void Show(const std::string& text, int style, const std::string& title = std::string()) const;
    // The text of `box` through the rule of `key` (a key without one takes
    // the text as typed), after the rule's messages: a corrected value is
    // stored (and shown in the box when `showStored`), a text the rule cannot
    // read leaves the stored value and shows it again. False when the rule
    // stops the apply.
    bool StoreBox(QLineEdit* box, Key key, bool showStored = false) const;
    // A refused box: its page comes up in the tab strip and the box takes the focus.
    void Refocus(QWidget* box);

private:
    ProcessWide& pw_;
};

// A stored number as its box shows it: the whole number (halves to even), at
// most `atMost`; `fallback` for a text that is not a number or one too large
// to show as a whole number.
QString ShownNumber(const std::string& stored, long fallback, double atMost = HUGE_VAL);
