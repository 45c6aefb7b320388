// Files.cpp - the platform file layer: one binary stdio file open at a
// time, little-endian integers, lines, the bulk output buffer, and the
// chunk readers used by the WAV loaders.
//
// Notes: reads never report data they did not get: a short integer read
// gives -37171, a read at the end gives -1 (bytes) or "" (lines). Writes
// are buffered, so a full disk may show only when the file is flushed:
// the first failure of a file is kept and reported when it is closed.
#include <errno.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Backend.h"
#include "FileHelpers.h"
#include "ZOLTSys.h"

//------------------------------------------------------------------------
// [SECTION] Globals of the file layer
//------------------------------------------------------------------------
static FILE* MyOpenFile = nullptr;
static int FileOpen = 0;
constexpr int kOutBufSize = 20000;
static unsigned char OutBuf[kOutBufSize];
static int OutBufTo = 0;
static char LineBufSys[1024];
static int FileErr = 0;          // errno of the open file's first failure
static std::string OpenPath;     // the open file's path, for messages

//------------------------------------------------------------------------
// [SECTION] Chunk readers
//------------------------------------------------------------------------
const char* readTag(FILE* file) {
    static char tag[5];
    tag[0] = 0;
    if (!file || fread(tag, 1, 4, file) != 4) {
        tag[0] = 0;
        return tag;
    }
    tag[4] = 0;
    return tag;
}

int readInt(FILE* file) {
    unsigned char b[4];
    if (!file || fread(b, 1, 4, file) != 4) return kShortRead;
    return (int)((unsigned)b[0] | (unsigned)b[1] << 8 | (unsigned)b[2] << 16 | (unsigned)b[3] << 24);
}

int readShort(FILE* file) {
    unsigned char b[2];
    if (!file || fread(b, 1, 2, file) != 2) return kShortRead;
    return b[0] | b[1] << 8;
}

long skipBytes(long n, FILE* file) {
    if (!file) return 0;
    unsigned char scratch[4096];
    long done = 0;
    while (done < n) {
        long want = n - done;
        if (want > (long)sizeof scratch) want = (long)sizeof scratch;
        size_t got = fread(scratch, 1, (size_t)want, file);
        done += (long)got;
        if ((long)got < want) break;
    }
    return done;
}

FILE* OpenForReading(const char* path) {
    int err = 0;
    return path ? osys::OpenFile(path, "rb", &err) : nullptr;
}

unsigned LoadFileBytes(const char* path, std::vector<unsigned char>& out) {
    out.clear();
    FILE* f = OpenForReading(path);
    if (!f) return 78;
    unsigned char chunk[65536];
    size_t n = 0;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    bool failed = ferror(f) != 0;
    fclose(f);
    return failed ? 78 : 0;
}

unsigned SaveFileBytes(const char* path, const std::vector<unsigned char>& bytes) {
    int err = 0;
    FILE* f = path ? osys::OpenFile(path, "wb", &err) : nullptr;
    if (!f) return 79;
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (fclose(f) != 0) ok = false;
    return ok ? 0 : 79;
}

//------------------------------------------------------------------------
// [SECTION] Opening and closing
//------------------------------------------------------------------------
namespace {

// Keeps the first failure of the open file.
void NoteError(int err) {
    if (FileErr == 0) FileErr = err ? err : EIO;
}

// Flushes and closes the open file; returns its first failure (0: none).
int CloseOpen() {
    if (!FileOpen) return FileErr;
    // NOTE: glibc may report a failed flush only through the error flag,
    // with errno telling why.
    errno = 0;
    int flushed = fflush(MyOpenFile);
    int why = errno;
    if (flushed != 0 || ferror(MyOpenFile)) NoteError(why);
    if (fclose(MyOpenFile) != 0) NoteError(errno);
    MyOpenFile = nullptr;
    FileOpen = 0;
    return FileErr;
}

// Closes the open file (if any) and opens path in the given mode. Only a
// regular file (or a device) opens.
int OpenAs(const char* path, const char* mode) {
    CloseOpen();
    FileErr = 0;
    OpenPath = path ? path : "";
    if (!path) return 0;
    int err = 0;
    MyOpenFile = osys::OpenFile(path, mode, &err);
    if (!MyOpenFile) {
        NoteError(err);
        return 0;
    }
    FileOpen = 1;
    return 1;
}

// Writes len bytes to the open file, keeping the first failure.
void Put(const void* data, size_t len) {
    if (!FileOpen || len == 0) return;
    // NOTE: a write that makes stdio flush its buffer can fail inside
    // fwrite and still report every byte taken; the error flag tells.
    errno = 0;
    if (fwrite(data, 1, len, MyOpenFile) != len || ferror(MyOpenFile)) NoteError(errno);
}

}  // namespace

// Opens path for binary writing (created or truncated); 1 on success.
int ZOLTSys::WriteFile_Sys(const char* path) {
    if (OpenAs(path, "wb")) return 1;
    puts("Error Writing File");
    fflush(stdout);
    Debuglog(fstrSys("Files: [%s] cannot be written: %s", OpenPath.c_str(), osys::ErrorMessage(FileErr).c_str()));
    return 0;
}

// Opens path for binary reading; 1 on success.
int ZOLTSys::ReadFile_Sys(const char* path) {
    if (OpenAs(path, "rb")) return 1;
    puts("Error Reading File");
    fflush(stdout);
    Debuglog(fstrSys("Files: [%s] cannot be read: %s", OpenPath.c_str(), osys::ErrorMessage(FileErr).c_str()));
    return 0;
}

// Flushes and closes the open file; 0, or the errno of its first failure.
int ZOLTSys::CloseFile_Sys() {
    if (!FileOpen) return 0;
    int err = CloseOpen();
    if (err) Debuglog(fstrSys("Files: [%s] write failed: %s", OpenPath.c_str(), osys::ErrorMessage(err).c_str()));
    return err;
}

int ZOLTSys::FileError_Sys() { return FileErr; }

int ZOLTSys::FileExists_Sys(const char* path) { return path ? osys::FileExists(path) : 0; }

int ZOLTSys::RemoveFile_Sys(const char* path) { return path ? osys::RemoveFile(path) : -1; }

int ZOLTSys::MakeFolder_Sys(const char* path) { return path ? osys::MakeFolder(path) : -1; }

// Its own handle: the one open file of the layer above stays as it is.
int ZOLTSys::ReadAll_Sys(const char* path, std::vector<unsigned char>& out, size_t max) {
    out.clear();
    int err = ENOENT;
    FILE* f = path ? osys::OpenFile(path, "rb", &err) : nullptr;
    if (!f) return err ? err : EIO;
    err = 0;
    // Read to the end, never beyond max: the size may change meanwhile.
    unsigned char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (out.size() + got > max) {
            err = EFBIG;
            break;
        }
        out.insert(out.end(), chunk, chunk + got);
    }
    if (!err && ferror(f)) err = EIO;
    fclose(f);
    if (err) out.clear();
    return err;
}

int ZOLTSys::WriteAll_Sys(const char* path, const unsigned char* data, size_t size) {
    if (!path) return ENOENT;
    FILE* f = fopen(path, "wb");
    if (!f) return errno ? errno : EIO;
    int err = 0;
    if (size > 0 && fwrite(data, 1, size, f) != size) err = errno ? errno : EIO;
    if (fflush(f) != 0 && !err) err = errno ? errno : EIO;
    if (fclose(f) != 0 && !err) err = errno ? errno : EIO;
    return err;
}

//------------------------------------------------------------------------
// [SECTION] Writing
//------------------------------------------------------------------------
// Writes v as 4 bytes, least significant first.
void ZOLTSys::WriteInt_Sys(int v) {
    if (!FileOpen) return;
    unsigned u = (unsigned)v;
    unsigned char b[4] = {(unsigned char)u, (unsigned char)(u >> 8), (unsigned char)(u >> 16), (unsigned char)(u >> 24)};
    Put(b, 4);
}

void ZOLTSys::WriteByte_Sys(char c) {
    if (!FileOpen) return;
    Put(&c, 1);
}

void ZOLTSys::WriteBytes_Sys(const char* data, int len) {
    if (!FileOpen || !data || len <= 0) return;
    Put(data, (size_t)len);
}

// Writes s and a line feed.
void ZOLTSys::WriteString_Sys(std::string s) {
    if (!FileOpen) return;
    s += '\n';
    Put(s.data(), s.size());
}

void ZOLTSys::WriteLine_Sys(std::string s) { WriteString_Sys(s); }

//------------------------------------------------------------------------
// [SECTION] Bulk output
//------------------------------------------------------------------------
void ZOLTSys::BulkClear_Sys() { OutBufTo = 0; }

// Adds v (4 bytes, least significant first); dropped once the buffer
// holds more than 19,990 bytes.
void ZOLTSys::BulkInt_Sys(int v) {
    if (OutBufTo > 19990) return;
    unsigned u = (unsigned)v;
    OutBuf[OutBufTo] = (unsigned char)u;
    OutBuf[OutBufTo + 1] = (unsigned char)(u >> 8);
    OutBuf[OutBufTo + 2] = (unsigned char)(u >> 16);
    OutBuf[OutBufTo + 3] = (unsigned char)(u >> 24);
    OutBufTo += 4;
}

// Writes the collected bytes in one call (if a file is open) and empties
// the buffer either way.
void ZOLTSys::BulkWrite_Sys() {
    if (FileOpen && OutBufTo > 0) Put(OutBuf, (size_t)OutBufTo);
    OutBufTo = 0;
}

//------------------------------------------------------------------------
// [SECTION] Reading
//------------------------------------------------------------------------
// 4 bytes as a little-endian integer; 0 with no file, -37171 when fewer
// than 4 bytes are left.
int ZOLTSys::ReadInt_Sys() {
    if (!FileOpen) return 0;
    return readInt(MyOpenFile);
}

// The next byte 0..255, -1 at the end; 0 with no file.
int ZOLTSys::ReadByte_Sys() {
    if (!FileOpen) return 0;
    int c = fgetc(MyOpenFile);
    return c == EOF ? -1 : c;
}

// One line of at most 1023 characters, without its line feed; "" at the
// end of the file or with no file open.
std::string ZOLTSys::ReadLine_Sys() {
    if (!FileOpen) return std::string();
    int n = 0, c = 0;
    while (n < (int)sizeof LineBufSys - 1 && (c = fgetc(MyOpenFile)) != EOF && c != '\n') LineBufSys[n++] = (char)c;
    return std::string(LineBufSys, (size_t)n);
}

// Current byte position; -1 with no file.
int ZOLTSys::FilePos_Sys() {
    if (!FileOpen) return -1;
    return (int)ftell(MyOpenFile);
}

// Moves to byte pos from the start; 0 on success, -1 otherwise.
int ZOLTSys::FileSeek_Sys(int pos) {
    if (!FileOpen || pos < 0) return -1;
    return fseek(MyOpenFile, pos, SEEK_SET) == 0 ? 0 : -1;
}

// Puts a finished file of the expected size in the place of its old name:
// a crash leaves either the old file or the new one, never a mix (how, is
// the system's business). Returns 0 done, 1 wrong size, 2 failed (the
// reason is FileError_Sys).
int ZOLTSys::ReplaceFile_Sys(const char* from, const char* to, long long size) {
    if (!from || !to || osys::FileSize(from) != size) return 1;
    int err = osys::ReplaceFile(from, to);
    if (err) {
        FileErr = err;
        return 2;
    }
    return 0;
}

// A short reason for an error code, as the player reads it.
std::string ZOLTSys::ErrorText(int err) {
    if (err == 0) return "";
    std::string s = osys::PlayerReason(err);
    if (!s.empty()) return s;
    s = osys::ErrorMessage(err);
    if (!s.empty()) s[0] = (char)tolower((unsigned char)s[0]);
    return s;
}
