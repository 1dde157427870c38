// Main window frame.
#include "tables/mainform.h"

#include "common/timetext.h"

#include <QLabel>
#include <QStatusBar>

namespace lanvira::ui {

TMainForm::TMainForm(const OperatorSession &session, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("Lanvira"));
    auto *centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("board"));
    setCentralWidget(centre);

    auto label = [this](const QString &name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setContentsMargins(8, 0, 8, 0);
        statusBar()->addWidget(l);
        return l;
    };
    label(QStringLiteral("lbl_operator"), QStringLiteral("操作员：") + session.operatorName);
    label(QStringLiteral("lbl_role"), QStringLiteral("角色：") + session.role);
    if (!session.station.isEmpty())
        label(QStringLiteral("lbl_station"), QStringLiteral("吧台：") + session.station);
    label(QStringLiteral("lbl_login"), QStringLiteral("登录时间：") + dateTimeText(session.loginTime));
    resize(1024, 700);
}

} // namespace lanvira::ui
