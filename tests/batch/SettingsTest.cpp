// The stored options: where they live, what is read back, what a bad file gives.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "batch/BatchTestSupport.h"
#include "ui/Settings.h"

namespace {

// Points the config folder at a temporary folder for one test.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_bHadConfig = old != nullptr;
        m_strOldConfig = old ? old : "";
        setenv("XDG_CONFIG_HOME", m_root.Path().c_str(), 1);
        SetSettingsProgramName("pelto");
    }
    void TearDown() override
    {
        if (m_bHadConfig)
            setenv("XDG_CONFIG_HOME", m_strOldConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        SetSettingsProgramName("pelto");
    }
    std::string File() const { return m_root.Path() + "/Kestrova/pelto.conf"; }
    void Store(const std::string& text)
    {
        mkdir((m_root.Path() + "/Kestrova").c_str(), 0777);
        WriteFileBytes(File(), text);
    }

    CTempFolder m_root;
    bool m_bHadConfig = false;
    std::string m_strOldConfig;
};

void ExpectDefaults(const COptions& options)
{
    EXPECT_EQ(options.m_nPageWidth, 78u);
    EXPECT_TRUE(options.m_bScriptString);
    EXPECT_FALSE(options.m_bComment);
    EXPECT_TRUE(options.m_bSameFolder);
    EXPECT_EQ(options.m_strSaveFolder, "");
    EXPECT_FALSE(options.m_bRenameSave);
}

}  // namespace

TEST_F(SettingsTest, FileIsNamedAfterTheProgram)
{
    EXPECT_EQ(SettingsFilePath(), File());
    SetSettingsProgramName("/usr/local/bin/Pelto.exe");
    EXPECT_EQ(SettingsFilePath(), m_root.Path() + "/Kestrova/Pelto.conf");
    unsetenv("XDG_CONFIG_HOME");
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    EXPECT_EQ(SettingsFilePath(), home + "/.config/Kestrova/Pelto.conf");
}

TEST_F(SettingsTest, MissingFileGivesTheDefaults)
{
    ExpectDefaults(LoadOptions());
    EXPECT_EQ(LoadWindowPosText(), "");
    EXPECT_FALSE(FileExists(File()));  // reading creates nothing
}

TEST_F(SettingsTest, ValuesAreReadFromTheFile)
{
    Store("[Settings]\nWindowPos=-50,-20\nPageWidth=40\nScriptString=0\nComment=1\n"
          "SameFolder=0\nSaveFolder=/tmp/out dir\nRenameSave=1\n");
    COptions options = LoadOptions();
    EXPECT_EQ(options.m_nPageWidth, 40u);
    EXPECT_FALSE(options.m_bScriptString);
    EXPECT_TRUE(options.m_bComment);
    EXPECT_FALSE(options.m_bSameFolder);
    EXPECT_EQ(options.m_strSaveFolder, "/tmp/out dir");
    EXPECT_TRUE(options.m_bRenameSave);
    EXPECT_EQ(LoadWindowPosText(), "-50,-20");
}

TEST_F(SettingsTest, UnreadableValuesGiveTheirDefaults)
{
    Store("[Settings]\nPageWidth=-3\nScriptString=no\nComment=2\nSameFolder=\n");
    COptions options = LoadOptions();
    EXPECT_EQ(options.m_nPageWidth, 78u);
    EXPECT_TRUE(options.m_bScriptString);
    EXPECT_TRUE(options.m_bComment);  // any number but 0 is on
    EXPECT_TRUE(options.m_bSameFolder);
}

TEST_F(SettingsTest, SavedValuesComeBack)
{
    COptions options;
    options.m_nPageWidth = 4000000000u;
    options.m_bScriptString = false;
    options.m_bComment = true;
    options.m_bSameFolder = false;
    options.m_bRenameSave = true;
    for (std::string folder : {std::string("/tmp/ファイル, \"a\"=b"), std::string("/tmp/\x95\\\x83\x5C")}) {
        options.m_strSaveFolder = folder;
        ASSERT_TRUE(SaveOptions(options));
        ASSERT_TRUE(SaveWindowPos(-5, 300));
        COptions back = LoadOptions();
        EXPECT_EQ(back.m_nPageWidth, options.m_nPageWidth);
        EXPECT_EQ(back.m_bScriptString, options.m_bScriptString);
        EXPECT_EQ(back.m_bComment, options.m_bComment);
        EXPECT_EQ(back.m_bSameFolder, options.m_bSameFolder);
        EXPECT_EQ(Escaped(back.m_strSaveFolder), Escaped(folder));
        EXPECT_EQ(back.m_bRenameSave, options.m_bRenameSave);
        EXPECT_EQ(LoadWindowPosText(), "-5,300");
    }
}

TEST_F(SettingsTest, SavingReplacesTheFileWhole)
{
    Store("[Settings]\nPageWidth=40\n");
    struct stat before, after;
    ASSERT_EQ(stat(File().c_str(), &before), 0);
    ASSERT_TRUE(SaveOptions(COptions()));
    ASSERT_EQ(stat(File().c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);  // a new file put in place, not rewritten in place
    std::string text = ReadFileBytes(File());
    EXPECT_NE(text.find("PageWidth=78"), std::string::npos) << text;
    EXPECT_NE(text.find("SaveFolder="), std::string::npos) << text;
}

TEST_F(SettingsTest, SavingWhereNoFileCanBeMadeFails)
{
    WriteFileBytes(m_root.Path() + "/Kestrova", "a file where the folder belongs");
    EXPECT_FALSE(SaveOptions(COptions()));
    EXPECT_FALSE(SaveWindowPos(1, 2));
    ExpectDefaults(LoadOptions());
}

TEST(OptionOverrides, OnlyGivenOptionsChange)
{
    COptions options;
    options.m_strSaveFolder = "/stored";
    COptionOverrides none;
    none.Apply(options);
    EXPECT_EQ(options.m_nPageWidth, 78u);
    EXPECT_EQ(options.m_strSaveFolder, "/stored");

    COptionOverrides some;
    some.m_nPageWidth = 0u;
    some.m_bComment = true;
    some.m_bSameFolder = false;
    some.m_strSaveFolder = "/given";
    some.m_bRenameSave = false;
    options.m_bRenameSave = true;
    some.Apply(options);
    EXPECT_EQ(options.m_nPageWidth, 0u);
    EXPECT_TRUE(options.m_bComment);
    EXPECT_TRUE(options.m_bScriptString);
    EXPECT_FALSE(options.m_bSameFolder);
    EXPECT_EQ(options.m_strSaveFolder, "/given");
    EXPECT_FALSE(options.m_bRenameSave);
}

TEST_F(SettingsTest, CorruptFileGivesTheDefaultsAndIsReplacedBySaving)
{
    Store(std::string("\x00\xFF[Settings\nPageWidth=40\n\x01", 23));
    ExpectDefaults(LoadOptions());
    COptions options;
    options.m_nPageWidth = 12;
    EXPECT_TRUE(SaveOptions(options));
    EXPECT_EQ(LoadOptions().m_nPageWidth, 12u);
    std::string text = ReadFileBytes(File());
    EXPECT_EQ(text.find('\x01'), std::string::npos) << Escaped(text);
}
