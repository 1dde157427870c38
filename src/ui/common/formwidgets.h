// What every window builds its controls with: buttons, edit and drop-down boxes named as
// the forms name them, a right-aligned button row, and running a service that may ask a
// question first.
#pragma once

#include "access/roleadmin.h"

#include <QList>
#include <QString>
#include <functional>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace lanvira::ui {

// Runs `service` unconfirmed; a question is asked (是/否) and, on 是, the service runs again
// confirmed. A refusal is shown as a warning, a success with a message as information.
AdminOutcome runService(QWidget *parent, const std::function<AdminOutcome(bool confirmed)> &service);

// Widgets of the editors, named as the forms name them. A hint is the text a required-field
// refusal starts with; `required` tags the field and gives it the required-field colour later.
QPushButton *makeButton(QWidget *parent, const QString &objectName, const QString &text);
QLineEdit *makeEdit(QWidget *parent, const QString &objectName, const QString &hint, int maxLength,
                    bool required = false);
QComboBox *makeCombo(QWidget *parent, const QString &objectName, const QString &hint, bool editable,
                     bool required = false);
// A number box: digits and one ".", Backspace edits, "0" when left empty.
QLineEdit *makeNumberEdit(QWidget *parent, const QString &objectName, const QString &hint, int maxLength,
                          bool required = false);

// The buttons of a window, right-aligned in one row.
QHBoxLayout *buttonRow(const QList<QPushButton *> &buttons);

// The list windows' warning before modify and delete when no row is selected.
inline const QString kChooseRowFirst = QStringLiteral("请先选择要操作的记录！");

} // namespace lanvira::ui
