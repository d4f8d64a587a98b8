#pragma once

// The debug trace: diagnostic lines meant for a developer, not a musician.
// They go to standard error only when the environment variable TONALIS1_TRACE
// is set, and vanish otherwise.
void debugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
