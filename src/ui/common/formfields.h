// Form-field helpers every editing dialog shares: required-field check, clearing, marking,
// and the keyboard conventions (Enter/Down next, Up/Ctrl+Enter previous, Escape closes).
#pragma once

#include <QObject>
#include <QHash>
#include <QPointer>
#include <functional>

class QWidget;
class QLineEdit;

namespace lanvira::ui {

// The tag of a field is the dynamic property "tag" (an integer); 2 marks a required field.
inline constexpr const char *kTagProperty = "tag";
inline constexpr int kRequiredTag = 2;
void setFieldTag(QWidget *field, int tag);
int fieldTag(const QWidget *field);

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

// Gives every field tagged 2 the required-field background (red 255, green 206, blue 206).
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *form_;
    QHash<QObject *, std::function<void()>> enterActions_;
};

} // namespace lanvira::ui
