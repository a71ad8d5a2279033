#pragma once
// The filter form of the program: converts standard input to standard output.

#include "batch/Options.h"

// Converts the HTML on standard input to text on standard output with the
// conversion options given (page width, script strings, comments, the input
// and output encodings, the line ends). Returns 0, or 1 after a
// one-line message on standard error when the input could not be read or a
// write failed.
int ConvertStandardStreams(const COptions& options);
