// Cases that a table row does not show: a job reused for several files and
// page widths in the millions and billions.

#include <gtest/gtest.h>

#include <string>

#include "EngineTestUtil.h"

TEST(JobFixture, ResetClearsStateBetweenFiles)
{
    CConversionJob job;
    // Leaves a list, preformatting, centring and a comment open; the text
    // before the comment is still written, centred and indented.
    EXPECT_EQ(ConvertWithJob(job, "<ul><li>a<pre><center>b<!-- c"),
              "   \x81\x45" "a\r\n" + std::string(33 + 5, ' ') + "b\r\n");
    EXPECT_EQ(ConvertWithJob(job, " x  y"), "x y\r\n");
    EXPECT_EQ(job.m_lists.GetDepth(), 0);
}

TEST(JobFixture, DoubleByteStateCarriesAcrossPieces)
{
    CConversionJob job;
    job.m_nPageWidth = 78;
    ConvertWithJob(job, "\x82\xa0");
    EXPECT_TRUE(job.m_bLastDoubleByte);
    ConvertWithJob(job, "a");
    EXPECT_FALSE(job.m_bLastDoubleByte);
}

TEST(JobFixture, RuleOfFiveMillionColumns)
{
    SConvertOptions options;
    options.m_nPageWidth = 5000000;
    std::string first, last;
    EXPECT_EQ(ConvertCounting("a<hr>b", options, &first, &last), 3u + 5000000u + 2u + 3u);
    EXPECT_EQ(first.substr(0, 5), "a\r\n--");
    EXPECT_EQ(last.substr(last.size() - 7), "--\r\nb\r\n");
}

TEST(JobFixture, CentringPadOfFiveMillionColumns)
{
    SConvertOptions options;
    options.m_nPageWidth = 5000000;
    std::string first, last;
    EXPECT_EQ(ConvertCounting("<center>ab</center>", options, &first, &last),
              2499999u + 2u + 2u);
    EXPECT_EQ(first, std::string(64, ' '));
    EXPECT_EQ(last.substr(last.size() - 6), "  ab\r\n");
}

TEST(JobFixture, PageWidthOfTwoBillion)
{
    SConvertOptions options;
    options.m_nPageWidth = 2000000000;
    std::string first, last;
    EXPECT_EQ(ConvertCounting("<center>a<hr></center>", options, &first, &last),
              999999999u + 1u + 2u + 2000000000u + 2u);
    EXPECT_EQ(last.substr(last.size() - 4), "--\r\n");
}

TEST(JobFixture, NoZeroByteReachesTheOutput)
{
    const std::string out = ConvertHtml("a&#0;b&#128;c&#x0;d&#;e&#x;f&#00;g\xff");
    EXPECT_EQ(out.find('\0'), std::string::npos) << Escape(out);
    EXPECT_EQ(out, "a&#0;b&#128;c&#x0;d&#;e&#x;f&#00;g\xff \r\n");
}
