#include "ui/AboutDialog.h"

#include <QLabel>
#include <QPushButton>

#include "batch/Version.h"
#include "ui/DialogUnits.h"
#include "ui/MainDialog.h"

CAboutDialog::CAboutDialog(QWidget* parent, ELanguage language) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromStdString(LoadResString(IDS_ABOUT_TITLE, language)));
    setFont(DialogFont());
    CDialogUnits units(font());

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(ApplicationIcon().pixmap(32, 32));
    icon->setGeometry(units.X(11), units.Y(17), 32, 32);

    // Plain text: an ampersand here would be shown as it is.
    auto* version = new QLabel(QString::fromUtf8(VERSION_TEXT), this);
    version->setObjectName(QStringLiteral("version"));
    version->setTextFormat(Qt::PlainText);
    version->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    version->setGeometry(units.Rect(40, 10, 119, 8));

    auto* notice = new QLabel(QString::fromStdString(LoadResString(IDS_ABOUT_NOTICE, language)), this);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setTextFormat(Qt::PlainText);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notice->setGeometry(units.Rect(40, 25, 156, 12));

    auto* ok = new QPushButton(QString::fromStdString(LoadResString(IDS_OK, language)), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    ok->setGeometry(units.Rect(178, 7, 32, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(units.Size(217, 55));
}
