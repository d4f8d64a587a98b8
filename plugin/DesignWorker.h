#pragma once

// Everything the plugin does away from the audio thread: it loads design
// files, keeps the current design's text for the saved state, renders the
// design's notes at the host's rate and owns every sample it has made until
// it is given back. Each design it takes gets a new number, which the
// voice engine uses to tell the samples of one design from another's.
//
// The host's worker calls load, adopt, reset, render and release one at a
// time; saved() may come from another thread at the same time (a host saves
// while the worker renders), so the design is kept under a lock. None of it
// is for the audio thread but interrupt() and interruptions(), which stop
// the renders asked for so far without waiting for anything.

#include "NoteRender.h"
#include "NoteSample.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DesignWorker {
public:
    // What a saved state keeps: the design's text and, when it came from a
    // file, the file's path.
    struct Saved {
        std::string text;
        std::string path;
    };

    // Starts with the Create design of 220 Hz.
    explicit DesignWorker(int rate);
    DesignWorker(const DesignWorker&) = delete;
    DesignWorker& operator=(const DesignWorker&) = delete;

    long designId() const;
    // The design file at `path` becomes the design. Throws PatchError (the
    // design stays as it was).
    long load(const std::string& path);
    // A saved design's text becomes the design; `path` is where it once came
    // from and need not exist. Throws PatchError.
    long adopt(const std::string& text, const std::string& path);
    // Back to the Create design of 220 Hz.
    long reset();
    Saved saved() const;
    // The design in words, for messages: its file, "the saved design" or
    // "the Create design of 220 Hz".
    std::string name() const;

    // The note of design `designId`, or null when another design has come
    // since or interrupt() was called after interruptions() read
    // `interruptionsSeen`. The sample stays this worker's until release().
    const NoteSample* render(int note, long designId, std::uint64_t interruptionsSeen);
    void release(const NoteSample* sample);

    // Real-time safe: renders asked for until now give up (one running now
    // within a few milliseconds) and return null.
    void interrupt() noexcept { interruptCount.fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t interruptions() const noexcept { return interruptCount.load(std::memory_order_relaxed); }

private:
    // fileName names the text in the reader's messages.
    long takeDesign(const std::string& text, const std::string& path, const std::string& fileName,
              const std::string& description);

    const int rate;
    mutable std::mutex lock;
    long id = 0;
    std::atomic<std::uint64_t> interruptCount{0};
    std::string text;
    std::string path;
    std::string named;
    // The design and its renderer, which its notes share; the worker's own.
    struct Current {
        explicit Current(NoteDesign noteDesign, int rate) : design(std::move(noteDesign)), renderer(design, rate)
        {
            renderer.prepare();
        }
        Current(const Current&) = delete;
        Current& operator=(const Current&) = delete;
        NoteDesign design;
        NoteRenderer renderer;
    };
    std::shared_ptr<Current> current;
    std::vector<std::unique_ptr<NoteSample>> made;
};
