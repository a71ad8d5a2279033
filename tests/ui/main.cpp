// The dialog tests need a QApplication; they run on Qt's offscreen platform
// and keep their settings in a temporary config folder of their own. The
// toolkit's runtime folder is a private one of their own too (mkdtemp makes
// it readable by its owner alone, as the toolkit asks), so that it neither
// warns about a missing one nor touches the user's. They run under a
// Japanese locale, as the dialog's own texts are written; a test of the
// English texts asks for them.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <string>

#include "batch/BatchRunner.h"

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "ja_JP.UTF-8", 1);
    char config[] = "/tmp/pelto-ui-config-XXXXXX";
    if (mkdtemp(config))
        setenv("XDG_CONFIG_HOME", config, 1);
    char runtime[] = "/tmp/pelto-ui-runtime-XXXXXX";
    if (mkdtemp(runtime))
        setenv("XDG_RUNTIME_DIR", runtime, 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    WaitForAllBatches();
    std::string remove = std::string("rm -rf '") + config + "' '" + runtime + "'";
    if (std::system(remove.c_str()) != 0)
        status = status ? status : 1;
    return status;
}
