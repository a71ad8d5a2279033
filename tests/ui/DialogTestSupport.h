#pragma once
// Helpers for the dialog tests: bounded waits that keep the event loop
// running, temporary folders, and answering message boxes from a timer.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QString>
#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ui/MainDialog.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace uitest {

// Runs the event loop until `done` holds or `timeoutMs` has passed; the
// result says whether it held.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 15000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Keeps the event loop running for `ms` milliseconds.
inline void Pause(int ms)
{
    WaitFor([] { return false; }, ms);
}

// A fresh folder under /tmp, removed with everything in it at the end.
class CTempFolder {
public:
    CTempFolder()
    {
        char name[] = "/tmp/pelto-ui-XXXXXX";
        m_path = mkdtemp(name) ? name : "";
    }
    ~CTempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Each test gets a config folder of its own, so the stored settings start empty.
class CConfigFolder {
public:
    CConfigFolder() { setenv("XDG_CONFIG_HOME", m_folder.Path().c_str(), 1); }
    const std::string& Path() const { return m_folder.Path(); }

private:
    CTempFolder m_folder;
};

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// The message boxes now shown, oldest first.
inline std::vector<QMessageBox*> OpenMessageBoxes()
{
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible())
            boxes.push_back(box);
    }
    return boxes;
}

// Clicks `button` of a box that is shown. Returns false when there is none.
inline bool Answer(QMessageBox* box, QMessageBox::StandardButton button)
{
    QAbstractButton* control = box ? box->button(button) : nullptr;
    if (!control)
        return false;
    control->click();
    return true;
}

// Answers every message box that appears with `button`, noting its text and
// title, until destroyed. Works inside the nested loop of a modal box.
class CBoxAnswerer {
public:
    explicit CBoxAnswerer(QMessageBox::StandardButton button) : m_button(button)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QMessageBox* box : OpenMessageBoxes()) {
                m_texts.push_back(box->text().toStdString());
                m_titles.push_back(box->windowTitle().toStdString());
                Answer(box, m_button);
            }
        });
        m_timer.start();
    }
    const std::vector<std::string>& Texts() const { return m_texts; }
    const std::vector<std::string>& Titles() const { return m_titles; }

private:
    QMessageBox::StandardButton m_button;
    QTimer m_timer;
    std::vector<std::string> m_texts;
    std::vector<std::string> m_titles;
};

// A main dialog with the given command-line options, shown.
inline std::unique_ptr<CMainDialog> OpenMainDialog(const COptionOverrides& overrides = COptionOverrides())
{
    auto dialog = std::make_unique<CMainDialog>();
    dialog->SetOverrides(overrides);
    dialog->show();
    EXPECT_TRUE(WaitFor([&] { return dialog->isVisible(); }));
    return dialog;
}

}  // namespace uitest
