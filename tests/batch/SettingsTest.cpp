// The stored options: where they live, what is read back, what a bad file gives.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSettings>
#include <QStringList>

#include <cstdlib>
#include <string>

#include "batch/BatchTestSupport.h"
#include "batch/OptionTable.h"
#include "batch/OptionWords.h"
#include "ui/Settings.h"

namespace {

// Points the config folder at a temporary folder for one test.
class SettingsTest : public ::testing::Test {
protected:
    // The config folder and the program name are state of the whole process, so the old folder is
    // kept here for TearDown to put back. Both are set before a test body runs, which lets the
    // bodies call the settings functions without naming a path.
    void SetUp() override
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Unset and set to nothing are different states; the flag keeps them apart, since both
        // leave an empty string in m_strOldConfig.
        m_bHadConfig = old != nullptr;
        // Copied into a string, because the pointer getenv gave may no longer hold the old value
        // once setenv changes the variable below.
        m_strOldConfig = old ? old : "";
        setenv("XDG_CONFIG_HOME", m_root.Path().c_str(), 1);
        SetSettingsProgramName("pelto");
    }
    // Undoes SetUp whatever the test did to the variable or the name; FileIsNamedAfterTheProgram
    // changes both. A variable that was not there before is removed, not left as an empty one.
    void TearDown() override
    {
        if (m_bHadConfig)
            setenv("XDG_CONFIG_HOME", m_strOldConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        // The name outlives the fixture, so one set by a test body would otherwise still hold
        // after it.
        SetSettingsProgramName("pelto");
    }
    // Spelled out here and not asked of SettingsFilePath, so that the tests check the place as
    // well. It holds for the name "pelto" only and does not follow a later SetSettingsProgramName.
    std::string File() const { return m_root.Path() + "/Kestrova/pelto.conf"; }
    // Puts text into the settings file byte for byte, so that a test can store what SaveOptions
    // would not write: bad values, unknown keys, broken bytes.
    void Store(const std::string& text)
    {
        // The result is not looked at: from the second Store of a test on, the folder is there
        // already and mkdir fails with EEXIST.
        mkdir((m_root.Path() + "/Kestrova").c_str(), 0777);
        WriteFileBytes(File(), text);
    }

    // GoogleTest makes a new fixture object for each test, so a test begins with a folder of its
    // own and no settings file in it.
    CTempFolder m_root;
    bool m_bHadConfig = false;
    std::string m_strOldConfig;
};

// The defaults as literal values, not as a comparison with COptions(), so that a changed default
// shows up here. Jobs, Format and Sync are not among them; they have tests of their own. A test
// that changed one option sets it back before calling this, to show that nothing else moved.
void ExpectDefaults(const COptions& options)
{
    EXPECT_EQ(options.m_nPageWidth, 78u);
    EXPECT_TRUE(options.m_bScriptString);
    EXPECT_FALSE(options.m_bComment);
    EXPECT_TRUE(options.m_bSameFolder);
    EXPECT_EQ(options.m_strSaveFolder, "");
    EXPECT_FALSE(options.m_bRenameSave);
    EXPECT_EQ(options.m_strEncoding, "auto");
    EXPECT_EQ(options.m_strOutputEncoding, "auto");
    EXPECT_FALSE(options.m_bLfLineEnds);
    EXPECT_EQ(options.m_nLayout, LAYOUT_AUTO);
    EXPECT_EQ(options.m_nRuby, RUBY_BASE);
    EXPECT_FALSE(options.m_bKeepHidden);
    EXPECT_EQ(options.m_nImages, IMAGES_NONE);
    EXPECT_EQ(options.m_nLinks, LINKS_NONE);
    EXPECT_EQ(options.m_nContent, CONTENT_ALL);
}

}  // namespace

// The file name is the last part of the program's path without its .exe, case kept:
// /usr/local/bin/Pelto.exe gives Pelto.conf, beside the pelto.conf of the fixture's name.
TEST_F(SettingsTest, FileIsNamedAfterTheProgram)
{
    EXPECT_EQ(SettingsFilePath(), File());
    SetSettingsProgramName("/usr/local/bin/Pelto.exe");
    EXPECT_EQ(SettingsFilePath(), m_root.Path() + "/Kestrova/Pelto.conf");
    // Without the variable the path falls back to .config under the home folder. Only the path is
    // asked for here, so nothing is read or written in the real home; TearDown sets the variable
    // again.
    unsetenv("XDG_CONFIG_HOME");
    // A std::string must not be built from a null pointer, so a missing HOME counts as empty.
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    EXPECT_EQ(SettingsFilePath(), home + "/.config/Kestrova/Pelto.conf");
}

// Loading has no error to return: no file means default options and an empty window position.
TEST_F(SettingsTest, MissingFileGivesTheDefaults)
{
    ExpectDefaults(LoadOptions());
    EXPECT_EQ(LoadWindowPosText(), "");
    EXPECT_FALSE(FileExists(File()));  // reading creates nothing
}

// Each value stored here differs from its default (40 against 78, ScriptString 0 against on, and
// so on), so a key that was not read cannot pass by falling back.
TEST_F(SettingsTest, ValuesAreReadFromTheFile)
{
    Store("[Settings]\nWindowPos=-50,-20\nPageWidth=40\nScriptString=0\nComment=1\n"
          "SameFolder=0\nSaveFolder=/tmp/out dir\nRenameSave=1\nEncoding=EUC-JP\n"
          "OutputEncoding=utf-16le\nLineEnds=lf\n");
    COptions options = LoadOptions();
    EXPECT_EQ(options.m_nPageWidth, 40u);
    EXPECT_FALSE(options.m_bScriptString);
    EXPECT_TRUE(options.m_bComment);
    EXPECT_FALSE(options.m_bSameFolder);
    EXPECT_EQ(options.m_strSaveFolder, "/tmp/out dir");
    EXPECT_TRUE(options.m_bRenameSave);
    // The label comes back in the case it was stored in, not in a normalized spelling.
    EXPECT_EQ(options.m_strEncoding, "EUC-JP");
    EXPECT_EQ(options.m_strOutputEncoding, "utf-16le");
    EXPECT_TRUE(options.m_bLfLineEnds);
    // To QSettings a comma in an unquoted INI value separates the items of a list, yet the
    // position has to come back as one text with its comma and both signs.
    EXPECT_EQ(LoadWindowPosText(), "-50,-20");
}

// The limit is 10000, itself included: 10000 stays, 10001 and 4294967295 become 10000. A width
// that is too large is lowered, not replaced by the default 78, and 0 is a value of its own that
// stays 0.
TEST_F(SettingsTest, AStoredPageWidthBeyondTheWidestIsReadAsTheWidest)
{
    const struct {
        const char* m_pszStored;
        unsigned m_nLoaded;
    } rows[] = {
        {"0", 0u}, {"9999", 9999u}, {"10000", 10000u}, {"10001", 10000u}, {"4294967295", 10000u},
    };
    for (const auto& row : rows) {
        Store(std::string("[Settings]\nPageWidth=") + row.m_pszStored + "\n");
        EXPECT_EQ(LoadOptions().m_nPageWidth, row.m_nLoaded) << row.m_pszStored;
    }
    // Whatever the options hold, a job gets no wider page.
    EXPECT_EQ(JobPageWidth(4294967295u), 10000);
    // JobPageWidth has the same limit for options that did not come from a file. The limit must
    // hold for the unsigned value: 4294967295 taken as a 32-bit int would be -1 and pass as small.
    EXPECT_EQ(JobPageWidth(10001u), 10000);
    EXPECT_EQ(JobPageWidth(78u), 78);
}

// Each key is judged by itself: a value that cannot be taken gives that key its default and leaves
// the others alone. "auto" is brought to lower case, while an encoding label keeps its spelling,
// as UTF-8 and shift_jis do here.
TEST_F(SettingsTest, EncodingAndLineEndValuesAreReadOrPassedOver)
{
    struct Row {
        const char* lines;         // the three keys' lines, or some of them
        const char* encoding;      // Encoding as loaded
        const char* output;        // OutputEncoding as loaded
        bool bLf;                  // LineEnds as loaded
    };
    // The fifth row has values that are no single plain word: a comma, which makes an INI value a
    // list, QSettings' own notation for a byte array, and a word given twice. The last row leaves
    // two keys out, which must not disturb the third.
    const Row rows[] = {
        {"Encoding=AUTO\nOutputEncoding=Auto\nLineEnds=CRLF\n", "auto", "auto", false},
        {"Encoding=shift_jis\nOutputEncoding=UTF-8\nLineEnds=LF\n", "shift_jis", "UTF-8", true},
        {"Encoding=bogus\nOutputEncoding=no-such-encoding\nLineEnds=cr\n", "auto", "auto", false},
        {"Encoding=\nOutputEncoding=\nLineEnds=\n", "auto", "auto", false},
        {"Encoding=utf-8, euc-jp\nOutputEncoding=@ByteArray(\xFF)\nLineEnds=lf lf\n", "auto", "auto", false},
        {"LineEnds=lf\n", "auto", "auto", true},
    };
    for (const Row& row : rows) {
        // The width 40 is not the default 78, so the check of it below tells a value passed over
        // from a whole file turned down.
        Store(std::string("[Settings]\nPageWidth=40\n") + row.lines);
        COptions options = LoadOptions();
        EXPECT_EQ(options.m_strEncoding, row.encoding) << row.lines;
        EXPECT_EQ(options.m_strOutputEncoding, row.output) << row.lines;
        EXPECT_EQ(options.m_bLfLineEnds, row.bLf) << row.lines;
        EXPECT_EQ(options.m_nPageWidth, 40u) << row.lines;  // the other keys are read as ever
    }
}

// A file with only the window position and the six options PageWidth to RenameSave has to load
// without loss, and one save has to add the newer keys to it.
TEST_F(SettingsTest, AFileOfTheSixOptionsGivesTheNewDefaultsAndKeepsItsValues)
{
    const std::string older = "[Settings]\nWindowPos=10,20\nPageWidth=40\nScriptString=0\nComment=1\n"
                              "SameFolder=0\nSaveFolder=/tmp/out\nRenameSave=1\n";
    Store(older);
    COptions options = LoadOptions();
    EXPECT_EQ(options.m_nPageWidth, 40u);
    EXPECT_EQ(options.m_strSaveFolder, "/tmp/out");
    EXPECT_EQ(options.m_strEncoding, "auto");
    EXPECT_EQ(options.m_strOutputEncoding, "auto");
    EXPECT_FALSE(options.m_bLfLineEnds);

    // Saved again, the old keys read back as they were, and the new ones are there.
    ASSERT_TRUE(SaveOptions(options));
    // Loaded anew from the file, so these checks cover what SaveOptions wrote and not what the
    // options object still held.
    COptions back = LoadOptions();
    EXPECT_EQ(back.m_nPageWidth, 40u);
    EXPECT_FALSE(back.m_bScriptString);
    EXPECT_TRUE(back.m_bComment);
    EXPECT_FALSE(back.m_bSameFolder);
    EXPECT_EQ(back.m_strSaveFolder, "/tmp/out");
    EXPECT_TRUE(back.m_bRenameSave);
    // The window position is no part of COptions, so SaveOptions has to carry it over from the
    // file it replaces.
    EXPECT_EQ(LoadWindowPosText(), "10,20");
    std::string text = ReadFileBytes(File());
    // The line feed at the end of each text makes the value match to its end: Jobs=0 would
    // otherwise be found in a longer value that begins with 0.
    for (const char* line : {"Encoding=auto\n", "OutputEncoding=auto\n", "LineEnds=crlf\n", "Jobs=0\n"})
        EXPECT_NE(text.find(line), std::string::npos) << text;
}

// ScriptString and SameFolder are on by default, so a "no" or an empty value misread as 0 would
// show as off. A width of -3 gives 78; read as unsigned it would wrap to a huge number and come
// out as 10000.
TEST_F(SettingsTest, UnreadableValuesGiveTheirDefaults)
{
    Store("[Settings]\nPageWidth=-3\nScriptString=no\nComment=2\nSameFolder=\n");
    COptions options = LoadOptions();
    EXPECT_EQ(options.m_nPageWidth, 78u);
    EXPECT_TRUE(options.m_bScriptString);
    EXPECT_TRUE(options.m_bComment);  // any number but 0 is on
    EXPECT_TRUE(options.m_bSameFolder);
}

// Both ways through the file in one test: options and window position are saved by separate calls,
// then all is loaded. The values set here are not the defaults, so a key that was not written
// would show.
TEST_F(SettingsTest, SavedValuesComeBack)
{
    COptions options;
    options.m_nPageWidth = 10000u;  // the widest page (a wider one is read as this)
    options.m_bScriptString = false;
    options.m_bComment = true;
    options.m_bSameFolder = false;
    options.m_bRenameSave = true;
    options.m_strEncoding = "shift_jis";
    options.m_strOutputEncoding = "utf-8";
    options.m_bLfLineEnds = true;
    options.m_nJobs = 6;
    // Folder names hard on an INI file: the first has a comma, quotes, an equals sign and
    // characters beyond ASCII; the second has backslashes, one at its very end, and bytes that are
    // not valid UTF-8. Both must come back byte for byte.
    for (std::string folder : {std::string("/tmp/ファイル, \"a\"=b"), std::string("/tmp/\x95\\\x83\x5C")}) {
        options.m_strSaveFolder = folder;
        ASSERT_TRUE(SaveOptions(options));
        // Saved after the options and before they are loaded, so the checks below also show that
        // saving the position keeps the options in the file.
        ASSERT_TRUE(SaveWindowPos(-5, 300));
        COptions back = LoadOptions();
        EXPECT_EQ(back.m_nPageWidth, options.m_nPageWidth);
        EXPECT_EQ(back.m_bScriptString, options.m_bScriptString);
        EXPECT_EQ(back.m_bComment, options.m_bComment);
        EXPECT_EQ(back.m_bSameFolder, options.m_bSameFolder);
        // Compared in escaped form, so that a mismatch prints as readable text even for bytes that
        // are no valid UTF-8.
        EXPECT_EQ(Escaped(back.m_strSaveFolder), Escaped(folder));
        EXPECT_EQ(back.m_bRenameSave, options.m_bRenameSave);
        EXPECT_EQ(back.m_strEncoding, options.m_strEncoding);
        EXPECT_EQ(back.m_strOutputEncoding, options.m_strOutputEncoding);
        EXPECT_EQ(back.m_bLfLineEnds, options.m_bLfLineEnds);
        EXPECT_EQ(back.m_nJobs, options.m_nJobs);
        EXPECT_EQ(LoadWindowPosText(), "-5,300");
    }
}

// A save must put a new file in the old one's place, so that a reader finds the old text or the
// new one and not a half-written file.
TEST_F(SettingsTest, SavingReplacesTheFileWhole)
{
    Store("[Settings]\nPageWidth=40\n");
    struct stat before, after;
    ASSERT_EQ(stat(File().c_str(), &before), 0);
    ASSERT_TRUE(SaveOptions(COptions()));
    ASSERT_EQ(stat(File().c_str(), &after), 0);
    // A file written over in place keeps its inode number; one made while the old file still
    // stands must have another.
    EXPECT_NE(before.st_ino, after.st_ino);  // a new file put in place, not rewritten in place
    std::string text = ReadFileBytes(File());
    // The stored 40 has given way to 78: options at their default are written too, not left out.
    EXPECT_NE(text.find("PageWidth=78"), std::string::npos) << text;
    // Even the empty folder name gets its key.
    EXPECT_NE(text.find("SaveFolder="), std::string::npos) << text;
}

// A plain file stands where the settings folder should be, so neither the folder nor a file in it
// can be made. Unlike a folder without write permission, this stops root as well. Both saves must
// return false, and loading must still give the defaults.
TEST_F(SettingsTest, SavingWhereNoFileCanBeMadeFails)
{
    WriteFileBytes(m_root.Path() + "/Kestrova", "a file where the folder belongs");
    EXPECT_FALSE(SaveOptions(COptions()));
    EXPECT_FALSE(SaveWindowPos(1, 2));
    ExpectDefaults(LoadOptions());
}

// Overrides are laid over the loaded options, so an option not given must stay distinct from one
// given as 0 or false. No file or environment is needed, hence no fixture.
TEST(OptionOverrides, OnlyGivenOptionsChange)
{
    COptions options;
    options.m_strSaveFolder = "/stored";
    COptionOverrides none;
    none.Apply(options);
    EXPECT_EQ(options.m_nPageWidth, 78u);
    EXPECT_EQ(options.m_strSaveFolder, "/stored");

    COptionOverrides some;
    // Zero is a given width: Apply must set 0 and not take it for "not given" and keep 78.
    some.m_nPageWidth = 0u;
    some.m_bComment = true;
    some.m_bSameFolder = false;
    some.m_strSaveFolder = "/given";
    some.m_bRenameSave = false;
    // Set to true so that the override's false has something to change; over the default false it
    // would prove nothing.
    options.m_bRenameSave = true;
    some.Apply(options);
    EXPECT_EQ(options.m_nPageWidth, 0u);
    EXPECT_TRUE(options.m_bComment);
    EXPECT_TRUE(options.m_bScriptString);
    EXPECT_FALSE(options.m_bSameFolder);
    EXPECT_EQ(options.m_strSaveFolder, "/given");
    EXPECT_FALSE(options.m_bRenameSave);

    // A second set laid over the result of the first: what it does not give, such as the width 0,
    // stays as the first one left it.
    COptionOverrides encodings;
    encodings.m_strOutputEncoding = "utf-8";
    encodings.m_bLfLineEnds = true;
    encodings.Apply(options);
    EXPECT_EQ(options.m_strEncoding, "auto");
    EXPECT_EQ(options.m_strOutputEncoding, "utf-8");
    EXPECT_TRUE(options.m_bLfLineEnds);
    EXPECT_EQ(options.m_nPageWidth, 0u);
}

// The input and the output parser follow the same rules for these texts: blanks around a name are
// dropped, "auto" is taken in any case and stored in lower case, a label keeps its case, and
// anything else is refused.
TEST(OptionValues, EncodingNamesAreAutoOrALabel)
{
    struct Row {
        // A std::string and not a C string, for the row with a NUL byte after "auto": its length
        // of 5 keeps the NUL in the text, and the parser must refuse it and not stop reading
        // there.
        std::string text;
        const char* value;  // as taken, or null when refused
    };
    const Row rows[] = {
        {"auto", "auto"},
        {"AuTo", "auto"},
        {" auto\t", "auto"},
        {"utf-8", "utf-8"},
        {"\nShift_JIS ", "Shift_JIS"},
        {"EUC-JP", "EUC-JP"},
        {"", nullptr},
        {"  ", nullptr},
        {"autos", nullptr},
        {"au to", nullptr},
        {std::string("auto\0", 5), nullptr},
        {"bogus", nullptr},
        {"utf-8 utf-8", nullptr},
    };
    for (const Row& row : rows) {
        for (bool bOutput : {false, true}) {
            // No row gives this text, so finding it afterwards shows that a refused name left the
            // caller's value alone.
            std::string value = "unchanged";
            bool bTaken = bOutput ? ParseOutputEncoding(row.text, value) : ParseInputEncoding(row.text, value);
            EXPECT_EQ(bTaken, row.value != nullptr) << Escaped(row.text) << (bOutput ? " (output)" : " (input)");
            EXPECT_EQ(value, row.value ? row.value : "unchanged") << Escaped(row.text);
        }
    }
}

// The file holds words, not the numbers behind them: Layout=2 and Ruby=1 are passed over like any
// unknown word. Case and blanks around a word do not matter, but near misses such as "html" and
// "parens" give the default.
TEST_F(SettingsTest, LayoutAndRubyValuesAreReadOrPassedOver)
{
    struct Row {
        const char* lines;  // the two keys' lines, or some of them
        int nLayout;        // Layout as loaded
        int nRuby;          // Ruby as loaded
    };
    const Row rows[] = {
        {"Layout=auto\nRuby=base\n", LAYOUT_AUTO, RUBY_BASE},
        {"Layout=classic\nRuby=paren\n", LAYOUT_CLASSIC, RUBY_PAREN},
        {"Layout=HTML5\nRuby=Paren\n", LAYOUT_HTML5, RUBY_PAREN},
        {"Layout= html5 \n", LAYOUT_HTML5, RUBY_BASE},
        {"Layout=html\nRuby=parens\n", LAYOUT_AUTO, RUBY_BASE},
        {"Layout=2\nRuby=1\n", LAYOUT_AUTO, RUBY_BASE},
        {"Layout=\nRuby=\n", LAYOUT_AUTO, RUBY_BASE},
        {"Layout=classic, html5\nRuby=@ByteArray(\xFF)\n", LAYOUT_AUTO, RUBY_BASE},
        {"Ruby=paren\n", LAYOUT_AUTO, RUBY_PAREN},
    };
    for (const Row& row : rows) {
        // Width and line ends are set away from their defaults, so the checks of them show that a
        // bad layout or ruby value costs only its own key.
        Store(std::string("[Settings]\nPageWidth=40\nLineEnds=lf\n") + row.lines);
        COptions options = LoadOptions();
        EXPECT_EQ(options.m_nLayout, row.nLayout) << row.lines;
        EXPECT_EQ(options.m_nRuby, row.nRuby) << row.lines;
        EXPECT_EQ(options.m_nPageWidth, 40u) << row.lines;  // the other keys are read as ever
        EXPECT_TRUE(options.m_bLfLineEnds) << row.lines;
    }
    // Saved, they are written as their words and read back.
    for (int nLayout : {LAYOUT_AUTO, LAYOUT_CLASSIC, LAYOUT_HTML5}) {
        // The two options are saved in every pairing, so a mix-up of their keys or values would
        // show.
        for (int nRuby : {RUBY_BASE, RUBY_PAREN}) {
            COptions options;
            options.m_nLayout = nLayout;
            options.m_nRuby = nRuby;
            ASSERT_TRUE(SaveOptions(options));
            const std::string text = ReadFileBytes(File());
            EXPECT_NE(text.find(std::string("Layout=") + LayoutName(nLayout) + "\n"), std::string::npos) << text;
            EXPECT_NE(text.find(std::string("Ruby=") + RubyName(nRuby) + "\n"), std::string::npos) << text;
            COptions back = LoadOptions();
            EXPECT_EQ(back.m_nLayout, nLayout);
            EXPECT_EQ(back.m_nRuby, nRuby);
        }
    }
}

// Only the word "keep" turns this on. Unlike a yes/no option it does not take 1, and whatever is
// not understood means drop, the default.
TEST_F(SettingsTest, HiddenIsReadOrPassedOver)
{
    const std::pair<const char*, bool> rows[] = {
        {"Hidden=keep\n", true}, {"Hidden=KEEP\n", true}, {"Hidden= keep \n", true}, {"Hidden=drop\n", false},
        {"Hidden=1\n", false},   {"Hidden=kept\n", false}, {"Hidden=\n", false},      {"", false},
    };
    for (const auto& [lines, bKeep] : rows) {
        Store(std::string("[Settings]\nPageWidth=40\n") + lines);
        const COptions options = LoadOptions();
        EXPECT_EQ(options.m_bKeepHidden, bKeep) << lines;
        EXPECT_EQ(options.m_nPageWidth, 40u) << lines;
    }
    // The default is written out as well, as "drop", so the file names the choice in both cases.
    for (bool bKeep : {false, true}) {
        COptions options;
        options.m_bKeepHidden = bKeep;
        ASSERT_TRUE(SaveOptions(options));
        const std::string text = ReadFileBytes(File());
        EXPECT_NE(text.find(std::string("Hidden=") + (bKeep ? "keep" : "drop") + "\n"), std::string::npos) << text;
        EXPECT_EQ(LoadOptions().m_bKeepHidden, bKeep);
    }
}

// Images and Links are read independently, each by its own words. A number or a near miss such as
// "ref" gives none for that key.
TEST_F(SettingsTest, ImagesAndLinksAreReadOrPassedOver)
{
    const struct {
        const char* m_pszLines;
        int m_nImages;
        int m_nLinks;
    } rows[] = {
        // Each file of a size of its own: the settings reader takes a file
        // of the same size and time as the one it read as unchanged.
        {"Images=alt\nLinks=inline\n", IMAGES_ALT, LINKS_INLINE},
        {"Images=ALT\nLinks=  Refs \n", IMAGES_ALT, LINKS_REFS},
        {"Images=none\nLinks=none\n", IMAGES_NONE, LINKS_NONE},
        {"Images=1\nLinks=ref\n", IMAGES_NONE, LINKS_NONE},
        {"Images=\nLinks=\n", IMAGES_NONE, LINKS_NONE},
        {"", IMAGES_NONE, LINKS_NONE},
    };
    for (const auto& row : rows) {
        Store(std::string("[Settings]\nPageWidth=40\n") + row.m_pszLines);
        const COptions options = LoadOptions();
        EXPECT_EQ(options.m_nImages, row.m_nImages) << row.m_pszLines;
        EXPECT_EQ(options.m_nLinks, row.m_nLinks) << row.m_pszLines;
        EXPECT_EQ(options.m_nPageWidth, 40u) << row.m_pszLines;
    }
    // The words are written out here and not taken from the program's tables, so a word changed
    // there for both reading and writing would still show.
    const std::pair<int, const char*> links[] = {{LINKS_NONE, "none"}, {LINKS_INLINE, "inline"}, {LINKS_REFS, "refs"}};
    for (const auto& [nLinks, name] : links) {
        COptions options;
        options.m_nLinks = nLinks;
        // Images=alt goes with refs and none with the other two, so the three rounds also save
        // both image values.
        options.m_nImages = nLinks == LINKS_REFS ? IMAGES_ALT : IMAGES_NONE;
        ASSERT_TRUE(SaveOptions(options));
        const std::string text = ReadFileBytes(File());
        EXPECT_NE(text.find(std::string("Links=") + name + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find(nLinks == LINKS_REFS ? "Images=alt\n" : "Images=none\n"), std::string::npos) << text;
        const COptions loaded = LoadOptions();
        EXPECT_EQ(loaded.m_nLinks, nLinks);
        EXPECT_EQ(loaded.m_nImages, options.m_nImages);
    }
}

// The names are jsonl, wet and text in any case; anything else, numbers and "json" included, gives
// plain text.
TEST_F(SettingsTest, FormatIsReadOrPassedOverAndSaved)
{
    const std::pair<const char*, int> rows[] = {
        {"Format=jsonl\n", FORMAT_JSONL}, {"Format= WET \n", FORMAT_WET}, {"Format=Text\n", FORMAT_TEXT},
        {"Format=json\n", FORMAT_TEXT},   {"Format=1\n", FORMAT_TEXT},    {"", FORMAT_TEXT},
    };
    // (Each file's size differs from the last one's, which the settings'
    // cache would take for the same file.)
    unsigned width = 40;
    // Grows by 20 characters a round. The Format line shrinks by at most 9 from one row to the
    // next ("Format=1" and its line feed to nothing), so each file is larger than the one before
    // it. Pad is no option, and loading passes it over.
    std::string pad;
    for (const auto& row : rows) {
        // The width runs from 41 to 46, a new one for each row, so the check of it below would
        // show options left over from the row before.
        ++width;
        pad += std::string(20, 'x');
        Store("[Settings]\nPageWidth=" + std::to_string(width) + "\n" + row.first + "Pad=" + pad + "\n");
        COptions options = LoadOptions();
        EXPECT_EQ(options.m_nFormat, row.second) << row.first;
        EXPECT_EQ(options.m_nPageWidth, width) << row.first;
    }
    for (int nFormat : {FORMAT_TEXT, FORMAT_JSONL, FORMAT_WET}) {
        COptions options;
        options.m_nFormat = nFormat;
        ASSERT_TRUE(SaveOptions(options));
        const std::string text = ReadFileBytes(File());
        EXPECT_NE(text.find(std::string("Format=") + FormatName(nFormat) + "\n"), std::string::npos) << text;
        EXPECT_EQ(LoadOptions().m_nFormat, nFormat);
    }
}

// Only "main" picks the main content; a word that sounds alike in meaning, such as "article",
// gives all, as a missing key does.
TEST_F(SettingsTest, ContentIsReadOrPassedOver)
{
    const std::pair<const char*, int> rows[] = {
        // Each file of a size of its own (see above).
        {"Content=main\n", CONTENT_MAIN},
        {"Content= MAIN \n", CONTENT_MAIN},
        {"Content=all\n", CONTENT_ALL},
        {"Content=article\n", CONTENT_ALL},
        {"", CONTENT_ALL},
    };
    for (const auto& [lines, nContent] : rows) {
        Store(std::string("[Settings]\nPageWidth=40\n") + lines);
        EXPECT_EQ(LoadOptions().m_nContent, nContent) << lines;
    }
    // The first pair spells out its type because the list's type is deduced from it; a bare pair
    // in braces has none of its own.
    for (const auto& [nContent, name] : {std::pair<int, const char*>{CONTENT_MAIN, "main"}, {CONTENT_ALL, "all"}}) {
        COptions options;
        options.m_nContent = nContent;
        ASSERT_TRUE(SaveOptions(options));
        const std::string text = ReadFileBytes(File());
        EXPECT_NE(text.find(std::string("Content=") + name + "\n"), std::string::npos) << text;
        EXPECT_EQ(LoadOptions().m_nContent, nContent);
    }
}

// One table serves both parsers: each text goes to ParseLayout and to ParseRuby, so a word of one
// option is also shown to be refused by the other.
TEST(OptionValues, LayoutAndRubyWords)
{
    struct Row {
        const char* text;
        // The mark -1 works as long as no layout or ruby value is negative, since the checks below
        // read any value from 0 up as "taken".
        int nLayout;  // the layout, or -1 when refused
        int nRuby;    // the ruby choice, or -1 when refused
    };
    const Row rows[] = {
        {"auto", LAYOUT_AUTO, -1},     {"AUTO", LAYOUT_AUTO, -1},        {"classic", LAYOUT_CLASSIC, -1},
        {" Classic\t", LAYOUT_CLASSIC, -1}, {"html5", LAYOUT_HTML5, -1}, {"HTML5", LAYOUT_HTML5, -1},
        {"base", -1, RUBY_BASE},       {"BASE ", -1, RUBY_BASE},         {"paren", -1, RUBY_PAREN},
        {"Paren", -1, RUBY_PAREN},     {"", -1, -1},                     {"html", -1, -1},
        {"html 5", -1, -1},            {"xhtml5", -1, -1},               {"0", -1, -1},
        {"parens", -1, -1},            {"auto auto", -1, -1},            {"classic\x01", -1, -1},
    };
    const int BEFORE = 7;  // a value no word gives, to see it kept
    for (const Row& row : rows) {
        int nLayout = BEFORE;
        EXPECT_EQ(ParseLayout(row.text, nLayout), row.nLayout >= 0) << Escaped(row.text);
        // For "html5" the layout becomes LAYOUT_HTML5 while ParseRuby returns false and leaves
        // nRuby at 7.
        EXPECT_EQ(nLayout, row.nLayout >= 0 ? row.nLayout : BEFORE) << Escaped(row.text);
        int nRuby = BEFORE;
        EXPECT_EQ(ParseRuby(row.text, nRuby), row.nRuby >= 0) << Escaped(row.text);
        EXPECT_EQ(nRuby, row.nRuby >= 0 ? row.nRuby : BEFORE) << Escaped(row.text);
    }
    // Each stored word reads back as its value.
    for (int nLayout : {LAYOUT_AUTO, LAYOUT_CLASSIC, LAYOUT_HTML5}) {
        // Starts at a value that is no layout, so a parser that returned true without setting
        // anything would be found out.
        int back = BEFORE;
        EXPECT_TRUE(ParseLayout(LayoutName(nLayout), back));
        EXPECT_EQ(back, nLayout);
    }
    for (int nRuby : {RUBY_BASE, RUBY_PAREN}) {
        int back = BEFORE;
        EXPECT_TRUE(ParseRuby(RubyName(nRuby), back));
        EXPECT_EQ(back, nRuby);
    }
}

// Blanks around the word are dropped first, so the text of a carriage return and a line feed has
// nothing left in it and is refused, not taken for the line end it spells.
TEST(OptionValues, LineEndsAreCrlfOrLf)
{
    struct Row {
        const char* text;
        int nLf;  // 1 for LF, 0 for CR LF, -1 when refused
    };
    const Row rows[] = {
        {"crlf", 0}, {"CRLF", 0}, {" CrLf ", 0}, {"lf", 1}, {"LF", 1}, {"\tlf\n", 1},
        {"", -1},    {"cr", -1},  {"crlf lf", -1}, {"l f", -1}, {"lflf", -1}, {"\r\n", -1},
    };
    for (const Row& row : rows) {
        // A bool has no third value to mark "untouched", so each text is tried from both: a
        // refused "cr" must leave false as false and true as true, and a taken "lf" must give true
        // from either.
        for (bool bBefore : {false, true}) {
            bool bLf = bBefore;
            EXPECT_EQ(ParseLineEnds(row.text, bLf), row.nLf >= 0) << Escaped(row.text);
            EXPECT_EQ(bLf, row.nLf >= 0 ? row.nLf == 1 : bBefore) << Escaped(row.text);
        }
    }
}

// Bytes that are no proper INI file must neither stop the loading nor block a later save.
TEST_F(SettingsTest, CorruptFileGivesTheDefaultsAndIsReplacedBySaving)
{
    // The length is given because the text begins with a NUL byte, at which a C string would end.
    // The section's bracket is never closed, so the width after it does not count as a setting and
    // the default 78 is expected.
    Store(std::string("\x00\xFF[Settings\nPageWidth=40\n\x01", 23));
    ExpectDefaults(LoadOptions());
    COptions options;
    // Neither the default 78 nor anything the broken file could give, so reading 12 back shows the
    // save took effect.
    options.m_nPageWidth = 12;
    EXPECT_TRUE(SaveOptions(options));
    EXPECT_EQ(LoadOptions().m_nPageWidth, 12u);
    std::string text = ReadFileBytes(File());
    EXPECT_EQ(text.find('\x01'), std::string::npos) << Escaped(text);
}

// Job counts from 0 to 1024 are taken. A larger one is not lowered to the limit as a page width
// is: 1025 gives 0, the default.
TEST_F(SettingsTest, JobsIsReadOrPassedOverAndOtherKeysStay)
{
    struct Row {
        const char* stored;
        unsigned jobs;
    } rows[] = {
        {"Jobs=3", 3}, {"Jobs=0", 0}, {"Jobs= 12 ", 12}, {"Jobs=1024", 1024},
        {"Jobs=1025", 0}, {"Jobs=-1", 0}, {"Jobs=two", 0}, {"Jobs=", 0},
    };
    for (const Row& row : rows) {
        // FutureKey and the group Other stand for what this program does not know; a save must
        // keep them, or it would strip a file shared with something that does.
        Store(std::string("[Settings]\nPageWidth=50\n") + row.stored + "\nFutureKey=kept\n[Other]\nx=1\n");
        COptions options = LoadOptions();
        EXPECT_EQ(options.m_nJobs, row.jobs) << row.stored;
        ASSERT_TRUE(SaveOptions(options));
        std::string text = ReadFileBytes(File());
        // The save writes the value as it was understood, not as it stood: " 12 " becomes 12, and
        // "two" becomes 0.
        EXPECT_NE(text.find("Jobs=" + std::to_string(row.jobs) + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("FutureKey=kept\n"), std::string::npos) << text;
        EXPECT_NE(text.find("[Other]\nx=1\n"), std::string::npos) << text;
        EXPECT_EQ(LoadOptions().m_nPageWidth, 50u);
    }
}

// Sync is stored as 0 or 1 (off when missing or unreadable); overwriting is
// never stored, whatever the options held.
TEST_F(SettingsTest, SyncIsStoredOverwriteIsNot)
{
    struct Row {
        const char* stored;
        bool bSync;
    } rows[] = {{"", false}, {"Sync=1\n", true}, {"Sync=0\n", false}, {"Sync=yes\n", false}};
    for (const Row& row : rows) {
        Store(std::string("[Settings]\n") + row.stored);
        COptions options = LoadOptions();
        EXPECT_EQ(options.m_bSync, row.bSync) << row.stored;
        EXPECT_FALSE(options.m_bOverwrite);
        // Turned on just before saving, so that there is something the save has to leave out.
        options.m_bOverwrite = true;
        ASSERT_TRUE(SaveOptions(options));
        std::string text = ReadFileBytes(File());
        // The key is written even where the file had none: the first row, without a Sync line, is
        // saved as Sync=0.
        EXPECT_NE(text.find(row.bSync ? "Sync=1\n" : "Sync=0\n"), std::string::npos) << text;
        // Searched without its first letter, so that a key written as Overwrite or as overwrite
        // would be found.
        EXPECT_EQ(text.find("verwrite"), std::string::npos) << text;
        EXPECT_FALSE(LoadOptions().m_bOverwrite);
    }
}

TEST_F(SettingsTest, TheStoredDefaultsAreTheOnesTheOptionTableSays)
{
    // The defaults saved are the option table's (its first word, without
    // code quotes: "on" and "off" are stored as 1 and 0, "empty" as nothing),
    // under the table's keys and no others.
    ASSERT_TRUE(SaveOptions(COptions()));
    // Read with QSettings directly and not through LoadOptions, whose defaults would hide a key
    // that is missing or wrong in the file.
    QSettings settings(QString::fromStdString(File()), QSettings::IniFormat);
    settings.beginGroup("Settings");
    QStringList expectedKeys;
    for (const char* key : STORED_KEYS) {
        expectedKeys << key;
        const COptionRow* row = nullptr;
        // Stops at the first row with this key. Each stored key looked at is made into a
        // std::string, so a row of an option that is not stored needs an empty key, not a null
        // one.
        for (size_t i = 0; i < OPTION_COUNT && !row; ++i) {
            if (std::string(OPTION_TABLE[i].m_pszStoredKey) == key)
                row = &OPTION_TABLE[i];
        }
        // Ends the test here, as the row is read through this pointer next.
        ASSERT_NE(row, nullptr) << key;
        std::string said = row->m_pszDefault;
        // Up to the first blank, or the whole text if it has none, as find then gives npos.
        said = said.substr(0, said.find(' '));
        std::erase(said, '`');
        const std::string stored = said == "on" ? "1" : said == "off" ? "0" : said == "empty" ? "" : said;
        EXPECT_EQ(settings.value(key).toString().toStdString(), stored) << key;
    }
    QStringList keys = settings.childKeys();
    // Sorted on both sides, since the order of the keys does not matter. Comparing the whole lists
    // finds a key too many as well as one missing.
    keys.sort();
    expectedKeys.sort();
    EXPECT_EQ(keys, expectedKeys);
}

// Driven by the WORD_OPTIONS table, so a new option or word in it is tested without a change here.
TEST_F(SettingsTest, EveryWordOfEveryWordOptionIsSavedAndReadBack)
{
    // Each word of each row, saved alone: the file holds the row's key with
    // the word, and loading gives the word's value back and every other
    // option its default.
    for (size_t i = 0; i < WORD_OPTION_COUNT; ++i) {
        const CWordOption& option = WORD_OPTIONS[i];
        for (size_t w = 0; w < option.m_nChoices; ++w) {
            const CWordChoice& choice = option.m_pChoices[w];
            COptions saved;
            SetWordValue(option, saved, choice.m_nValue);
            ASSERT_TRUE(SaveOptions(saved));
            const std::string text = ReadFileBytes(File());
            // The line feed before the key ties it to the start of a line; without it a key could
            // be found at the end of a longer one, as Encoding is in OutputEncoding.
            EXPECT_NE(text.find(std::string("\n") + option.m_pszStoredKey + "=" + choice.m_pszWord + "\n"),
                      std::string::npos)
                << text;
            COptions loaded = LoadOptions();
            EXPECT_EQ(WordValue(option, loaded), choice.m_nValue) << option.m_pszName << " " << choice.m_pszWord;
            // Puts the option under test back to its default, so that the checks after it can
            // expect defaults throughout and point to any other option that moved.
            SetWordValue(option, loaded, WordValue(option, COptions()));
            for (size_t j = 0; j < WORD_OPTION_COUNT; ++j)
                EXPECT_EQ(WordValue(WORD_OPTIONS[j], loaded), WordValue(WORD_OPTIONS[j], COptions()))
                    << option.m_pszName << " " << choice.m_pszWord << " changed " << WORD_OPTIONS[j].m_pszName;
            ExpectDefaults(loaded);
            // Stored by hand with blanks around it, as a person may have
            // written it.
            Store(std::string("[Settings]\n") + option.m_pszStoredKey + "=\" " + choice.m_pszWord + "\t\"\n");
            // The quotes keep the blank and the tab in the value, as QSettings drops blanks around
            // an unquoted one. It is therefore the program's own reading of the word that must
            // strip them.
            EXPECT_EQ(WordValue(option, LoadOptions()), choice.m_nValue) << option.m_pszName;
        }
    }
}

// Goes through the SWITCH_OPTIONS table, in which each row names its key and, by a pointer to
// member, the field of COptions it sets.
TEST_F(SettingsTest, EveryYesNoOptionIsSavedAsOneOrZeroAndReadBack)
{
    for (size_t i = 0; i < SWITCH_OPTION_COUNT; ++i) {
        const CSwitchOption& option = SWITCH_OPTIONS[i];
        const std::string key = option.m_pszStoredKey;
        // On comes first, so that saving off has to replace a 1 already in the file.
        for (bool bOn : {true, false}) {
            COptions saved;
            saved.*option.m_pbValue = bOn;
            ASSERT_TRUE(SaveOptions(saved));
            const std::string text = ReadFileBytes(File());
            EXPECT_NE(text.find("\n" + key + "=" + (bOn ? "1" : "0") + "\n"), std::string::npos) << text;
            COptions loaded = LoadOptions();
            EXPECT_EQ(loaded.*option.m_pbValue, bOn) << key;
            // Back to the default, so that ExpectDefaults can show that this save changed no other
            // option it checks.
            loaded.*option.m_pbValue = COptions().*option.m_pbValue;
            ExpectDefaults(loaded);
        }
        // Any number but 0 is yes; what is no number leaves the default.
        const struct {
            const char* stored;
            bool bOn;
        } rows[] = {{"2", true}, {" 0 ", false}, {"-1", true}, {"yes", COptions().*option.m_pbValue}};
        // The value expected for "yes" is taken from COptions, because the default is on for some
        // of these options and off for others.
        for (const auto& row : rows) {
            Store("[Settings]\n" + key + "=" + row.stored + "\n");
            EXPECT_EQ(LoadOptions().*option.m_pbValue, row.bOn) << key << "=" << row.stored;
        }
    }
}

// The same round trip for each row of LABEL_OPTIONS, to show that every encoding option has a key
// and a field of its own.
TEST_F(SettingsTest, EveryEncodingOptionIsSavedAndReadBackUnderItsKey)
{
    for (size_t i = 0; i < LABEL_OPTION_COUNT; ++i) {
        const CLabelOption& option = LABEL_OPTIONS[i];
        const std::string key = option.m_pszStoredKey;
        // "auto" comes after "utf-8", so the default must overwrite a label already stored and
        // cannot pass by being left out.
        for (const std::string label : {"utf-8", "auto", "euc-jp"}) {
            COptions saved;
            saved.*option.m_pstrValue = label;
            ASSERT_TRUE(SaveOptions(saved));
            const std::string text = ReadFileBytes(File());
            EXPECT_NE(text.find("\n" + key + "=" + label + "\n"), std::string::npos) << text;
            COptions loaded = LoadOptions();
            EXPECT_EQ(loaded.*option.m_pstrValue, label) << key;
            loaded.*option.m_pstrValue = COptions().*option.m_pstrValue;
            ExpectDefaults(loaded);
        }
        // The file held "euc-jp" until now, so "auto" can only come from the unknown label being
        // passed over.
        Store("[Settings]\n" + key + "=no-such-encoding\n");
        EXPECT_EQ(LoadOptions().*option.m_pstrValue, "auto") << key;
    }
}
