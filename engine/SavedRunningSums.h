#pragma once

// Running sums of a render, saved part way through it, so that the next
// render of a list that starts with the same partials can start from the
// latest sum the two share instead of from silence.
//
// A mix adds its partials in list order, each sample on its own, so the sum
// after the first k partials depends only on those k partials, the pitch
// curve, the rate and the length: a render that resumes from it gives the
// same samples bit for bit. An edit that leaves the first partials as they
// were (a level or end level changed above some frequency, a partial added
// at the end) therefore renders only the partials from the first change on.
//
// Memory: at most `capacity` sums (12 by default), each of the sound's
// length: at 22050 samples 86 KiB each, about 1 MiB in all, plus the tone
// lists they were taken from (12 bytes a partial, one list per render that
// saved). The least recently used sum goes first.

#include "Partial.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class SavedRunningSums {
public:
    static constexpr int defaultCapacity = 12;

    explicit SavedRunningSums(int capacity = defaultCapacity) : capacity(capacity) {}

    struct Resume {
        std::size_t partials = 0;     // leading tones whose sum is now in the buffer (0: silence)
        std::size_t sharedTones = 0;  // leading tones shared with the longest matching list saved from
    };

    // For a render of `tones` over `pitchRatio` at `rate` into `sum` (its
    // length the sound's): writes the latest saved sum of leading tones
    // into `sum`, or silence, and says how far it reaches.
    Resume resume(std::span<const PartialTone> tones, std::span<const float> pitchRatio, int rate,
                  std::span<float> sum);

    // One sum to keep: the buffer after the first `partials` tones.
    struct Point {
        std::size_t partials;
        std::vector<float> sum;
    };
    // Keeps the points of a finished render of `tones`, forgetting the
    // least recently used sums beyond the capacity.
    void keep(std::span<const PartialTone> tones, std::span<const float> pitchRatio, int rate,
              std::vector<Point> points);

    // How many sums are kept, for tests.
    std::size_t size() const;

private:
    struct Saved {
        std::shared_ptr<const std::vector<PartialTone>> tones;  // the list it was taken from
        std::shared_ptr<const std::vector<float>> pitchRatio;
        int rate;
        std::size_t partials;
        std::vector<float> sum;
        std::uint64_t lastUse;
    };

    bool sameRender(const Saved& saved, std::span<const float> pitchRatio, int rate, std::size_t length) const;

    int capacity;
    mutable std::mutex lock;
    std::vector<Saved> saved;
    std::uint64_t uses = 0;
};
