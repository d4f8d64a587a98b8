/*
 * Holds one armed loss in file-level variables until the wrapped sf_write_short uses it up,
 * writing fewer samples but returning the full count.
 */
#include "SoundFileFaults.h"

#include <sndfile.h>

namespace {
long dropped = 0;
int passing = 0;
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

sf_count_t __wrap_sf_write_short(SNDFILE* file, const short* samples, sf_count_t count)
{
    // A write shorter than the loss goes through whole, without counting as a passed write or
    // disarming the loss.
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
