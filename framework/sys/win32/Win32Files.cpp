// Win32Files.cpp - the file system under the file layer on Windows: UTF-8
// paths through the wide-character calls, and the crash-safe replacement
// of a save (flushed to the disk, then moved over the old one with
// write-through).
#include <windows.h>
// Windows' own ReplaceFile is a macro; ours is osys::ReplaceFile.
#undef ReplaceFile

#include <cerrno>
#include <cstdio>
#include <string>

#include "Backend.h"
#include "Wide.h"

namespace {

bool Attributes(const char* path, WIN32_FILE_ATTRIBUTE_DATA* data) {
    return GetFileAttributesExW(win::Wide(path).c_str(), GetFileExInfoStandard, data) != 0;
}

}  // namespace

FILE* osys::OpenFile(const char* path, const char* mode, int* err) {
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (Attributes(path, &a) && (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *err = EISDIR;
        return nullptr;
    }
    errno = 0;
    FILE* f = _wfopen(win::Wide(path).c_str(), win::Wide(mode).c_str());
    if (!f) *err = errno ? errno : win::LastError();
    return f;
}

int osys::FileExists(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA a;
    return Attributes(path, &a) && !(a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int osys::RemoveFile(const char* path) {
    if (DeleteFileW(win::Wide(path).c_str())) return 0;
    DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? 0 : -1;
}

int osys::MakeFolder(const char* path) {
    std::wstring w = win::Wide(path);
    if (!CreateDirectoryW(w.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return -1;
    DWORD a = GetFileAttributesW(w.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) ? 0 : -1;
}

long long osys::FileSize(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!Attributes(path, &a) || (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
    return (long long)a.nFileSizeHigh << 32 | a.nFileSizeLow;
}

// The new file's data reaches the disk before its name replaces the old
// one, and the move itself is written through, so a crash leaves either
// file whole. A file that cannot be flushed is not trusted.
int osys::ReplaceFile(const char* from, const char* to) {
    std::wstring wfrom = win::Wide(from), wto = win::Wide(to);
    HANDLE h = CreateFileW(wfrom.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return win::LastError();
    int err = FlushFileBuffers(h) ? 0 : win::LastError();
    CloseHandle(h);
    if (err) return err;
    if (!MoveFileExW(wfrom.c_str(), wto.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return win::LastError();
    return 0;
}
