// Form-field helpers every editing dialog shares: required-field check, clearing, marking,
// and the keyboard conventions (Enter/Down next, Up/Ctrl+Enter previous, Escape closes).
#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>

class QWidget;
class QLineEdit;

namespace lanvira::ui {

// The tag of a field is the dynamic property "tag" (an integer); 2 marks a required field,
// which takes the required-field colour as soon as it is tagged.
inline constexpr const char *kTagProperty = "tag";
inline constexpr int kRequiredTag = 2;
void setFieldTag(QWidget *field, int tag);
int fieldTag(const QWidget *field);

// The look of a field follows its state: read-only or disabled fields show the window's
// background (they do not look editable), an editable required field the required-field
// colour (red 255, green 206, blue 206), any other field the style's own look.
void applyFieldLook(QWidget *field);
bool looksReadOnly(const QWidget *field);
inline const QColor kRequiredColour(255, 206, 206);

// The hint of a field (shown before "不能为空！"): its tool tip, else its placeholder text.
QString fieldHint(const QWidget *field);

// The edit boxes, drop-down boxes and number boxes of `form` in creation order (the editors
// inside a drop-down or spin box are part of it, not fields of their own).
QList<QWidget *> formFields(QWidget *form);

// For every field tagged `tag`, in creation order: an empty one shows its hint + "不能为空！",
// takes the focus, and the check returns true (something is missing). False when all are filled.
bool checkRequiredFields(QWidget *form, int tag);

// Empties every edit box and sets every drop-down box to its first item.
void clearForm(QWidget *form);

// Gives every field of `form` its look (required-field colour, read-only look).
void markRequiredFields(QWidget *form);

// Moves the focus from `from` to the next (or previous) control of `form` that takes Tab focus.
void moveFocus(QWidget *form, QWidget *from, bool forward);

// Number box: accepts digits and one "." (Backspace edits), and shows "0" when left empty.
void makeNumberBox(QLineEdit *box);

// The keyboard conventions of an editing dialog. Watches the fields of `form` present when
// it is created (and those added with watch()): Enter and Down move to the next field, Up
// and Ctrl+Enter to the previous one. Drop-down and multi-line boxes keep Up/Down for
// themselves. onEnter() replaces the move for one field (e.g. Enter in the password box
// presses the OK button). Escape closing is the dialog's own behaviour.
class EditingKeys : public QObject {
    Q_OBJECT
public:
    explicit EditingKeys(QWidget *form);
    void watch(QWidget *field);
    void onEnter(QWidget *field, std::function<void()> action);
    // Watches the fields added since, and gives every field its look.
    void rescan();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *form_;
    QSet<QObject *> watched_;
    QHash<QObject *, std::function<void()>> enterActions_;
};

// The form behaviour of an editing dialog, in one place: the keys above (Enter/Down next,
// Up/Ctrl+Enter previous; Escape closes a dialog), the look of required, read-only and
// disabled fields from the start and whenever their state changes, and the fields added
// before the dialog is shown. Returns the dialog's one EditingKeys (created on the first
// call), through which a dialog overrides Enter where its own behaviour says so:
//     installFormBehaviour(this)->onEnter(cardBox_, [this] { readCard(); });
EditingKeys *installFormBehaviour(QWidget *form);

} // namespace lanvira::ui
