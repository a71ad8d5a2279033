#pragma once
// The program's string table: every text it shows the user, in Japanese and
// in English. Texts are UTF-8; a text with a %s, %d or the like is a printf
// format, and both languages of one string take the same arguments in the
// same order.

#include <string>

// The language of a text of the table.
enum class ELanguage {
    Japanese,  // the texts the dialog shows
    English,
};

constexpr unsigned IDS_ABOUTBOX = 101;
constexpr unsigned IDS_OVERWRITE = 102;
constexpr unsigned IDS_REGISTRY_KEY = 103;  // a name, the same in both languages
constexpr unsigned IDS_CANNOT_OPEN = 104;
constexpr unsigned IDS_SELECT_FOLDER = 105;
constexpr unsigned IDS_TOO_MANY_FILES = 106;
constexpr unsigned IDS_CANNOT_WRITE = 107;
constexpr unsigned IDS_CANNOT_START = 108;
constexpr unsigned IDS_UNKNOWN_INPUT_ENCODING = 109;
constexpr unsigned IDS_UNKNOWN_OUTPUT_ENCODING = 110;
constexpr unsigned IDS_OUTSIDE_MIRROR_ROOT = 111;
constexpr unsigned IDS_OUTPUT_IS_INPUT = 112;
constexpr unsigned IDS_LINK_IN_OUTPUT_FOLDER = 113;
constexpr unsigned IDS_WARC_FAULT = 114;       // file (%s), byte offset (%llu), the fault in words (%s)
constexpr unsigned IDS_WARC_MORE_FAULTS = 115; // file (%s), faults not named (%llu), faults named (%u)

// The lines of a run on the terminal.
constexpr unsigned IDS_SUMMARY = 201;          // converted, skipped, failed (%llu each), seconds (%.1f)
constexpr unsigned IDS_STOPPED = 202;          // program (%s), signal (%d, %s), converted (%d), not converted (%zu)
constexpr unsigned IDS_CANNOT_READ_STDIN = 203;
constexpr unsigned IDS_CANNOT_WRITE_STDOUT = 204;
constexpr unsigned IDS_STDOUT_WRITE_FAILED = 205;
constexpr unsigned IDS_CRAWL_SUMMARY = 207;    // records read, converted, skipped (%llu each), skipped by kind (%s),
                                               // failed (%llu), bytes in, out (%llu each), pages by encoding step (%s)
constexpr unsigned IDS_PROGRESS = 206;         // done, all (%llu each), percent (%u), MB/s (%.1f), time left (%s)

// The text of string `id` in `language`; empty for an id the table does not hold.
std::string LoadResString(unsigned id, ELanguage language);
// The Japanese text of string `id`, the one the dialog shows.
std::string LoadResString(unsigned id);
