// The pure parts of the dialog: fitting the stored position onto the
// screen, reading and stepping the page width, dialog units.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "ui/DialogUnits.h"
#include "ui/MainDialog.h"
#include "ui/WindowPlacement.h"

namespace {

struct PlacementRow {
    const char* stored;
    int width, height;        // the window
    CScreenArea area;         // the screen
    bool bRestored;
    int left, top;            // expected when restored
};

const PlacementRow PLACEMENT_ROWS[] = {
    // stored text, size, screen area, restored, left, top
    {"100,200", 300, 200, {0, 0, 1920, 1080}, true, 100, 200},
    {"0,0", 300, 200, {0, 0, 1920, 1080}, true, 0, 0},
    {"-50,-20", 300, 200, {0, 0, 1920, 1080}, true, 0, 0},
    {"1800,100", 300, 200, {0, 0, 1920, 1080}, true, 1620, 100},     // right edge onto the screen's
    {"100,1000", 300, 200, {0, 0, 1920, 1080}, true, 100, 880},      // bottom edge likewise
    {"5000,5000", 300, 200, {0, 0, 1920, 1080}, true, 1620, 880},
    {"100,100", 2000, 1200, {0, 0, 1920, 1080}, true, 0, 0},         // wider than the screen: 0
    {"-50,100", 2000, 200, {0, 0, 1920, 1080}, true, 0, 100},
    {"1620,880", 300, 200, {0, 0, 1920, 1080}, true, 1620, 880},     // exactly fitting stays
    {"100, 200", 300, 200, {0, 0, 1920, 1080}, true, 100, 200},      // blank after the comma
    {"  100,200", 300, 200, {0, 0, 1920, 1080}, true, 100, 200},     // blanks before a number
    {"100,200xyz", 300, 200, {0, 0, 1920, 1080}, true, 100, 200},    // the rest is ignored
    {"+100,-0", 300, 200, {0, 0, 1920, 1080}, true, 100, 0},
    {"100 ,200", 300, 200, {0, 0, 1920, 1080}, false, 0, 0},         // blank before the comma
    {"100", 300, 200, {0, 0, 1920, 1080}, false, 0, 0},
    {"100,", 300, 200, {0, 0, 1920, 1080}, false, 0, 0},
    {"x100,200", 300, 200, {0, 0, 1920, 1080}, false, 0, 0},
    {"", 300, 200, {0, 0, 1920, 1080}, false, 0, 0},
    {"100;200", 300, 200, {0, 0, 1920, 1080}, false, 0, 0},
    {"-,5", 300, 200, {0, 0, 1920, 1080}, false, 0, 0},
    // Numbers at and beyond the int range do not overflow.
    {"2147483647,2147483647", 300, 200, {0, 0, 1920, 1080}, true, 1620, 880},
    {"99999999999,-99999999999", 300, 200, {0, 0, 1920, 1080}, true, 1620, 0},
    // An area that does not start at 0,0 (a panel at the top or left).
    {"0,0", 300, 200, {64, 32, 1856, 1048}, true, 64, 32},
    {"1800,1000", 300, 200, {64, 32, 1856, 1048}, true, 1620, 880},
    {"100,100", 2000, 1200, {64, 32, 1856, 1048}, true, 64, 32},
};

TEST(PlacementTest, RestoreWindowPosTable)
{
    for (const PlacementRow& row : PLACEMENT_ROWS) {
        int left = -12345;
        int top = -12345;
        bool bRestored = RestoreWindowPos(row.stored, row.width, row.height, row.area, left, top);
        SCOPED_TRACE(std::string("stored \"") + row.stored + "\", window " + std::to_string(row.width) + "x"
                     + std::to_string(row.height));
        EXPECT_EQ(bRestored, row.bRestored);
        if (row.bRestored) {
            EXPECT_EQ(left, row.left);
            EXPECT_EQ(top, row.top);
        } else {
            EXPECT_EQ(left, -12345);  // untouched
            EXPECT_EQ(top, -12345);
        }
    }
}

struct PageWidthRow {
    const char* text;
    bool bOk;
    unsigned value;
};

const PageWidthRow PAGE_WIDTH_ROWS[] = {
    {"78", true, 78},
    {"0", true, 0},
    {" 12 ", true, 12},
    {"\t7\t", true, 7},
    {"0078", true, 78},
    {"250", true, 250},
    {"10000", true, 10000},
    {"010000", true, 10000},
    {"10001", false, 0},
    {"4294967295", false, 0},
    {"4294967296", false, 0},
    {"99999999999999999999", false, 0},
    {"", false, 0},
    {"   ", false, 0},
    {"1 2", false, 0},
    {"-1", false, 0},
    {"+1", false, 0},
    {"12a", false, 0},
    {"\xef\xbc\x91\xef\xbc\x92", false, 0},  // full-width digits
};

TEST(PlacementTest, ParsePageWidthTable)
{
    for (const PageWidthRow& row : PAGE_WIDTH_ROWS) {
        unsigned value = 4242;
        bool bOk = ParsePageWidth(row.text, value);
        SCOPED_TRACE(std::string("text \"") + row.text + "\"");
        EXPECT_EQ(bOk, row.bOk);
        EXPECT_EQ(value, row.bOk ? row.value : 4242u);
    }
}

TEST(PlacementTest, UpRaisesDownLowersWithinZeroToHundred)
{
    struct Row {
        unsigned value;
        bool bUp;
        unsigned expected;
    } rows[] = {
        {78, true, 79}, {78, false, 77}, {0, false, 0},     {0, true, 1},       {99, true, 100},
        {100, true, 100}, {100, false, 99}, {150, true, 150}, {150, false, 100},
    };
    for (const Row& row : rows)
        EXPECT_EQ(StepPageWidth(row.value, row.bUp), row.expected)
            << row.value << (row.bUp ? " up" : " down");
}

TEST(PlacementTest, DialogUnitsScaleByTheFontsBaseUnits)
{
    CDialogUnits units(6, 13);
    EXPECT_EQ(units.X(4), 6);
    EXPECT_EQ(units.Y(8), 13);
    EXPECT_EQ(units.X(225), 338);  // 337.5 rounds up
    EXPECT_EQ(units.Y(120), 195);
    EXPECT_EQ(units.Rect(168, 2, 50, 14), QRect(252, 3, 75, 23));
    EXPECT_EQ(units.Size(217, 55), QSize(326, 89));
}

}  // namespace
