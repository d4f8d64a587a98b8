#pragma once

// Makes the next call of one system function fail, to see what a save does
// when the disk lets it down. The test program is linked with
// -Wl,--wrap=fsync,--wrap=close so that the engine's calls come here first;
// every call passes straight through unless a fault is armed.

enum class FileFault { none, fsync, close };

// The next call of `fault` fails with `error` (close still closes, as
// Linux's does when it reports an error).
void failNextCall(FileFault fault, int error);
