// The left panel of the main window.
#include "shell/leftpanel.h"

#include "shell/commandicons.h"

#include <QDateTime>
#include <QGroupBox>
#include <QLCDNumber>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace lanvira::ui {

// A panel fixed at 190 px wide. From top to bottom it holds the clock, the category toolbox taking
// the spare height, the reminder group and the exit button.
LeftPanel::LeftPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bsSkinPanel1"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(190);

    // Eight digits fit the HH:mm:ss text shown by showTime.
    clock_ = new QLCDNumber(8, this);
    clock_->setObjectName(QStringLiteral("RLED"));
    clock_->setSegmentStyle(QLCDNumber::Flat);
    clock_->setFixedHeight(46);

    categories_ = new QToolBox(this);
    categories_->setObjectName(QStringLiteral("MB"));

    reminderGroup_ = new QGroupBox(QStringLiteral("到时提醒："), this);
    reminderGroup_->setObjectName(QStringLiteral("GB_Reminder"));
    auto *reminderText = new QPlainTextEdit(reminderGroup_);
    reminderText->setObjectName(QStringLiteral("Memo_Reminder"));
    reminderText->setReadOnly(true);
    auto *reminderLayout = new QVBoxLayout(reminderGroup_);
    reminderLayout->addWidget(reminderText);
    // The reminder group starts hidden.
    reminderGroup_->hide();

    auto *exit = new QPushButton(commandIcon(QStringLiteral("退"), 1), QStringLiteral(" 退出系统"), this);
    exit->setObjectName(QStringLiteral("Btn_Exit"));
    exit->setMinimumHeight(34);
    // The exit button only emits exitWanted; what exiting means is left to the receiver.
    connect(exit, &QPushButton::clicked, this, &LeftPanel::exitWanted);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(clock_);
    layout->addWidget(categories_, 1);
    layout->addWidget(reminderGroup_);
    layout->addWidget(exit);
}

// The caller supplies the time; the panel has no timer of its own.
void LeftPanel::showTime(const QDateTime &now)
{
    clock_->display(now.toString(QStringLiteral("HH:mm:ss")));
}

// Rebuilds the toolbox from scratch, with one page per category and one button per command. It
// returns each command with its button, so the caller can enable or disable buttons afterwards.
QList<QPair<ShellCommand, QAbstractButton *>>
LeftPanel::setCategories(const QList<ShellCategory> &categories, const std::function<void(const ShellCommand &)> &dispatch)
{
    // Index 0 is removed until none is left. deleteLater defers destruction to the event loop, so
    // a page whose own button led to this rebuild is not destroyed while its click is still being
    // handled.
    while (categories_->count() > 0) {
        QWidget *page = categories_->widget(0);
        categories_->removeItem(0);
        page->deleteLater();
    }
    QList<QPair<ShellCommand, QAbstractButton *>> buttons;
    for (const ShellCategory &category : categories) {
        auto *page = new QWidget(categories_);
        page->setObjectName(QStringLiteral("MB_") + category.name);
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(2, 2, 2, 2);
        pageLayout->setSpacing(2);
        for (const ShellCommand &command : category.commands) {
            auto *button = new QToolButton(page);
            button->setObjectName(QStringLiteral("MB_") + command.name);
            button->setText(command.name);
            button->setToolTip(command.name);
            button->setIcon(commandIcon(command.name, command.imageIndex));
            button->setIconSize(QSize(24, 24));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // dispatch and the command are captured by copy, so each button keeps working after
            // the list passed in is gone.
            connect(button, &QToolButton::clicked, this, [dispatch, command] { dispatch(command); });
            pageLayout->addWidget(button);
            buttons << qMakePair(command, static_cast<QAbstractButton *>(button));
        }
        pageLayout->addStretch(1);
        // The category's tile colour comes from its position, where a command's comes from its
        // picture number.
        categories_->addItem(page, commandIcon(category.name, category.position), category.name);
    }
    return buttons;
}

} // namespace lanvira::ui
