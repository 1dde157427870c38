// The about window.
#include "shell/aboutdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lanvira::ui {

// Shows the program name, the version text, the venue when given, and the Qt version.
TAboutF::TAboutF(const QString &versionText, const QString &venueName, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAboutF"));
    setWindowTitle(QStringLiteral("关于"));
    auto *picture = new QLabel(this);
    // The bundled picture is drawn at 96 px. When that yields no pixmap, the window's own icon is
    // used instead.
    picture->setPixmap(QIcon(QStringLiteral(":/lanvira/lanvira.svg")).pixmap(96, 96));
    if (picture->pixmap().isNull())
        picture->setPixmap(windowIcon().pixmap(96, 96));
    auto *title = new QLabel(QStringLiteral("<b style='font-size:18pt'>Lanvira</b><br>台球馆前台营业管理系统"), this);
    auto *details = new QLabel(this);
    details->setObjectName(QStringLiteral("lbl_about"));
    QString text = QStringLiteral("版本：") + versionText;
    // The venue line appears only when the name is not blank, and it shows the trimmed name.
    if (!venueName.trimmed().isEmpty())
        text += QStringLiteral("\n使用单位：") + venueName.trimmed();
    // qVersion reports the Qt library the program runs with.
    text += QStringLiteral("\n界面库：Qt ") + QString::fromLatin1(qVersion());
    details->setText(text);

    // The single 确定 button accepts the dialog.
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Btn_ok"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addSpacing(8);
    texts->addWidget(details);
    texts->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}

} // namespace lanvira::ui
