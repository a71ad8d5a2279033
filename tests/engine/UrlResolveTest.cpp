// Resolving references against a base URL: the normal and the abnormal
// examples of the relative-reference rules, on the base
// "http://a/b/c/d;p?q", and the dot segments of a path alone.

#include <gtest/gtest.h>

#include "engine/UrlResolve.h"

namespace {

struct SResolveRow {
    const char* m_pszReference;
    const char* m_pszExpected;
};

constexpr const char* BASE = "http://a/b/c/d;p?q";

constexpr SResolveRow NORMAL[] = {
    {"g:h", "g:h"},
    {"g", "http://a/b/c/g"},
    {"./g", "http://a/b/c/g"},
    {"g/", "http://a/b/c/g/"},
    {"/g", "http://a/g"},
    {"//g", "http://g"},
    {"?y", "http://a/b/c/d;p?y"},
    {"g?y", "http://a/b/c/g?y"},
    {"#s", "http://a/b/c/d;p?q#s"},
    {"g#s", "http://a/b/c/g#s"},
    {"g?y#s", "http://a/b/c/g?y#s"},
    {";x", "http://a/b/c/;x"},
    {"g;x", "http://a/b/c/g;x"},
    {"g;x?y#s", "http://a/b/c/g;x?y#s"},
    {"", "http://a/b/c/d;p?q"},
    {".", "http://a/b/c/"},
    {"./", "http://a/b/c/"},
    {"..", "http://a/b/"},
    {"../", "http://a/b/"},
    {"../g", "http://a/b/g"},
    {"../..", "http://a/"},
    {"../../", "http://a/"},
    {"../../g", "http://a/g"},
};

constexpr SResolveRow ABNORMAL[] = {
    {"../../../g", "http://a/g"},
    {"../../../../g", "http://a/g"},
    {"/./g", "http://a/g"},
    {"/../g", "http://a/g"},
    {"g.", "http://a/b/c/g."},
    {".g", "http://a/b/c/.g"},
    {"g..", "http://a/b/c/g.."},
    {"..g", "http://a/b/c/..g"},
    {"./../g", "http://a/b/g"},
    {"./g/.", "http://a/b/c/g/"},
    {"g/./h", "http://a/b/c/g/h"},
    {"g/../h", "http://a/b/c/h"},
    {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
    {"g;x=1/../y", "http://a/b/c/y"},
    {"g?y/./x", "http://a/b/c/g?y/./x"},
    {"g?y/../x", "http://a/b/c/g?y/../x"},
    {"g#s/./x", "http://a/b/c/g#s/./x"},
    {"g#s/../x", "http://a/b/c/g#s/../x"},
    {"http:g", "http:g"},
};

TEST(UrlResolve, NormalExamples)
{
    for (const SResolveRow& row : NORMAL)
        EXPECT_EQ(ResolveUrl(BASE, row.m_pszReference), row.m_pszExpected) << row.m_pszReference;
}

TEST(UrlResolve, AbnormalExamples)
{
    for (const SResolveRow& row : ABNORMAL)
        EXPECT_EQ(ResolveUrl(BASE, row.m_pszReference), row.m_pszExpected) << row.m_pszReference;
}

// Bases as pages name them: an authority without a path, a path without
// a '/', a base that is itself relative, a scheme that is none (its first
// byte no letter), a fragment and a query that the reference replaces.
TEST(UrlResolve, OtherBases)
{
    const struct {
        const char* m_pszBase;
        const char* m_pszReference;
        const char* m_pszExpected;
    } rows[] = {
        {"http://example.com", "page.html", "http://example.com/page.html"},
        {"http://example.com", "?q=1", "http://example.com?q=1"},
        {"https://example.com/docs/index.html#top", "#intro", "https://example.com/docs/index.html#intro"},
        {"https://example.com/a/b?x=1", "c?y=2", "https://example.com/a/c?y=2"},
        {"https://example.com/a/b", "//cdn.example.net/x", "https://cdn.example.net/x"},
        {"https://example.com/a/", "mailto:someone@example.com", "mailto:someone@example.com"},
        {"/site/", "page.html", "/site/page.html"},
        {"/site/", "../up.html", "/up.html"},
        {"file", "other", "other"},
        {"http://a/b/c", "1x:y", "http://a/b/1x:y"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ResolveUrl(row.m_pszBase, row.m_pszReference), row.m_pszExpected)
            << row.m_pszBase << " + " << row.m_pszReference;
}

TEST(UrlResolve, DotSegments)
{
    EXPECT_EQ(RemoveDotSegments("/a/b/c/./../../g"), "/a/g");
    EXPECT_EQ(RemoveDotSegments("mid/content=5/../6"), "mid/6");
    EXPECT_EQ(RemoveDotSegments("/.."), "/");
    EXPECT_EQ(RemoveDotSegments(""), "");
}

}  // namespace
