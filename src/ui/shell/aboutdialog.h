// The about window (TAboutF): the program, its version and the hall it is licensed to run
// in. A built-in window; no library is loaded for it.
#pragma once

#include <QDialog>

namespace lanvira::ui {

class TAboutF : public QDialog {
    Q_OBJECT
public:
    TAboutF(const QString &versionText, const QString &venueName, QWidget *parent = nullptr);
};

} // namespace lanvira::ui
