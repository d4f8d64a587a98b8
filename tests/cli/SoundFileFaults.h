#pragma once

// A sound file writer that loses samples: the next sf_write_short writes
// `count` samples fewer than asked but reports them all written, as a
// failing disk or library might. The test program is linked with
// -Wl,--wrap=sf_write_short; every other call passes straight through.
void dropSamplesOfNextWrite(long count);
// The same for a later write: `writesToPass` writes go through whole first.
void dropSamplesOfWrite(int writesToPass, long count);
