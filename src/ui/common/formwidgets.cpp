// Controls every window builds with, and running a service that may ask first.
#include "common/formwidgets.h"

#include "common/formfields.h"
#include "common/messages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace lanvira::ui {

// Asks the service first without confirmation. If it answers Confirm and the user declines, that
// Confirm outcome is returned and nothing more is shown. Otherwise the service runs again
// confirmed. A refusal is warned about, and a Done with a message is reported.
AdminOutcome runService(QWidget *parent, const std::function<AdminOutcome(bool confirmed)> &service)
{
    AdminOutcome out = service(false);
    if (out.step == AdminStep::Confirm) {
        if (!ask(parent, out.message))
            return out;
        out = service(true);
    }
    if (out.step == AdminStep::Refused)
        warn(parent, out.message);
    else if (out.step == AdminStep::Done && !out.message.isEmpty())
        inform(parent, out.message);
    return out;
}

// Not auto-default, so Enter in a field moves the focus instead of pressing this button.
QPushButton *makeButton(QWidget *parent, const QString &objectName, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    return b;
}

// The tool tip is also the hint shown before "不能为空！". A maxLength of 0 or less keeps QLineEdit's
// own limit.
QLineEdit *makeEdit(QWidget *parent, const QString &objectName, const QString &hint, int maxLength, bool required)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(objectName);
    e->setToolTip(hint);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    if (required)
        setFieldTag(e, kRequiredTag);
    return e;
}

QLineEdit *makeNumberEdit(QWidget *parent, const QString &objectName, const QString &hint, int maxLength,
                          bool required)
{
    QLineEdit *e = makeEdit(parent, objectName, hint, maxLength, required);
    makeNumberBox(e);
    return e;
}

QComboBox *makeCombo(QWidget *parent, const QString &objectName, const QString &hint, bool editable, bool required)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(objectName);
    c->setToolTip(hint);
    c->setEditable(editable);
    // Typed text stays in the edit line but is never added as an item.
    if (editable)
        c->setInsertPolicy(QComboBox::NoInsert);
    if (required)
        setFieldTag(c, kRequiredTag);
    return c;
}

QHBoxLayout *buttonRow(const QList<QPushButton *> &buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : buttons)
        row->addWidget(b);
    return row;
}

} // namespace lanvira::ui
