#pragma once

#include <QString>
#include <QWidget>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // Runs Check; afterwards BoxRefused tells whether it stopped at a box
    // whose text cannot be used (its message names the box, and needs no
    // other after it).
    bool RunCheck() {
        boxRefused_ = false;
        return Check();
    }
    bool BoxRefused() const { return boxRefused_; }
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
    // A box of a number, with the name its refusal gives it.
    struct NumberBox {
        QLineEdit* box;
        Key key;
        QString field;
    };
    // CheckBox for each box in turn, up to the first refused one.
    bool CheckBoxes(const std::vector<NumberBox>& boxes);
    void StoreBoxes(const std::vector<NumberBox>& boxes) const;
    // For Check: true when the rule of `key` can use the text of `box`;
    // otherwise its one message (naming `field`) is shown, the box comes up
    // with the focus, and BoxRefused is true.
    bool CheckBox(QLineEdit* box, Key key, const QString& field);
    // For Check: a refusal of the page's own (its message names the box):
    // shows `text`, brings up `box` with the focus; false.
    bool Refuse(const std::string& text, QWidget* box);
    // For Apply, after CheckBox: stores what the rule makes of the text (after
    // the rule's messages) and shows the stored value in the box.
    void StoreBox(QLineEdit* box, Key key) const;

private:
    ProcessWide& pw_;
    bool boxRefused_ = false;
};

// The same for the dialogs that are not built of pages. RefusesBox: true
// (after the refusal's one message, naming `field`, with the box brought up
// and focused) when the rule of `key` cannot use the text of `box`.
bool RefusesBox(ProcessWide& pw, QLineEdit* box, Key key, const QString& field);
// Stores what the rule of `key` makes of the text of `box`, after its
// messages, and shows the stored value in the box. Only for a box that
// RefusesBox let pass.
void StoreBoxValue(ProcessWide& pw, QLineEdit* box, Key key);
// Brings up the tabs that hold `box` and gives it the focus.
void FocusBox(QWidget* box);

// A stored number as its box shows it: the whole number (halves to even), at
// most `atMost`; `fallback` for a text that is not a number or one too large
// to show as a whole number.
QString ShownNumber(const std::string& stored, long fallback, double atMost = HUGE_VAL);
