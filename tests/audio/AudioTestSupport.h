#pragma once

// Helpers shared by the audio tests, which run against a private PulseAudio
// server whose null sink takes 22050 Hz mono 16-bit and whose monitor is the
// default input (scripts/with-pulse.sh): what is played comes back exactly.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

constexpr int testRate = 22050;

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds that `action` takes.
template <typename Action>
double timed(Action&& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return secondsSince(start);
}

// Noise with no zero sample, so that every played sample is told apart from
// the sink's silence and no stretch of it repeats.
inline std::vector<std::int16_t> noiseBlock(std::size_t samples, unsigned seed = 1)
{
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> magnitude(500, 20000);
    std::vector<std::int16_t> block(samples);
    for (std::int16_t& sample : block) {
        const int value = magnitude(generator);
        sample = static_cast<std::int16_t>((generator() & 1) != 0 ? value : -value);
    }
    return block;
}

// The offset in `recording` at which `block` fits best: the least sum of
// absolute differences over the whole block. Gives up on an offset as soon
// as it is worse than the best so far, so a clean match is found quickly.
inline std::optional<std::size_t> bestOffset(const std::vector<std::int16_t>& recording,
                                             const std::vector<std::int16_t>& block)
{
    if (recording.size() < block.size())
        return std::nullopt;
    std::optional<std::size_t> best;
    long long bestDifference = 0;
    for (std::size_t offset = 0; offset + block.size() <= recording.size(); ++offset) {
        long long difference = 0;
        for (std::size_t i = 0; i < block.size() && (!best || difference < bestDifference); ++i)
            difference += std::abs(recording[offset + i] - block[i]);
        if (!best || difference < bestDifference) {
            best = offset;
            bestDifference = difference;
            if (difference == 0)
                break;
        }
    }
    return best;
}

// Whether `block` stands whole in the recording at `at`.
inline bool holdsAt(const std::vector<std::int16_t>& recording, std::size_t at, const std::vector<std::int16_t>& block)
{
    return at + block.size() <= recording.size() &&
           std::equal(block.begin(), block.end(), recording.begin() + static_cast<long>(at));
}

// Where `block` first stands whole in the recording, from `from` on.
inline std::optional<std::size_t> findBlock(const std::vector<std::int16_t>& recording,
                                            const std::vector<std::int16_t>& block, std::size_t from = 0)
{
    for (std::size_t at = from; at + block.size() <= recording.size(); ++at)
        if (recording[at] == block[0] && holdsAt(recording, at, block))
            return at;
    return std::nullopt;
}

// The nice value and scheduling policy of each thread of this process, as
// /proc lists them; a thread that ends while they are listed is passed over.
struct Scheduling {
    int nice;
    int policy;
};
inline std::vector<Scheduling> schedulingOfEveryThread()
{
    std::vector<Scheduling> threads;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "stat");
        const std::string stat((std::istreambuf_iterator<char>(in)), {});
        const std::size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos || nameEnd + 2 > stat.size())
            continue;
        // The fields after the command name in parentheses, from field 3 on:
        // nice is field 19, the policy field 41.
        std::istringstream fields(stat.substr(nameEnd + 2));
        const std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
        if (field.size() > 38)
            threads.push_back({std::stoi(field[16]), std::stoi(field[38])});
    }
    return threads;
}

inline std::size_t firstNonZero(const std::vector<std::int16_t>& samples)
{
    std::size_t i = 0;
    while (i < samples.size() && samples[i] == 0)
        ++i;
    return i;
}
