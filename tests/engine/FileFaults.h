#pragma once

// Makes system calls fail, to see what a save does when the disk lets it
// down. The test program is linked with -Wl,--wrap=fsync,--wrap=close,
// --wrap=open so that the engine's calls come here first; every call passes
// straight through unless a fault is armed.

enum class FileFault { none, fsync, close };

// The next call of `fault` fails with `error` (close still closes, as
// Linux's does when it reports an error).
void failNextCall(FileFault fault, int error);

// While refused, open with O_TMPFILE fails with EOPNOTSUPP, as on a file
// system that has no anonymous files.
void refuseAnonymousFiles(bool refuse);
