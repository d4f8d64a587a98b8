#pragma once

// Sound file writers that fail as disks and libraries do. The test program
// is linked with -Wl,--wrap=sf_write_short,--wrap=write; every call passes
// straight through unless a fault is armed.

// The next sf_write_short writes `count` samples fewer than asked but
// reports them all written, as a failing disk or library might.
void dropSamplesOfNextWrite(long count);

// A disk with room for `bytes` more bytes: from then on each write stores
// what still fits and then fails with ENOSPC, as a full file system does.
// A negative room gives the disk back its space.
void leaveRoomOnDisk(long bytes);
// The same for a later write: `writesToPass` writes go through whole first.
void dropSamplesOfWrite(int writesToPass, long count);
