// The WARC record reader: records of plain and gzip files, and each fault
// of a file reported at its offset with the records around it still read.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/DeflateBytes.h"
#include "fileio/Sha1.h"
#include "fileio/WarcReader.h"

namespace {

// The length line counts the block's bytes, so a block may hold NULs or line ends. Four bytes, two
// CRLF pairs, follow the block and are not counted in it. The record ID is made from the type, so
// two records of one type share an ID.
std::string Record(const std::string& type, const std::string& block, const std::string& version = "WARC/1.0")
{
    return version + "\r\nWARC-Type: " + type + "\r\nWARC-Record-ID: <urn:uuid:" + type +
           ">\r\nContent-Length: " + std::to_string(block.size()) + "\r\n\r\n" + block + "\r\n\r\n";
}

// Adding 16 to zlib's window bits asks for a gzip header and trailer in place of the zlib ones.
// Each call gives one complete member, so joined results form a file of several members.
std::string Gzip(const std::string& data)
{
    return Deflate(data, 16 + MAX_WBITS);
}

// What a reader gives for a whole file: "R:type@offset" for a record,
// "F@offset" for a fault.
std::vector<std::string> ReadAll(const std::string& bytes, std::vector<std::string>* blocks = nullptr,
                                 uint64_t recordMax = WARC_RECORD_MAX)
{
    const int fd = memfd_create("warc-test", MFD_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    // The write left the descriptor's position at the end, and the reader is given this same
    // descriptor.
    lseek(fd, 0, SEEK_SET);
    std::vector<std::string> seen;
    {
        // The inner scope ends the reader's life before its descriptor is closed below.
        CWarcReader reader(fd, std::string(), recordMax);
        SWarcRecord record;
        uint64_t offset = 0;
        std::string message;
        // The bound turns a reader that never reports the end into a failed comparison instead of
        // a hung test. A file here may give at most 99 records and faults before its end.
        for (int guard = 0; guard < 100; ++guard) {
            const EWarcRead read = reader.Next(record, offset, message);
            if (read == WARC_READ_END)
                break;
            // A fault's place comes from the offset argument, a record's from the record itself.
            // Faults add nothing to blocks, so an index into blocks matches one into the returned
            // list only when no fault came before.
            if (read == WARC_READ_FAULT) {
                EXPECT_FALSE(message.empty());
                seen.push_back("F@" + std::to_string(offset));
            } else {
                seen.push_back("R:" + record.Field("warc-type") + "@" + std::to_string(record.m_nOffset));
                if (blocks)
                    blocks->push_back(record.m_strBlock);
            }
        }
    }
    close(fd);
    return seen;
}

using Seen = std::vector<std::string>;

}  // namespace

TEST(WarcReader, PlainRecordsWithTheirOffsetsAndBlocks)
{
    const std::string a = Record("warcinfo", "format: WARC\r\n");
    // The explicit length keeps the NUL inside the block: 19 bytes of HTTP header, 4 of "<p>x",
    // the NUL and the "y" make 25. Without it the string would stop at the NUL.
    const std::string b = Record("response", std::string("HTTP/1.1 200 OK\r\n\r\n<p>x\0y", 25), "WARC/1.1");
    std::vector<std::string> blocks;
    EXPECT_EQ(ReadAll(a + b, &blocks), (Seen{"R:warcinfo@0", "R:response@" + std::to_string(a.size())}));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1], std::string("HTTP/1.1 200 OK\r\n\r\n<p>x\0y", 25));
}

TEST(WarcReader, GzipMembersGiveTheMemberOffset)
{
    const std::string a = Gzip(Record("warcinfo", "x"));
    const std::string b = Gzip(Record("request", "GET / HTTP/1.1\r\n\r\n"));
    // A block of 300000 equal bytes packs into far fewer, so offsets counted in unpacked bytes
    // would not match the expected ones, which are sums of member sizes.
    const std::string c = Gzip(Record("response", std::string(300000, 'z')));
    std::vector<std::string> blocks;
    EXPECT_EQ(ReadAll(a + b + c, &blocks),
              (Seen{"R:warcinfo@0", "R:request@" + std::to_string(a.size()),
                    "R:response@" + std::to_string(a.size() + b.size())}));
    EXPECT_EQ(blocks.back(), std::string(300000, 'z'));
}

TEST(WarcReader, EachFaultIsReportedAtItsOffsetAndReadingGoesOn)
{
    const std::string a = Record("warcinfo", "x");
    const std::string b = Record("request", "GET / HTTP/1.1\r\n\r\n");
    const std::string c = Record("response", "HTTP/1.1 200 OK\r\n\r\nhello");
    const std::string n = std::to_string(a.size());
    // The header's blank line is followed by the two CRLF pairs that would end an empty block, so
    // only the length is missing.
    const std::string noLength = "WARC/1.0\r\nWARC-Type: request\r\n\r\n\r\n\r\n";
    std::string longer = b;
    // The block is 18 bytes long, and two digits replace two, so the record keeps its size. A
    // length of 99 runs over the 22 bytes left after the header and 77 bytes into a following
    // record. That record must still be found at its start, so the search cannot begin where the
    // claimed block ends.
    longer.replace(longer.find("Content-Length: ") + 16, 2, "99");
    std::string shorter = b;
    // A block of 10 bytes ends after "GET / HTTP", where "/1.1" stands instead of the closing CRLF
    // pairs.
    shorter.replace(shorter.find("Content-Length: ") + 16, 2, "10");
    // Each row is a whole file and what ReadAll must give for it. The two junk lines take 11 bytes
    // each, hence the 22 added to the offset. Cutting 8 bytes from the last record removes its 4
    // closing bytes and "ello" of its block; keeping 30 bytes stops inside its second header line.
    struct SCase {
        const char* m_pszName;
        std::string m_strBytes;
        Seen m_seen;
    } cases[] = {
        {"bytes between records", a + "junk line\r\nmore junk\r\n" + c, {"R:warcinfo@0", "F@" + n, "R:response@" +
                                                                             std::to_string(a.size() + 22)}},
        {"record cut short in its block", a + c.substr(0, c.size() - 8), {"R:warcinfo@0", "F@" + n}},
        {"record cut short in its header", a + c.substr(0, 30), {"R:warcinfo@0", "F@" + n}},
        {"Content-Length past the end", a + longer, {"R:warcinfo@0", "F@" + n}},
        {"Content-Length past the next record", a + longer + c,
         {"R:warcinfo@0", "F@" + n, "R:response@" + std::to_string(a.size() + longer.size())}},
        {"Content-Length short of the end", a + shorter + c,
         {"R:warcinfo@0", "F@" + n, "R:response@" + std::to_string(a.size() + shorter.size())}},
        {"no Content-Length", a + noLength + c,
         {"R:warcinfo@0", "F@" + n, "R:response@" + std::to_string(a.size() + noLength.size())}},
        {"not WARC at all", "<html>hello</html>\n", {"F@0"}},
    };
    for (const SCase& row : cases)
        EXPECT_EQ(ReadAll(row.m_strBytes), row.m_seen) << row.m_pszName;
}

TEST(WarcReader, BrokenGzipMemberIsSkippedToTheNextMember)
{
    const std::string a = Gzip(Record("warcinfo", "x"));
    std::string b = Gzip(Record("response", std::string(5000, 'q') + "the middle"));
    const std::string c = Gzip(Record("request", "GET / HTTP/1.1\r\n\r\n"));
    const std::string afterB = std::to_string(a.size() + b.size());
    // Bytes of the deflate data changed: the member's check or its codes fail.
    std::string broken = b;
    // A gzip header without optional fields is 10 bytes, so changes from byte 12 on leave the
    // member recognizable as gzip. Its size stays the same too, which keeps afterB the right
    // offset for the next member.
    for (size_t i = 12; i < 40; ++i)
        broken[i] = static_cast<char>(broken[i] ^ 0x5A);
    EXPECT_EQ(ReadAll(a + broken + c), (Seen{"R:warcinfo@0", "F@" + std::to_string(a.size()), "R:request@" + afterB}));
    // A member cut short at the end of the file.
    EXPECT_EQ(ReadAll(a + b.substr(0, b.size() / 2)), (Seen{"R:warcinfo@0", "F@" + std::to_string(a.size())}));
    // Bytes that are no gzip member between two members.
    EXPECT_EQ(ReadAll(a + "garbage" + c),
              (Seen{"R:warcinfo@0", "F@" + std::to_string(a.size()), "R:request@" + std::to_string(a.size() + 7)}));
}

// A member whose codes refer back before its start: the inflater stops
// with its count of input left undefined, and where it stopped is read from
// its pointer. The fault is reported at the member and the next member read.
TEST(WarcReader, MemberWithAnImpossibleCodeIsAFaultAndTheNextMemberIsRead)
{
    // The length is given because the bytes contain NULs; it is also the offset at which the next
    // member is expected.
    const std::string broken(
        "\x1F\x8B\x08\x04\x00\xFE\xFF\xFF\xFF\x03\x00\x00\x75\x92\xDB\x72"
        "\x9B\x30\x10\x86\xEF\x99\xE1\x1D\x34\xBE\x05\x12\xE6\x1C\xC2\x8C"
        "\x1F\x63\x37\x77\x02\x2D\x86\x16\x03\x05\xAD\xDF\xBE\x00\x00\x05"
        "\x00\xEE\xBF\x00\xB6\xB5\xDB\xF3\xC0\x3F\xEA\x27\xBE\x01\x1E\xBA"
        "\x80\x0D\xB9\x01\x00\x00",
        70);
    const std::string next = Gzip(Record("request", "GET / HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(ReadAll(broken + next), (Seen{"F@0", "R:request@70"}));
}

TEST(WarcReader, KnowsAWarcFileByItsFirstBytes)
{
    const std::string plain = Record("warcinfo", "x");
    const std::string gz = Gzip(plain);
    auto bytes = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
    EXPECT_TRUE(BeginsWithWarcVersion(bytes(plain), plain.size()));
    EXPECT_TRUE(GzipBeginsWithWarc(bytes(gz), gz.size()));
    // The first 40 bytes must be enough, so the check cannot depend on reaching the member's
    // trailer.
    EXPECT_TRUE(GzipBeginsWithWarc(bytes(gz), 40));
    // The version text is present but not first in the unpacked data, which must not count.
    const std::string html = Gzip("<html>WARC/1.0</html>");
    EXPECT_FALSE(GzipBeginsWithWarc(bytes(html), html.size()));
    EXPECT_FALSE(BeginsWithWarcVersion(bytes(std::string("WARC/2.0\r\n")), 10));
}

TEST(Sha1, KnownDigestsAndBase32)
{
    // The loop variable is unsigned so that a byte such as 0xda gives the indexes 13 and 10; a
    // negative char would index before the table.
    auto hex = [](const std::string& digest) {
        static const char DIGITS[] = "0123456789abcdef";
        std::string text;
        for (unsigned char c : digest) {
            text += DIGITS[c >> 4];
            text += DIGITS[c & 15];
        }
        return text;
    };
    EXPECT_EQ(hex(Sha1Digest("", 0)), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(hex(Sha1Digest("abc", 3)), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // These 56 bytes, the padding byte and the 8-byte length exceed one 64-byte block, so the
    // padding spills into a second.
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(hex(Sha1Digest(two.data(), two.size())), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    const std::string million(1000000, 'a');
    EXPECT_EQ(hex(Sha1Digest(million.data(), million.size())), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    // Six bytes are 48 bits, which need 10 characters and six "=" to fill a group of 16. Five
    // bytes are exactly 8 characters, with no padding.
    EXPECT_EQ(Base32("foobar"), "MZXW6YTBOI======");
    EXPECT_EQ(Base32("fooba"), "MZXW6YTB");
    EXPECT_EQ(Base32(""), "");
}

// A block longer than the reader holds (here 1 MiB) is a fault at its
// record, passed over as its bytes come; the records around it are read,
// in plain and gzip files. A Content-Length larger than the file is a
// record cut short.
TEST(WarcReader, RecordsLongerThanTheLimitArePassedOver)
{
    const std::string a = Record("warcinfo", "x");
    const std::string big = Record("response", "HTTP/1.1 200 OK\r\n\r\n" + std::string(3u << 20, 'z'));
    const std::string c = Record("response", "HTTP/1.1 200 OK\r\n\r\nhello");
    const std::string n = std::to_string(a.size());
    std::vector<std::string> blocks;
    EXPECT_EQ(ReadAll(a + big + c, &blocks, 1u << 20),
              (Seen{"R:warcinfo@0", "F@" + n, "R:response@" + std::to_string(a.size() + big.size())}));
    EXPECT_EQ(blocks.back(), "HTTP/1.1 200 OK\r\n\r\nhello");
    EXPECT_EQ(ReadAll(Gzip(a) + Gzip(big) + Gzip(c), nullptr, 1u << 20).size(), 3u);
    // The claimed length does not fit in 32 bits, and the 2 MiB that follow exceed the limit but
    // fall far short of the claim. One fault is expected, then the end.
    std::string endless = "WARC/1.0\r\nWARC-Type: response\r\nContent-Length: 100000000000\r\n\r\n";
    endless += std::string(2u << 20, '\0');
    EXPECT_EQ(ReadAll(a + endless, nullptr, 1u << 20), (Seen{"R:warcinfo@0", "F@" + n}));
    // Under the limit, the same record is read whole.
    EXPECT_EQ(ReadAll(a + big + c, nullptr, 4u << 20).size(), 3u);
}
