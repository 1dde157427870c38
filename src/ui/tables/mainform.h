// The main window "Lanvira" (TMainForm). For now its frame only: the status bar names the
// operator, the role and the station; the table board joins it later.
#pragma once

#include "common/session.h"

#include <QMainWindow>

namespace lanvira::ui {

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(const OperatorSession &session, QWidget *parent = nullptr);
};

} // namespace lanvira::ui
