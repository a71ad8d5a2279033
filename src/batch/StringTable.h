#pragma once
// The program's string table. Texts are UTF-8, exactly as the user sees them.

#include <string>

constexpr unsigned IDS_ABOUTBOX = 101;
constexpr unsigned IDS_OVERWRITE = 102;
constexpr unsigned IDS_REGISTRY_KEY = 103;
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

// The text of string `id`; empty for an id the table does not hold.
std::string LoadResString(unsigned id);
