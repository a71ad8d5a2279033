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

// The dialog's texts: its controls, menu, about box, buttons and status.
constexpr unsigned IDS_CLOSE = 301;
constexpr unsigned IDS_DROP_HINT = 302;          // the line above the two status lines
constexpr unsigned IDS_DROP_HERE = 303;          // the file line before the first batch
constexpr unsigned IDS_READY = 304;              // the status line before the first batch
constexpr unsigned IDS_CONVERTING = 305;         // the status while a batch runs
constexpr unsigned IDS_DONE = 306;               // the status after a batch
constexpr unsigned IDS_PAGE_WIDTH = 307;
constexpr unsigned IDS_CHARACTERS = 308;         // the unit behind the page width
constexpr unsigned IDS_SCRIPT = 309;
constexpr unsigned IDS_COMMENT = 310;
constexpr unsigned IDS_SAME_FOLDER = 311;
constexpr unsigned IDS_SAVE_FOLDER = 312;
constexpr unsigned IDS_BROWSE = 313;
constexpr unsigned IDS_RENAME_SAVE = 314;
constexpr unsigned IDS_OPTION_GROUP = 315;
constexpr unsigned IDS_LAYOUT = 316;
constexpr unsigned IDS_LAYOUT_AUTO = 317;
constexpr unsigned IDS_LAYOUT_CLASSIC = 318;
constexpr unsigned IDS_RUBY = 319;
constexpr unsigned IDS_RUBY_BASE = 320;
constexpr unsigned IDS_RUBY_PAREN = 321;
constexpr unsigned IDS_INPUT_ENCODING = 322;
constexpr unsigned IDS_OUTPUT_ENCODING = 323;
constexpr unsigned IDS_LINE_ENDS = 324;
constexpr unsigned IDS_JOBS = 325;
constexpr unsigned IDS_AUTOMATIC = 326;          // the workers' and the encodings' automatic choice
constexpr unsigned IDS_MENU_CLOSE = 327;
constexpr unsigned IDS_ABOUT_TITLE = 328;
constexpr unsigned IDS_ABOUT_NOTICE = 329;
constexpr unsigned IDS_OK = 330;
constexpr unsigned IDS_CANCEL = 331;
constexpr unsigned IDS_OVERWRITE_ALL = 332;
constexpr unsigned IDS_SKIP_ALL = 333;
constexpr unsigned IDS_STOP = 334;
constexpr unsigned IDS_PAGE_WIDTH_RANGE = 335;   // lowest, highest (%u each)
constexpr unsigned IDS_RESULT = 336;             // converted (%s, a number with separators)
constexpr unsigned IDS_RESULT_STOPPED = 337;     // converted (%s)
constexpr unsigned IDS_RESULT_SKIPPED = 338;     // skipped (%s), put behind the result
constexpr unsigned IDS_RESULT_FAILED = 339;      // failed (%s), put behind the result
constexpr unsigned IDS_RESULT_NOT_CONVERTED = 340;  // not converted (%s), put behind the result
constexpr unsigned IDS_FIRST_MESSAGE = 341;      // the first message of the batch (%s)
constexpr unsigned IDS_FIRST_MESSAGE_MORE = 342; // the first message (%s), how many more (%s)
constexpr unsigned IDS_NO_SAVE_FOLDER = 343;
constexpr unsigned IDS_CREATE_FOLDER = 344;      // the missing folder (%s)
constexpr unsigned IDS_CREATE = 345;             // the button that creates it
constexpr unsigned IDS_CANNOT_CREATE_FOLDER = 346;  // the folder (%s)
constexpr unsigned IDS_FOLDER_NOT_WRITABLE = 347;   // the folder (%s)
constexpr unsigned IDS_LAYOUT_TIP = 348;         // what the automatic layout looks at
constexpr unsigned IDS_HIDDEN = 349;             // the parts a page hides
constexpr unsigned IDS_HIDDEN_DROP = 350;
constexpr unsigned IDS_HIDDEN_KEEP = 351;
constexpr unsigned IDS_HIDDEN_TIP = 352;
constexpr unsigned IDS_IMAGES = 353;             // images: their alt text or nothing
constexpr unsigned IDS_IMAGES_NONE = 354;
constexpr unsigned IDS_IMAGES_ALT = 355;
constexpr unsigned IDS_IMAGES_TIP = 356;
constexpr unsigned IDS_LINKS = 357;              // links: their text, with their targets inline or numbered
constexpr unsigned IDS_LINKS_NONE = 358;
constexpr unsigned IDS_LINKS_INLINE = 359;
constexpr unsigned IDS_LINKS_REFS = 360;
constexpr unsigned IDS_LINKS_TIP = 361;
constexpr unsigned IDS_MAIN_TEXT = 362;          // the main text of a page alone
constexpr unsigned IDS_MAIN_TEXT_TIP = 363;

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
