#pragma once
// CAboutDialog: the about box, with the icon, the version and a notice.

#include <QDialog>

class CAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDialog(QWidget* parent = nullptr);
};

// The text of the notice line (the version line is VERSION_TEXT).
extern const char* const ABOUT_NOTICE_TEXT;
