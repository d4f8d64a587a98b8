#pragma once

// The renders run() has asked of the host's worker and not heard back
// from. One at a time, but for one case: live, a key struck while a note
// ahead renders interrupts that render and is asked for at once, queued
// behind it, so that the worker goes straight on to the struck note instead
// of waiting for run() to hear of the interruption a block later. Audio
// thread only: no allocation, no lock.

#include <algorithm>
#include <bitset>

class RendersInFlight {
public:
    static constexpr int noteCount = 128;
    using Notes = std::bitset<noteCount>;

    bool busy() const { return asked > 0; }

    // Whether the render under way may give way to `struck`, a note that
    // waits for its sound: it is the only one asked, of a note no key
    // waits for, and not interrupted yet.
    bool mayGiveWay(int struck, const Notes& waiting) const
    {
        return asked == 1 && !latestInterrupted && latest >= 0 && struck >= 0 && struck != latest &&
               waiting.test(static_cast<size_t>(struck)) && !waiting.test(static_cast<size_t>(latest));
    }

    void askedFor(int note)
    {
        ++asked;
        latest = note;
        latestInterrupted = false;
    }
    void interrupted() { latestInterrupted = true; }
    // One answer came back (the worker answers in the order asked).
    void answered()
    {
        asked = std::max(asked - 1, 0);
        if (asked == 0)
            latest = -1;
    }
    // Answers still on their way are not waited for (the plugin was
    // stopped, or its state restored).
    void forgetAll()
    {
        asked = 0;
        latest = -1;
    }

private:
    int asked = 0;
    int latest = -1;  // the note asked for last
    bool latestInterrupted = false;
};
