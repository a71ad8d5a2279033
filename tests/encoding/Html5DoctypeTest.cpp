// The HTML5 doctype at the start of a page, as a table of whole page starts:
// what may stand before it, its exact forms, the window it must lie in, and
// byte-order marks; UTF-16 pages are looked at after decoding.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>

#include "common/TestBytes.h"
#include "encoding/EncodingDetect.h"
#include "encoding/Html5Doctype.h"

using namespace std::string_view_literals;

namespace {

std::string Bytes(std::string_view bytes)
{
    return std::string(bytes);
}

bool Begins(const std::string& text)
{
    return BeginsWithHtml5Doctype(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

struct SDoctypeRow {
    std::string m_text;
    bool m_bHtml5;
};

// The doctype followed by a body, so that the window never ends at its '>'
// by chance.
std::string Page(const std::string& head)
{
    return head + "\n<p>text</p>";
}

}  // namespace

TEST(Html5Doctype, FormsOfTheDoctype)
{
    const SDoctypeRow rows[] = {
        {Page("<!DOCTYPE html>"), true},
        {Page("<!doctype HTML >"), true},
        {Page("<!DoCtYpE\t\n\f\r hTmL\n>"), true},
        {Page("<!DOCTYPE html SYSTEM \"about:legacy-compat\">"), true},
        {Page("<!DOCTYPE html system 'about:legacy-compat'>"), true},
        {Page("<!doctype html\nSyStEm\t\"about:legacy-compat\"  >"), true},
        // The legacy string in exact case, after whitespace, one kind of quote.
        {Page("<!DOCTYPE html SYSTEM \"About:Legacy-Compat\">"), false},
        {Page("<!DOCTYPE html SYSTEM\"about:legacy-compat\">"), false},
        {Page("<!DOCTYPE html SYSTEM \"about:legacy-compat'>"), false},
        {Page("<!DOCTYPE html SYSTEM about:legacy-compat>"), false},
        {Page("<!DOCTYPE html SYSTEM>"), false},
        {Page("<!DOCTYPE html SYSTEM \"about:legacy-compat\"x>"), false},
        // Whitespace between the doctype and "html" is needed, nothing may follow the name.
        {Page("<!DOCTYPEhtml>"), false},
        {Page("<!DOCTYPE htmlx>"), false},
        {Page("<!DOCTYPE html x>"), false},
        {Page("<!DOCTYPE>"), false},
        {Page("<! DOCTYPE html>"), false},
        {Page("<!DOCTYPE html"), false},
        // HTML 4 and XHTML 1: a public identifier after "html".
        {Page("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">"),
         false},
        {Page("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
              "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"),
         false},
        {Page("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">"), false},
        // No doctype.
        {Page("<html><head><title>x</title>"), false},
        {"", false},
        {"<", false},
    };
    for (const SDoctypeRow& row : rows)
        EXPECT_EQ(Begins(row.m_text), row.m_bHtml5) << Escape(row.m_text);
}

TEST(Html5Doctype, WhatMayStandBeforeIt)
{
    const SDoctypeRow rows[] = {
        {Page(" \t\r\n\f<!DOCTYPE html>"), true},
        {Page("<!-- a comment --><!DOCTYPE html>"), true},
        {Page("<!-- <!DOCTYPE html> -->\n"), false},  // inside the comment only
        {Page("<!-->\n<!DOCTYPE html>"), true},       // complete empty comments
        {Page("<!--->\n<!DOCTYPE html>"), true},
        {Page("<!---->\n<!DOCTYPE html>"), true},
        {Page("<!-- a -- b > c -->\n<!DOCTYPE html>"), true},
        {Page("<!-- never closed\n<!DOCTYPE html>"), false},
        {Page("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html>"), true},
        {Page("<?php echo 1 ?>\n<!-- x -->\n<?a?><!-- y -->  <!DOCTYPE html>"), true},
        {Page("<? never closed <!DOCTYPE html"), false},
        {Page("<?x\"a>\"?><!DOCTYPE html>"), false},  // a '>' in quotes still ends it
        // Anything else before it keeps the classic layout.
        {Page("x<!DOCTYPE html>"), false},
        {Page("<html><!DOCTYPE html>"), false},
        {Page("\v<!DOCTYPE html>"), false},       // not ASCII whitespace
        {Page("\xC2\xA0<!DOCTYPE html>"), false},  // no-break space
        {Page("<!DOCTYPE html><!DOCTYPE html>"), true},
        {Page("<!-x-><!DOCTYPE html>"), false},
    };
    for (const SDoctypeRow& row : rows)
        EXPECT_EQ(Begins(row.m_text), row.m_bHtml5) << Escape(row.m_text);
}

TEST(Html5Doctype, ByteOrderMarksAndTheWindow)
{
    const std::string doctype = "<!DOCTYPE html>";
    const std::string comment = "<!--" + std::string(DOCTYPE_WINDOW - doctype.size() - 7, 'c') + "-->";
    ASSERT_EQ(comment.size() + doctype.size(), DOCTYPE_WINDOW);
    const std::string legacy = "<!DOCTYPE html SYSTEM 'about:legacy-compat'>";
    const SDoctypeRow rows[] = {
        // One mark at the very start is no part of the page; a second one is text.
        {Page("\xEF\xBB\xBF" + doctype), true},
        {Page("\xEF\xBB\xBF\xEF\xBB\xBF" + doctype), false},
        {Page(" \xEF\xBB\xBF" + doctype), false},
        {Page("\xEF\xBB" + doctype), false},
        // Everything up to the '>' within 1024 bytes, counted behind the mark.
        {comment + doctype + "<p>", true},
        {"\xEF\xBB\xBF" + comment + doctype + "<p>", true},
        {" " + comment + doctype + "<p>", false},
        {comment + doctype.substr(0, doctype.size() - 1) + " >", false},
        {std::string(DOCTYPE_WINDOW - doctype.size(), ' ') + doctype, true},
        {std::string(DOCTYPE_WINDOW - doctype.size() + 1, ' ') + doctype, false},
        {std::string(DOCTYPE_WINDOW - legacy.size(), '\n') + legacy, true},
        {std::string(DOCTYPE_WINDOW - legacy.size() + 1, '\n') + legacy, false},
        // A comment that runs past the window keeps the classic layout.
        {"<!--" + std::string(DOCTYPE_WINDOW, 'c') + "-->" + doctype, false},
        {"<?" + std::string(DOCTYPE_WINDOW, 'c') + ">" + doctype, false},
    };
    for (const SDoctypeRow& row : rows)
        EXPECT_EQ(Begins(row.m_text), row.m_bHtml5) << Escape(row.m_text);
    // The window ends at the given length too: nothing behind it is read.
    const std::string page = Page(doctype);
    for (size_t length = 0; length < doctype.size(); ++length)
        EXPECT_FALSE(BeginsWithHtml5Doctype(reinterpret_cast<const unsigned char*>(page.data()), length)) << length;
    EXPECT_TRUE(BeginsWithHtml5Doctype(reinterpret_cast<const unsigned char*>(page.data()), doctype.size()));
}

// A UTF-16 page is looked at in its decoded text: the mark that detection
// removes, and a second one that decodes to U+FEFF, are passed over.
TEST(Html5Doctype, Utf16PagesAfterDecoding)
{
    const SDoctypeRow rows[] = {
        {Bytes("\xFF\xFE<\0!\0D\0O\0C\0T\0Y\0P\0E\0 \0h\0t\0m\0l\0>\0<\0p\0>\0"sv), true},
        {Bytes("\xFE\xFF\0<\0!\0d\0o\0c\0t\0y\0p\0e\0 \0h\0t\0m\0l\0>\0<\0p\0>"sv), true},
        {Bytes("\xFF\xFE\xFF\xFE<\0!\0D\0O\0C\0T\0Y\0P\0E\0 \0h\0t\0m\0l\0>\0"sv), true},
        {Bytes("\xFF\xFE<\0h\0t\0m\0l\0>\0"sv), false},
    };
    for (const SDoctypeRow& row : rows) {
        SPreparedInput prepared;
        PrepareInput(reinterpret_cast<const unsigned char*>(row.m_text.data()), row.m_text.size(), nullptr, prepared);
        ASSERT_TRUE(prepared.m_bUnicode && prepared.m_bReplaced) << Escape(row.m_text);
        EXPECT_EQ(Begins(prepared.m_strText), row.m_bHtml5) << Escape(row.m_text);
        // Undecoded, the same bytes hold no doctype.
        EXPECT_FALSE(Begins(row.m_text.substr(2))) << Escape(row.m_text);
    }
}
