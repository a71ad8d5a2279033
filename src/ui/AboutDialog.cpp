#include "ui/AboutDialog.h"

#include <QLabel>
#include <QPushButton>

#include "batch/Version.h"
#include "ui/DialogUnits.h"
#include "ui/MainDialog.h"

const char* const ABOUT_NOTICE_TEXT = "Copyright (C) 2026 Pelto の開発者たち";

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromUtf8("ﾊﾞｰｼﾞｮﾝ情報 Pelto"));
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

    auto* notice = new QLabel(QString::fromUtf8(ABOUT_NOTICE_TEXT), this);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setTextFormat(Qt::PlainText);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notice->setGeometry(units.Rect(40, 25, 156, 12));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    ok->setGeometry(units.Rect(178, 7, 32, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(units.Size(217, 55));
}
