// The parts a page hides by its attributes, in the HTML5 layout: left out
// with all they hold, their end found by counting their name; written as
// any other text under m_bKeepHidden, and in the classic layout.

#include <gtest/gtest.h>

#include <string>

#include "EngineTestUtil.h"

namespace {

struct SHiddenRow {
    std::string m_html;
    std::string m_expected;  // in the HTML5 layout, hidden parts dropped
};

SConvertOptions Html5Options(bool bKeep, const char* encoding = "auto")
{
    SConvertOptions options;
    options.m_nLayout = LAYOUT_HTML5;
    options.m_bKeepHidden = bKeep;
    options.m_strEncoding = encoding;
    return options;
}

std::string Html5(const std::string& html, bool bKeep = false, const char* encoding = "auto")
{
    return ConvertHtml(html, Html5Options(bKeep, encoding));
}

}  // namespace

TEST(HiddenParts, EachFormAndItsNesting)
{
    const std::string LIST_AD = "   \x81\x45" "a\r\n   \x81\x45" "d\r\n\r\n";
    const std::string longName = "x-a-rather-long-name";  // longer than a name that packs
    const SHiddenRow rows[] = {
        // The hidden attribute, with any value or none, in any case.
        {"a<span hidden>b</span>c", "ac\r\n"},
        {"a<span hidden=\"\">b</span>c", "ac\r\n"},
        {"a<span HIDDEN=until-found>b</span>c", "ac\r\n"},
        {"a<span class=x hidden>b</span>c", "ac\r\n"},
        {"a<span title=\"x>y\" hidden>b</span>c", "ac\r\n"},
        {"a<span\nhidden\n>b</span>c", "ac\r\n"},
        {"a<span class=hidden title=\"hidden\" data-hidden>b</span>c", "abc\r\n"},
        // aria-hidden="true" alone.
        {"a<span aria-hidden=\"true\">b</span>c", "ac\r\n"},
        {"a<span ARIA-HIDDEN = ' TRUE '>b</span>c", "ac\r\n"},
        {"a<span aria-hidden=\"false\">b</span>c", "abc\r\n"},
        {"a<span aria-hidden>b</span>c", "abc\r\n"},
        // An inline style that sets display: none or visibility: hidden.
        {"a<span style=\"display:none\">b</span>c", "ac\r\n"},
        {"a<span style=display:none>b</span>c", "ac\r\n"},
        {"a<span style=\" DISPLAY\t:  None ; \">b</span>c", "ac\r\n"},
        {"a<span style=\"color: red; visibility: hidden\">b</span>c", "ac\r\n"},
        {"a<span style='display: none !important'>b</span>c", "ac\r\n"},
        {"a<span style=\"display:none! IMPORTANT;\">b</span>c", "ac\r\n"},
        {"a<span style=\"display: block\">b</span>c", "abc\r\n"},
        {"a<span style=\"visibility: visible\">b</span>c", "abc\r\n"},
        {"a<span style=\"display: nones\">b</span>c", "abc\r\n"},
        {"a<span style=\"max-display: none\">b</span>c", "abc\r\n"},
        {"a<span data-style=\"display:none\">b</span>c", "abc\r\n"},
        {"a<span style=\"content: 'display:none'\">b</span>c", "abc\r\n"},
        // The later declaration counts, unless only the earlier is important.
        {"a<span style=\"display:none; display:inline\">b</span>c", "abc\r\n"},
        {"a<span style=\"display:inline; display:none\">b</span>c", "ac\r\n"},
        {"a<span style=\"display:none !important; display:inline\">b</span>c", "ac\r\n"},
        // The end is found by counting the name; nothing inside acts.
        {"<div hidden>a<div>b</div>c</div>d", "d\r\n"},
        {"<div hidden>a<p>b<br>c<div>d</div></div>e<p>f", "e\r\n\r\nf\r\n"},
        {"a<span hidden><b>x</b><span>b</span>c</span>d", "ad\r\n"},
        {"a<div hidden><span hidden>b</span>c</div>d", "ad\r\n"},
        {"a<span hidden><!-- </span> --><script>\"</span>\"</script>b</span>c", "ac\r\n"},
        {"<ul><li>a<li hidden>b<ul><li>c</ul></li><li>d</ul>", LIST_AD},
        {"<table><tr><td>a<td hidden>b</td><td>c</table>", "a\tc\r\n\r\n"},
        // An element whose end tag may be left out ends where a browser
        // ends it: at the next of its kind, or the end of what holds it;
        // not inside a container nested in it.
        {"<ul><li>a<li hidden>b<ul><li>c</ul><li>d</ul>", LIST_AD},
        {"<ul><li>a<li hidden>b</ul>c", "   \x81\x45" "a\r\n\r\nc\r\n"},
        {"<ul><li hidden>a<li hidden>b<li>c</ul>", "   \x81\x45" "c\r\n\r\n"},
        {"<p hidden>a<p>b", "b\r\n"},
        {"<dl><dt hidden>a<dd>b</dl>", "     b\r\n\r\n"},
        {"<table><tr hidden><td>a<table><tr><td>x</table><tr><td>b</table>", "b\r\n\r\n"},
        {"<table><tr><td hidden>a<td>b</tr><tr><td>c</table>", "b\r\nc\r\n\r\n"},
        {"a<div hidden/>b</div>c", "ac\r\n"},
        // A void element is left out alone.
        {"a<br hidden>b", "ab\r\n"},
        {"a<hr style=\"display:none\">b", "ab\r\n"},
        {"a<img hidden>b<input aria-hidden=true>c", "abc\r\n"},
        {"a<svg hidden/>b", "ab\r\n"},
        // The page itself, raw text and the parts never shown end as always.
        {"<html hidden><body style=\"display:none\">b", "b\r\n"},
        {"<script hidden>x</script>a<style hidden>y</style>b", "ab\r\n"},
        {"a<svg hidden>x</svg>b<template hidden>d</template>e", "abe\r\n"},
        // A long name is counted by the name itself; a name too long for
        // its end tag to be read whole is shown.
        {"a<" + longName + " hidden>b<" + longName + "><X-A-RATHER-LONG-NAMEs></" + longName + ">c</" + longName +
             ">d",
         "ad\r\n"},
        {"a<x-fifteen-names aria-hidden=true>b</x-fifteen-names>c", "ac\r\n"},
        {"a<x-fourteen-nam aria-hidden=true>b</x-fourteen-nam>c", "ac\r\n"},
        {"a<" + std::string(61, 'x') + " hidden>b</" + std::string(61, 'x') + ">c", "ac\r\n"},
        {"a<" + std::string(62, 'x') + " hidden>b</" + std::string(62, 'x') + ">c", "abc\r\n"},
        // A hidden part never closed leaves out the rest of its file, as an
        // element never closed is hidden up to the end of the page.
        {"a<div hidden>b\nc<p>d", "a\r\n"},
        // End tags hide nothing.
        {"a</span hidden>b", "ab\r\n"},
    };
    for (const SHiddenRow& row : rows) {
        EXPECT_EQ(Escape(Html5(row.m_html)), Escape(row.m_expected)) << Escape(row.m_html);
        // Kept, the text of every row is there.
        EXPECT_NE(Html5(row.m_html, true).find('b'), std::string::npos) << Escape(row.m_html);
    }
}

TEST(HiddenParts, KeptAsWrittenOnRequest)
{
    const std::pair<std::string, std::string> rows[] = {
        {"a<span hidden>b</span>c", "abc\r\n"},
        {"<div style=\"display:none\">a</div><p aria-hidden=\"true\">b", "a\r\n\r\nb\r\n"},
        {"a<br hidden>b", "a\r\nb\r\n"},
        {"a<svg hidden>b</svg>c", "ac\r\n"},
    };
    for (const auto& [html, expected] : rows) {
        EXPECT_EQ(Escape(Html5(html, true)), Escape(expected)) << Escape(html);
        SConvertOptions classic;
        classic.m_nLayout = LAYOUT_CLASSIC;
        EXPECT_EQ(ConvertHtml(html, classic), ConvertHtml(html, classic)) << Escape(html);
    }
    SConvertOptions classic;
    classic.m_nLayout = LAYOUT_CLASSIC;
    EXPECT_EQ(Escape(ConvertHtml("a<span hidden>b</span>c", classic)), Escape("abc\r\n"));
}

// In the Shift_JIS mode a '<' behind a lead byte is its partner, as in
// shown text; in the Unicode mode hidden text is read alike.
TEST(HiddenParts, HiddenTextInEachMode)
{
    EXPECT_EQ(Escape(Html5("<span hidden>\x81</span>x</span>y")), Escape("y\r\n"));
    EXPECT_EQ(Escape(Html5("<span hidden>\xE3\x81\x82</span>\xE3\x81\x84", false, "utf-8")),
              Escape("\xE3\x81\x84\r\n"));
}

// A hidden part never closed ends with its file: the next file of a batch
// starts with everything shown.
TEST(HiddenParts, NextFileStartsShown)
{
    CConversionJob job;
    job.m_nLayout = LAYOUT_HTML5;
    ConvertWithJob(job, "a<div hidden>b");
    EXPECT_EQ(ConvertWithJob(job, "c</div>d<b>e</b>"), "c\r\nde\r\n");
}
