// FileHelpers.h - small readers for chunked binary formats (RIFF/WAV):
// little-endian integers and four-character tags from a stdio stream.
//
// Every reader reports a short read instead of returning garbage:
// readTag gives "", readInt and readShort give kShortRead.
#pragma once

#include <cstdio>
#include <vector>

// Value the integer readers return when the file ends before the value.
constexpr int kShortRead = -37171;

// Four bytes as a zero-terminated tag in a static buffer; "" on a short read.
const char* readTag(FILE* file);
// Four bytes, least significant first, as a signed integer.
int readInt(FILE* file);
// Two bytes, least significant first, as 0..65535.
int readShort(FILE* file);
// Reads and discards n bytes (stops at the end of the file); returns how
// many were skipped.
long skipBytes(long n, FILE* file);

// Opens a file (UTF-8 path) for binary reading through the platform's own
// calls; nullptr when it cannot (a folder does not open).
FILE* OpenForReading(const char* path);
// The whole file in out; 0, or 78 (the PNG codec's "cannot open the
// file") when it cannot be read.
unsigned LoadFileBytes(const char* path, std::vector<unsigned char>& out);
// Writes bytes as the file at path; 0, or 79 ("cannot write the file").
unsigned SaveFileBytes(const char* path, const std::vector<unsigned char>& bytes);
