#include "FileFaults.h"

#include <cerrno>

namespace {
FileFault armed = FileFault::none;
int armedError = 0;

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

extern "C" {
int __real_fsync(int fd);
int __real_close(int fd);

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
        __real_close(fd);
        errno = armedError;
        return -1;
    }
    return __real_close(fd);
}
}
