/*
 * Stands between the code under test and the real write calls, with the armed fault kept in
 * variables that the setters fill and the wrappers use up. A drop of samples disarms itself once
 * it strikes, while a limited disk stays limited until the caller lifts it.
 */
#include "SoundFileFaults.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace {
long dropped = 0;
int passing = 0;
long room = -1;  // bytes the disk still takes, or negative for no limit
}

void leaveRoomOnDisk(long bytes)
{
    room = bytes;
}

void dropSamplesOfNextWrite(long count)
{
    dropSamplesOfWrite(0, count);
}

void dropSamplesOfWrite(int writesToPass, long count)
{
    passing = writesToPass;
    dropped = count;
}

extern "C" {
sf_count_t __real_sf_write_short(SNDFILE* file, const short* samples, sf_count_t count);
ssize_t __real_write(int fd, const void* bytes, size_t size);

ssize_t __wrap_write(int fd, const void* bytes, size_t size)
{
    if (room < 0)
        return __real_write(fd, bytes, size);
    if (room == 0 && size > 0) {
        errno = ENOSPC;
        return -1;
    }
    // With room for 100 bytes, a write of 4096 stores and reports 100, and the next one fails.
    const ssize_t written = __real_write(fd, bytes, std::min(size, static_cast<size_t>(room)));
    if (written > 0)
        room -= written;
    return written;
}

sf_count_t __wrap_sf_write_short(SNDFILE* file, const short* samples, sf_count_t count)
{
    // A write shorter than the drop uses up neither a pass nor the fault.
    if (dropped == 0 || dropped > count)
        return __real_sf_write_short(file, samples, count);
    if (passing > 0) {
        --passing;
        return __real_sf_write_short(file, samples, count);
    }
    const long drop = dropped;
    dropped = 0;
    __real_sf_write_short(file, samples, count - drop);
    return count;
}
}
