#include "KeyZones.h"

#include "NoteName.h"

std::vector<KeyZone> keyZones(KeyRange range, int step)
{
    std::vector<int> roots;
    for (int note = range.low; note < range.high; note += step)
        roots.push_back(note);
    roots.push_back(range.high);

    std::vector<KeyZone> zones;
    for (size_t i = 0; i < roots.size(); ++i) {
        KeyZone zone{roots[i], range.low, range.high};
        // Halfway keys belong to the upper sample: below the midpoint here,
        // from the midpoint on for the sample above.
        if (i > 0)
            zone.low = zones.back().high + 1;
        if (i + 1 < roots.size())
            zone.high = roots[i] + (roots[i + 1] - roots[i] - 1) / 2;
        zones.push_back(zone);
    }
    return zones;
}

std::optional<KeyRange> parseKeyRange(std::string_view text)
{
    if (const std::optional<int> single = parseNote(text))
        return KeyRange{*single, *single};
    // A name may hold a '-' of its own (C-1): try every dash as the divider.
    for (size_t dash = text.find('-', 1); dash != std::string_view::npos; dash = text.find('-', dash + 1)) {
        const std::optional<int> low = parseNote(text.substr(0, dash));
        const std::optional<int> high = parseNote(text.substr(dash + 1));
        if (low && high)
            return *low <= *high ? std::optional<KeyRange>(KeyRange{*low, *high}) : std::nullopt;
    }
    return std::nullopt;
}

std::string keyRangeText(KeyRange range)
{
    return noteName(range.low) + "-" + noteName(range.high);
}

std::string stepText(int step)
{
    return step == 1 ? "every note" : "every " + std::to_string(step) + " semitones";
}
