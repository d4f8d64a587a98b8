/*
 * Finds, stores and evicts running sums under one mutex. Before mixing, resume fills the caller's
 * buffer with the furthest usable sum and reports its reach; afterwards keep takes in the sums
 * captured on the way. Both accept an entry only when rate, length and pitch curve match exactly,
 * and both stamp it from one rising counter, whose lowest value marks the next to go.
 */
#include "SavedRunningSums.h"

#include <algorithm>
#include <cstring>

namespace {

// How many leading tones two lists share, bit for bit.
std::size_t sharedPrefix(std::span<const PartialTone> a, std::span<const PartialTone> b)
{
    const std::size_t most = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < most && std::memcmp(&a[i], &b[i], sizeof(PartialTone)) == 0)
        ++i;
    return i;
}

bool sameFloats(std::span<const float> a, std::span<const float> b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size_bytes()) == 0;
}

}  // namespace

bool SavedRunningSums::sameRender(const Saved& s, std::span<const float> pitchRatio, int rate,
                                  std::size_t length) const
{
    return s.rate == rate && s.sum.size() == length && sameFloats(*s.pitchRatio, pitchRatio);
}

SavedRunningSums::Resume SavedRunningSums::resume(std::span<const PartialTone> tones,
                                                  std::span<const float> pitchRatio, int rate, std::span<float> sum)
{
    // Held through the copy below: a keep on another thread could otherwise erase or move the
    // entry best points to.
    std::lock_guard<std::mutex> guard(lock);
    Resume found;
    Saved* best = nullptr;
    for (Saved& s : saved) {
        if (!sameRender(s, pitchRatio, rate, sum.size()))
            continue;
        const std::size_t shared = sharedPrefix(*s.tones, tones);
        found.sharedTones = std::max(found.sharedTones, shared);
        // A sum taken after 40 tones is no use when only 30 are shared, yet its list still raises
        // sharedTones to 30.
        if (s.partials <= shared && s.partials > found.partials) {
            found.partials = s.partials;
            best = &s;
        }
    }
    if (best != nullptr) {
        best->lastUse = ++uses;
        std::copy(best->sum.begin(), best->sum.end(), sum.begin());
    } else {
        std::fill(sum.begin(), sum.end(), 0.0f);
    }
    return found;
}

void SavedRunningSums::keep(std::span<const PartialTone> tones, std::span<const float> pitchRatio, int rate,
                            std::vector<Point> points)
{
    if (points.empty())
        return;
    // Copied once, before locking, and shared by all points of this render.
    auto list = std::make_shared<const std::vector<PartialTone>>(tones.begin(), tones.end());
    auto ratios = std::make_shared<const std::vector<float>>(pitchRatio.begin(), pitchRatio.end());
    std::lock_guard<std::mutex> guard(lock);
    for (Point& point : points) {
        // A sum already kept for the same leading tones only needs its turn refreshed.
        auto same = std::find_if(saved.begin(), saved.end(), [&](const Saved& s) {
            return s.partials == point.partials && sameRender(s, pitchRatio, rate, point.sum.size()) &&
                   sharedPrefix(*s.tones, tones) >= point.partials;
        });
        if (same != saved.end()) {
            same->lastUse = ++uses;
            continue;
        }
        // Later points get higher use numbers, so of one render's new sums the earlier ones go
        // first.
        saved.push_back({list, ratios, rate, point.partials, std::move(point.sum), ++uses});
    }
    // A negative capacity would become a huge size_t and evict nothing; raised to 0, it keeps no
    // sums.
    while (saved.size() > static_cast<std::size_t>(std::max(capacity, 0))) {
        auto oldest = std::min_element(saved.begin(), saved.end(),
                                       [](const Saved& a, const Saved& b) { return a.lastUse < b.lastUse; });
        saved.erase(oldest);
    }
}

std::size_t SavedRunningSums::size() const
{
    std::lock_guard<std::mutex> guard(lock);
    return saved.size();
}
