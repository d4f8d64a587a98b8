#pragma once

// The state of the lock keys for the status bar's CAP, NUM and SCRL panes.
// The only platform-specific code of the window lives behind this.

#include <functional>
#include <memory>

enum class LockKey { caps, num, scroll };

// True while the lock is on. Where the platform does not report a lock
// (Scroll Lock under a default X keymap), it reads as off.
bool isLockOn(LockKey key);

// Calls `changed` on the window's thread whenever the keyboard's lock state
// changes, for as long as it lives, where the platform says so (GTK does);
// elsewhere watching() is false, and the owner has to look for itself.
class LockKeyWatch {
public:
    explicit LockKeyWatch(std::function<void()> changed);
    ~LockKeyWatch();
    LockKeyWatch(const LockKeyWatch&) = delete;
    LockKeyWatch& operator=(const LockKeyWatch&) = delete;

    bool watching() const;

    struct Connection;

private:
    std::unique_ptr<Connection> connection;
};
