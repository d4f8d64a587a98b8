#pragma once

// What run() asks of the worker and what the worker answers. The host copies
// every message byte for byte between the threads, so each one is a plain
// struct; a message with a path is sent only as long as its path needs.

#include "NoteSample.h"

#include <cstddef>
#include <cstdint>

// Room for a path in a message. The host's queue between the threads holds
// a few kilobytes (jalv's 4096 bytes), so a longer path is refused with a
// message rather than sent.
constexpr std::uint32_t maxPathBytes = 2048;

enum class Request : std::uint32_t { load, render, release };
enum class Reply : std::uint32_t { loaded, rendered };

// Load the design file at `path`.
struct LoadRequest {
    Request kind = Request::load;
    std::uint32_t pathBytes = 0;
    bool tooLong = false;           // the path did not fit; `path` holds its start
    char path[maxPathBytes + 1] = {};
};

// Render `note` of design `designId`, unless another design has come
// since or run() has interrupted the renders asked for until now (the
// worker's interruption count has moved on from `interruptions`).
struct RenderRequest {
    Request kind = Request::render;
    int note = 0;
    long designId = 0;
    std::uint64_t interruptions = 0;
};

// Free samples that nothing on the audio thread uses any more.
struct ReleaseRequest {
    static constexpr int capacity = 16;
    Request kind = Request::release;
    int count = 0;
    const NoteSample* samples[capacity] = {};
};

// A design is loaded: from now on only its notes play.
struct LoadedReply {
    Reply kind = Reply::loaded;
    long designId = 0;
    std::uint32_t pathBytes = 0;
    char path[maxPathBytes + 1] = {};
};

// The note asked for, or null when it was not made: another design came
// first or the render was interrupted (to be asked for again), or it
// failed and the log says why (not asked for again).
struct RenderedReply {
    Reply kind = Reply::rendered;
    int note = 0;
    const NoteSample* sample = nullptr;
    bool failed = false;
};

// The bytes of a message with a path: up to and including the path's end.
template <class Message>
std::uint32_t bytesOf(const Message& message)
{
    return static_cast<std::uint32_t>(offsetof(Message, path) + message.pathBytes + 1);
}
