// FilesPosix.cpp - the file system under the file layer: opening regular
// files, existence, removal, and the crash-safe replacement of a save.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Backend.h"

// A folder opens for reading on Linux and then fails every read: refused.
FILE* osys::OpenFile(const char* path, const char* mode, int* err) {
    FILE* f = fopen(path, mode);
    if (!f) {
        *err = errno;
        return nullptr;
    }
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        fclose(f);
        *err = EISDIR;
        return nullptr;
    }
    return f;
}

int osys::FileExists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && !S_ISDIR(st.st_mode) ? 1 : 0;
}

int osys::RemoveFile(const char* path) {
    if (unlink(path) == 0 || errno == ENOENT) return 0;
    return -1;
}

int osys::MakeFolder(const char* path) {
    if (mkdir(path, 0755) == 0 || errno == EEXIST) {
        struct stat st;
        return stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 0 : -1;
    }
    return -1;
}

long long osys::FileSize(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return -1;
    return (long long)st.st_size;
}

std::string osys::ErrorMessage(int err) { return strerror(err); }

// The data is synced before the name points at it, and the folder after,
// so a crash leaves either the old file or the new one. A file that cannot
// be synced is not trusted: the old one stays.
int osys::ReplaceFile(const char* from, const char* to) {
    int fd = open(from, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int synced = fsync(fd) == 0 ? 0 : errno;
    // Some file systems cannot sync a read-only handle; that is no failure.
    if (synced == EINVAL || synced == EROFS) synced = 0;
    if (close(fd) != 0 && synced == 0 && errno != EINTR) synced = errno;
    if (synced) return synced;
    if (rename(from, to) != 0) return errno;
    std::string dir = to;
    size_t cut = dir.rfind('/');
    dir = cut == std::string::npos ? "." : dir.substr(0, cut == 0 ? 1 : cut);
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        // The new name is in place either way; a folder that cannot be
        // synced only weakens the crash guarantee.
        fsync(dfd);
        close(dfd);
    }
    return 0;
}
