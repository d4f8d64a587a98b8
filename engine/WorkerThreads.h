#pragma once

// Runs one piece of work on several threads at once, the caller's among them.
// The work is expected to share itself out (for example by taking numbered
// chunks from an atomic counter), so it gives the same result on however many
// threads actually start.

#include <functional>
#include <thread>

// The processor cores this process may run on: those of its affinity (a
// machine's share given by taskset or a container's cpuset), at least 1.
// More threads than that only take turns on them.
int usableCores();

// Starts a thread running the work; throws std::system_error when it cannot.
using ThreadLauncher = std::function<std::thread(const std::function<void()>&)>;

// Runs `work` on up to `threads` threads and returns when every one has
// finished. A thread that cannot be started (std::system_error) is not an
// error: the threads already running and the caller's own do the work.
// Returns how many threads ran it. `work` must not throw on a helper thread.
int runOnThreads(int threads, const std::function<void()>& work);
// The same with a chosen way of starting threads, so that a test can make
// starting fail.
int runOnThreads(int threads, const std::function<void()>& work, const ThreadLauncher& launch);
