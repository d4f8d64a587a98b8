#pragma once

// Who gets the processor first when every core is busy. A render is long and
// may wait; the sound must never wait, and the window should answer at once.
// So a thread that renders lowers its own priority as it starts, and the
// threads it starts inherit that (Linux hands a thread's policy and nice
// value on to the threads it creates); the audio callback asks for real-time
// scheduling for its thread.
//
// Both are requests: a system that refuses leaves the thread as it was, and
// the program works the same, only with less protection against dropouts.

// The background priority of a render: SCHED_BATCH, and this many steps of
// nice below the thread it starts on (at most 19). Ten steps weigh about a
// tenth, so a render still takes whatever the window and the sound leave
// over, while they win any contended core. (SCHED_IDLE would starve a render
// for as long as anything else on the machine wants the processor.)
inline constexpr int renderNiceSteps = 10;

// Puts the calling thread, and every thread it starts from now on, at the
// background priority. Lowering never needs a privilege and cannot be undone
// by an ordinary user, so call it only on a thread of the render's own.
// False when the system refused any part of it.
bool lowerThisThreadsPriority();

// Asks real-time scheduling (SCHED_FIFO at its lowest level) for the calling
// thread. Allowed for root and for users with an RLIMIT_RTPRIO above 0;
// false, and nothing changed, elsewhere. One system call: no allocation and
// no lock, so an audio callback may call it.
bool raiseThisThreadToRealTime() noexcept;

// An audio callback's request for real-time scheduling, made on its first
// call only: a stream's callback runs on one thread while the stream runs. A
// callback that waits for a core puts a gap into the sound, so it asks to
// run before everything else.
class RealTimeRequest {
public:
    void makeOnce() noexcept
    {
        if (made)
            return;
        raiseThisThreadToRealTime();
        made = true;
    }

private:
    bool made = false;  // only the callback's thread touches it
};
