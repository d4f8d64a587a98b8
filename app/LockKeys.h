#pragma once

// The state of the lock keys for the status bar's CAP, NUM and SCRL panes.
// The only platform-specific code of the window lives behind this.
enum class LockKey { caps, num, scroll };

// True while the lock is on. Where the platform does not report a lock
// (Scroll Lock under a default X keymap), it reads as off.
bool isLockOn(LockKey key);
