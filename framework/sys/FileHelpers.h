// FileHelpers.h - small readers for chunked binary formats (RIFF/WAV):
// little-endian integers and four-character tags from a stdio stream.
//
// Every reader reports a short read instead of returning garbage:
// readTag gives "", readInt and readShort give kShortRead.
#pragma once

#include <cstdio>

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
