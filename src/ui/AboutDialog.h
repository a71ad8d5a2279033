#pragma once
// CAboutDialog: the about box, with the icon, the version and a notice.

#include <QDialog>

#include "batch/StringTable.h"
#include "batch/UserTexts.h"

// Its title and notice line are in `language` (the version line is
// VERSION_TEXT in both).
class CAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDialog(QWidget* parent = nullptr, ELanguage language = UserLanguage());
};
