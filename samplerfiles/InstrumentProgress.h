#pragma once

// How far an instrument export has come, over all of its notes, and the
// way to give it up. Shared between the thread that exports and the one
// that waits for it; a cancel stops the note rendering on its way within
// moments, and the writers check it before anything is put in place.

#include "RenderProgress.h"

#include <atomic>

class InstrumentProgress {
public:
    void cancel() noexcept { note.cancel(); }
    bool cancelled() const noexcept { return note.cancelled(); }
    // The share of the notes rendered, 0 to 1.
    double fraction() const noexcept;

    // For the export: the number of notes, then each note rendered through
    // noteProgress() and counted with noteDone().
    void start(int notes) noexcept;
    RenderProgress& noteProgress() noexcept { return note; }
    void noteDone() noexcept { done.fetch_add(1, std::memory_order_relaxed); }

private:
    RenderProgress note;  // the note being rendered; its cancel is the export's
    std::atomic<int> total{0};
    std::atomic<int> done{0};
};
