/*
 * Stands in front of fsync, close and open. One fault can be armed at a time and the first
 * matching call uses it up, while the refusal of anonymous files lasts until it is switched off.
 */
#include "FileFaults.h"

#include <cerrno>
#include <cstdarg>

#include <fcntl.h>
#include <sys/types.h>

namespace {
FileFault armed = FileFault::none;
int armedError = 0;
bool anonymousFilesRefused = false;

bool takeFault(FileFault fault)
{
    if (armed != fault)
        return false;
    armed = FileFault::none;
    return true;
}
}  // namespace

void failNextCall(FileFault fault, int error)
{
    armed = fault;
    armedError = error;
}

void refuseAnonymousFiles(bool refuse)
{
    anonymousFilesRefused = refuse;
}

extern "C" {
int __real_fsync(int fd);
int __real_close(int fd);
int __real_open(const char* path, int flags, ...);

int __wrap_open(const char* path, int flags, ...)
{
    // O_TMPFILE is made of several bits, one shared with O_DIRECTORY, so all of them must be set
    // to count.
    const bool anonymous = (flags & O_TMPFILE) == O_TMPFILE;
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || anonymous) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if (anonymous && anonymousFilesRefused) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return __real_open(path, flags, mode);
}

int __wrap_fsync(int fd)
{
    if (takeFault(FileFault::fsync)) {
        errno = armedError;
        return -1;
    }
    return __real_fsync(fd);
}

int __wrap_close(int fd)
{
    if (takeFault(FileFault::close)) {
        // errno is set after the real close, which may change it.
        __real_close(fd);
        errno = armedError;
        return -1;
    }
    return __real_close(fd);
}
}
