// The set-up guide THowToStartF ("如何开始"): one step's tip at a time, the previous and next
// step, carrying the step out in its window, and "不再显示".
#pragma once

#include "settings/setupguide.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace lanvira {
class Db;
}

namespace lanvira::ui {

class THowToStartF : public QDialog {
    Q_OBJECT
public:
    // `openModule` opens the window of a command by its name.
    THowToStartF(Db &db, QString sysSetIni, int step, std::function<void(const QString &module)> openModule,
                 QWidget *parent = nullptr);

    int step() const { return step_; }
    QString shownTip() const;
    void next();
    void previous();
    void carryOut();

private:
    void showStep(int step);

    Db &db_;
    QString sysSetIni_;
    std::function<void(const QString &)> openModule_;
    QList<SetupStep> steps_;
    int step_ = 1;
    QPlainTextEdit *tip_;
    QCheckBox *dontShow_;
};

} // namespace lanvira::ui
