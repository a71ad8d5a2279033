// HTTP messages out of WARC records, the JSON of page records, and the
// record loop: which records become pages and how faults are counted.

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "batch/CrawlConversion.h"
#include "batch/HttpMessage.h"
#include "batch/PageRecords.h"
#include "common/DeflateBytes.h"

namespace {

// Builds HTTP messages and WARC records in memory and checks how they are decoded, sorted and
// written out as JSON lines. The small builders nest: a coded body goes into a response, and a
// response goes into a record, whose length field is computed from it. The tests go from the inner
// steps to the whole: message parsing with its codings and refusals, string escaping, the language
// of a page, and then ConvertWarc over a complete file. The record loop reads and writes through
// in-memory files, and its tallies and fault reports are checked along with the output.
std::string Brotli(const std::string& data)
{
    size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 16;
    std::string out(size, '\0');
    EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_TEXT, data.size(),
                                      reinterpret_cast<const uint8_t*>(data.data()), &size,
                                      reinterpret_cast<uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

// Each line in head must bring its own CR LF; the blank line that ends the header is added here.
// An empty head therefore still gives a complete message.
std::string Response(const std::string& head, const std::string& body)
{
    return "HTTP/1.1 200 OK\r\n" + head + "\r\n" + body;
}

// Content-Length counts the block alone, so the block "text" gives 4. The two line ends after it
// close the record and are not part of that length.
std::string WarcRecord(const std::string& type, const std::string& fields, const std::string& block)
{
    return "WARC/1.0\r\nWARC-Type: " + type + "\r\n" + fields + "Content-Length: " + std::to_string(block.size()) +
           "\r\n\r\n" + block + "\r\n\r\n";
}

}  // namespace

TEST(HttpMessage, HeadersAndEveryCoding)
{
    const std::string page = "<html><p>caf\xC3\xA9 " + std::string(2000, 'x') + "</html>";
    std::string chunked;
    // The page has 2022 bytes, so it goes out in chunks of 700, 700 and 622 bytes, with the sizes
    // written as 2BC, 2BC and 26E. The extension after each size and the trailer after the last
    // chunk must not reach the body.
    for (size_t at = 0; at < page.size(); at += 700) {
        const std::string piece = page.substr(at, 700);
        char size[16];
        std::snprintf(size, sizeof size, "%zX", piece.size());
        chunked += std::string(size) + ";ext=1\r\n" + piece + "\r\n";
    }
    chunked += "0\r\nTrailer: x\r\n\r\n";
    // In zlib's window setting, adding 16 asks for a gzip wrapper, the plain value gives the zlib
    // wrapper, and a negative value gives raw deflate. The two "deflate" rows use the latter two,
    // and both must decode under the same header.
    const std::string gzipped = Deflate(page, 16 + MAX_WBITS);
    struct SRow {
        const char* m_pszName;
        std::string m_strBlock;
    } rows[] = {
        {"identity", Response("content-type: text/html\r\n", page)},
        {"chunked", Response("Transfer-Encoding: chunked\r\n", chunked)},
        {"gzip", Response("Content-Encoding: gzip\r\n", gzipped)},
        {"x-gzip", Response("CONTENT-ENCODING: x-gzip\r\n", gzipped)},
        {"deflate (zlib)", Response("Content-Encoding: deflate\r\n", Deflate(page, MAX_WBITS))},
        {"deflate (raw)", Response("Content-Encoding: deflate\r\n", Deflate(page, -MAX_WBITS))},
        {"br", Response("Content-Encoding: br\r\n", Brotli(page))},
        {"gzip then chunked", Response("Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n",
                                       "10\r\n" + gzipped.substr(0, 16) + "\r\n" +
                                           [&] {
                                               // The first chunk is 10 in hex, or 16 bytes, and
                                               // this is the size of the rest. The cut falls inside
                                               // the gzip stream, so the chunks must be joined
                                               // before unpacking. The digits are lower case here
                                               // and upper case in the plain chunked row, so both
                                               // forms are read.
                                               char size[16];
                                               std::snprintf(size, sizeof size, "%zx", gzipped.size() - 16);
                                               return std::string(size);
                                           }() +
                                           "\r\n" + gzipped.substr(16) + "\r\n0\r\n\r\n")},
    };
    for (const SRow& row : rows) {
        SHttpResponse response;
        std::string error;
        ASSERT_TRUE(ParseHttpResponse(row.m_strBlock, response, error)) << row.m_pszName << ": " << error;
        EXPECT_EQ(response.m_nStatus, 200) << row.m_pszName;
        EXPECT_EQ(response.Body(), page) << row.m_pszName;
    }
    // Folded lines join their field; names are found in any case.
    SHttpResponse response;
    std::string error;
    // This message also ends its lines with a bare LF, uses HTTP/1.0 and puts the charset in
    // quotes, which CharsetOf must strip.
    ASSERT_TRUE(ParseHttpResponse("HTTP/1.0 203 Fine\nContent-Type: text/html;\n\tcharset=\"EUC-JP\"\n\nbody",
                                  response, error));
    EXPECT_EQ(response.m_nStatus, 203);
    EXPECT_EQ(MediaTypeOf(response.Field("content-type")), "text/html");
    EXPECT_EQ(CharsetOf(response.Field("CONTENT-TYPE")), "EUC-JP");
    EXPECT_EQ(response.Body(), "body");
    // A type without a charset gives an empty string rather than a default.
    EXPECT_EQ(CharsetOf("text/html"), "");
    EXPECT_EQ(CharsetOf("Text/HTML; q=1; Charset=shift_jis"), "shift_jis");
}

TEST(HttpMessage, BrokenMessagesAreRefused)
{
    // No block contains a zero byte, so a plain C string carries each one whole.
    const char* const blocks[] = {
        "GET / HTTP/1.1\r\n\r\n",                                              // a request
        "HTTP/1.1 OK\r\n\r\n",                                                 // no status
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n",                      // header cut short
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nZZ\r\nab\r\n0\r\n\r\n",  // bad chunk size
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nab\r\n",  // chunk cut short
        "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\nnot gzip at all",  // broken gzip
        "HTTP/1.1 200 OK\r\nContent-Encoding: br\r\n\r\n\xFF\xFF\xFF\xFF",   // broken br
        "HTTP/1.1 200 OK\r\nContent-Encoding: compress\r\n\r\nxyz",          // unknown coding
    };
    for (const char* block : blocks) {
        SHttpResponse response;
        std::string error;
        EXPECT_FALSE(ParseHttpResponse(block, response, error)) << block;
        // Refusal alone is not enough: each one must also give a reason.
        EXPECT_FALSE(error.empty()) << block;
    }
}

// A body that its coding makes larger than HTTP_BODY_MAX (a small gzip or
// br stream of zeros) is refused as too large, not held and not called
// broken.
TEST(HttpMessage, BodiesCodedLargerThanTheLimitAreRefused)
{
    // The text is one MiB over the limit, while its coded forms stay small, so only the decoded
    // size can cause the refusal.
    const std::string zeros(HTTP_BODY_MAX + (1u << 20), '\0');
    const std::string codings[][2] = {{"gzip", Deflate(zeros, 16 + MAX_WBITS)}, {"br", Brotli(zeros)}};
    for (const auto& [coding, coded] : codings) {
        SHttpResponse response;
        std::string error;
        EXPECT_FALSE(ParseHttpResponse("HTTP/1.1 200 OK\r\nContent-Encoding: " + coding + "\r\n\r\n" + coded,
                                       response, error))
            << coding;
        // Checking the wording separates "too large" from "broken". A change to the limit or to
        // this message has to be made here too.
        EXPECT_NE(error.find("larger than 256 MiB"), std::string::npos) << coding << ": " << error;
    }
}

TEST(PageRecords, JsonStringsEscapeEveryControlCharacter)
{
    std::string all;
    for (int c = 0; c < 0x20; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(JsonString(all),
              "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f"
              "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d"
              "\\u001e\\u001f\"");
    // The byte 7F is escaped as well, while valid UTF-8 passes through unchanged.
    EXPECT_EQ(JsonString("a\"b\\c\x7F\xE3\x81\x82"), "\"a\\\"b\\\\c\\u007f\xE3\x81\x82\"");
    // Each byte to escape at every place of a long run, as the blocks of
    // sixteen bytes meet it.
    for (const char special : {'\0', '\x1F', '"', '\\', '\x7F', '\n'}) {
        // Forty characters make two full blocks of sixteen and a rest of eight, so the special
        // byte meets every place in a block and in the tail.
        for (size_t at = 0; at < 40; ++at) {
            std::string text(40, 'a');
            text[at] = special;
            const std::string json = JsonString(text);
            const std::string escaped = JsonString(std::string(1, special));
            // Removing the outer quotes from the escaped single character leaves just its escape:
            // for a newline, four characters become the two of \n. The expected text is that
            // escape between the remaining 39 letters.
            EXPECT_EQ(json, "\"" + std::string(at, 'a') + escaped.substr(1, escaped.size() - 2) +
                                std::string(39 - at, 'a') + "\"")
                << int(special) << " at " << at;
        }
    }
    // The stray continuation byte is at index 33, the second place of the third block, after two
    // blocks that need no change. Only that byte is replaced; the space after it stays.
    EXPECT_EQ(JsonString(std::string(33, ' ') + "\x80\x20"), "\"" + std::string(33, ' ') + "\xEF\xBF\xBD \"");
    // Bytes that are not UTF-8 become U+FFFD.
    EXPECT_EQ(JsonString("x\xFFy"), "\"x\xEF\xBF\xBDy\"");
}

TEST(CrawlPage, LangOfTheHtmlElement)
{
    // The doctype before the element, another attribute before lang and upper-case names must not
    // hide the value.
    EXPECT_EQ(HtmlLang("<!DOCTYPE html><HTML dir=ltr LANG=\"ja-JP\"><p lang=en>"), "ja-JP");
    EXPECT_EQ(HtmlLang("<html lang='en'>"), "en");
    EXPECT_EQ(HtmlLang("<html lang=fr>"), "fr");
    // A longer tag name that merely begins with "html" does not count, and the real element after
    // it has no lang.
    EXPECT_EQ(HtmlLang("<htmlx lang=fr><html>"), "");
    EXPECT_EQ(HtmlLang("<p lang=de>"), "");
}

// The record loop over a file of every kind of record: pages from 2xx HTML
// responses and HTML resources, the rest counted by kind, faults reported
// with their offsets.
class CrawlConversion : public testing::TestWithParam<unsigned> {};

TEST_P(CrawlConversion, RecordsChosenSkippedAndFailed)
{
    // In EUC-JP the bytes A4 A2 are one hiragana letter, which the expected JSON shows as the
    // UTF-8 bytes E3 81 82.
    const std::string html = "<html lang=ja><title>T</title><p>\xA4\xA2</html>";
    // The twelve records divide into three pages (a, d and the resource), one failure (the dns
    // response, whose block is not HTTP) and eight skipped. A record added here changes the counts
    // below.
    std::vector<std::string> records = {
        WarcRecord("warcinfo", "", "software: test\r\n"),
        WarcRecord("request", "WARC-Target-URI: http://a/\r\n", "GET / HTTP/1.1\r\n\r\n"),
        WarcRecord("response", "WARC-Target-URI: <http://a/>\r\nWARC-Date: 2026-01-01T00:00:00Z\r\n"
                               "WARC-Record-ID: <urn:uuid:1>\r\n",
                   Response("Content-Type: text/html; charset=EUC-JP\r\n", html)),
        WarcRecord("response", "WARC-Target-URI: http://b/\r\n", "HTTP/1.1 404 Not Found\r\n\r\n<html>gone"),
        WarcRecord("response", "WARC-Target-URI: http://c/\r\n", Response("Content-Type: image/png\r\n", "PNG")),
        WarcRecord("response", "WARC-Target-URI: http://d/\r\n", Response("", "  <!doctype html><p>sniffed")),
        WarcRecord("response", "WARC-Target-URI: http://e/\r\n", Response("", "plain words")),
        WarcRecord("response", "WARC-Target-URI: dns:e\r\n", "20260101 e. 60 IN A 1.2.3.4\r\n"),
        WarcRecord("resource", "WARC-Target-URI: file:///x.html\r\nContent-Type: application/xhtml+xml\r\n",
                   "<html><p>resource page</html>"),
        WarcRecord("metadata", "", "outlinks: x\r\n"),
        WarcRecord("revisit", "", ""),
        WarcRecord("conversion", "", "text"),
    };
    std::string file;
    size_t dnsOffset = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        // Index 7 is the dns record. Its start in the file is the offset the fault must name, so
        // this number has to follow any change in the order above.
        if (i == 7)
            dnsOffset = file.size();
        file += records[i];
    }
    const int in = memfd_create("crawl-in", MFD_CLOEXEC);
    ASSERT_EQ(write(in, file.data(), file.size()), ssize_t(file.size()));
    // Writing left the position at the end, and ConvertWarc reads from the current position.
    lseek(in, 0, SEEK_SET);
    const int out = memfd_create("crawl-out", MFD_CLOEXEC);
    CTextFile output;
    // The output gets a duplicate descriptor, so closing it leaves out open for reading the result
    // back.
    ASSERT_EQ(output.Attach(dup(out), TF_WRITE, "out"), 1);
    std::vector<std::string> faults;
    SCrawlTarget target;
    target.m_pOutput = &output;
    target.m_nFormat = FORMAT_JSONL;
    // The list has no lock, so reports must not arrive from two threads at once, even when the
    // test runs with several workers.
    target.m_report = [&](const std::string& name, uint64_t offset, const std::string& what) {
        faults.push_back(name + "@" + std::to_string(offset) + ": " + what);
    };
    CPageConverter converter;
    converter.SetOptions(COptions());
    SCrawlTally tally;
    // A record that cannot be parsed is counted and reported, but does not make the whole call
    // fail.
    EXPECT_TRUE(ConvertWarc(converter, in, std::string(), "crawl.warc", target, tally, GetParam()));
    output.Close();
    std::string written(size_t(lseek(out, 0, SEEK_END)), '\0');
    ASSERT_EQ(pread(out, written.data(), written.size(), 0), ssize_t(written.size()));
    close(in);
    close(out);

    EXPECT_EQ(tally.m_nRead, records.size());
    EXPECT_EQ(tally.m_nConverted, 3u);
    EXPECT_EQ(tally.m_nFailed, 1u);
    EXPECT_EQ(tally.m_aSkipped[SKIP_WARCINFO], 1u);
    EXPECT_EQ(tally.m_aSkipped[SKIP_REQUEST], 1u);
    EXPECT_EQ(tally.m_aSkipped[SKIP_STATUS], 1u);
    // The two are the PNG and the response without a type whose body does not look like HTML.
    EXPECT_EQ(tally.m_aSkipped[SKIP_TYPE], 2u);
    EXPECT_EQ(tally.m_aSkipped[SKIP_METADATA], 1u);
    EXPECT_EQ(tally.m_aSkipped[SKIP_REVISIT], 1u);
    EXPECT_EQ(tally.m_aSkipped[SKIP_OTHER], 1u);
    EXPECT_EQ(tally.m_aSteps[DETECT_STEP_TRANSPORT], 1u);
    ASSERT_EQ(faults.size(), 1u);
    // The text up to the first colon is the file name and offset; the wording of the fault after
    // it is left open.
    EXPECT_EQ(faults[0].substr(0, faults[0].find(':')), "crawl.warc@" + std::to_string(dnsOffset));
    EXPECT_EQ(written.substr(0, written.find('\n') + 1),
              "{\"url\":\"http://a/\",\"warc_date\":\"2026-01-01T00:00:00Z\",\"warc_record_id\":\"<urn:uuid:1>\","
              "\"title\":\"T\",\"lang\":\"ja\",\"encoding\":\"EUC-JP\",\"encoding_step\":\"http\",\"replaced\":0,"
              "\"layout\":\"classic\",\"text\":\"\\n\xE3\x81\x82\\n\"}\n");
    EXPECT_NE(written.find("\"url\":\"http://d/\""), std::string::npos);
    EXPECT_NE(written.find("\"url\":\"file:///x.html\""), std::string::npos);
}

// One thread, or workers converting while the next records are read: the
// same counts and the same bytes in the same order.
INSTANTIATE_TEST_SUITE_P(Threads, CrawlConversion, testing::Values(1u, 2u, 5u));

// A file of many faults names the first FAULT_REPORTS_MAX of them one by
// one and counts the rest in one message at its end; every one is counted
// as failed, and the pages between them are converted.
TEST(CrawlConversion, ManyFaultsAreNamedUpToALimitThenCounted)
{
    std::string file;
    for (int i = 0; i < 150; ++i) {
        file += WarcRecord("response", "WARC-Target-URI: http://p/" + std::to_string(i) + "\r\n",
                           Response("Content-Type: text/html\r\n", "<p>page"));
        // This line belongs to no record. Each one must count as a single fault, and reading must
        // pick up again at the next record.
        file += "junk between records\r\n";
    }
    const int in = memfd_create("faults-in", MFD_CLOEXEC);
    ASSERT_EQ(write(in, file.data(), file.size()), ssize_t(file.size()));
    lseek(in, 0, SEEK_SET);
    const int out = memfd_create("faults-out", MFD_CLOEXEC);
    CTextFile output;
    ASSERT_EQ(output.Attach(dup(out), TF_WRITE, "out"), 1);
    unsigned named = 0;
    std::vector<uint64_t> more;
    SCrawlTarget target;
    target.m_pOutput = &output;
    target.m_nFormat = FORMAT_JSONL;
    target.m_report = [&](const std::string&, uint64_t, const std::string&) { ++named; };
    target.m_reportMore = [&](const std::string&, uint64_t count) { more.push_back(count); };
    CPageConverter converter;
    converter.SetOptions(COptions());
    SCrawlTally tally;
    EXPECT_TRUE(ConvertWarc(converter, in, std::string(), "faults.warc", target, tally));
    output.Close();
    close(in);
    close(out);
    EXPECT_EQ(tally.m_nConverted, 150u);
    EXPECT_EQ(tally.m_nFailed, 150u);
    EXPECT_EQ(named, FAULT_REPORTS_MAX);
    // The braces make a list of one element, so this expects a single closing message holding the
    // number of unnamed faults. It needs FAULT_REPORTS_MAX to be below 150.
    EXPECT_EQ(more, std::vector<uint64_t>{150 - FAULT_REPORTS_MAX});
}
