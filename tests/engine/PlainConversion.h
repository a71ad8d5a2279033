#pragma once
// The conversion loop the plain way, as the rules describe it: every chunk
// is copied by ReadChunk and walked one byte at a time, every byte that may
// reach the output handed to PutChar. The engine's own loop finds the bytes
// that matter many at a time and stores the text between them in blocks; the
// differential tests and the fuzz target hold it against this one.

#include <string>

#include "engine/ConversionJob.h"

// ScanChunk one byte at a time, for a zero-terminated chunk.
void ScanChunkPlain(CConversionJob& job, const unsigned char* chunk);

// ConvertOpenFiles with ReadChunk and ScanChunkPlain: m_input and m_output
// open, Reset done.
void ConvertOpenFilesPlain(CConversionJob& job);

// Converts html (a memory file) with job, by the engine's loop or the plain
// one, and gives back the output's bytes; "<failed>" when a file could not be
// attached or a write failed.
std::string ConvertInMemory(CConversionJob& job, const std::string& html, bool bPlain);
