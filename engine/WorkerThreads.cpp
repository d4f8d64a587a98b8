/*
 * Runs one job on the caller's thread and on as many helpers as the system grants. runOnThreads()
 * starts the helpers, does its own share, and leaves the joining to the destructor of
 * HelperThreads, so the job and what it refers to need to live only until the call returns.
 */
#include "WorkerThreads.h"

#include <sched.h>

#include <algorithm>
#include <system_error>
#include <vector>

namespace {

// Joins every started helper however the caller's share of the work ends, so
// that no joinable std::thread is ever destroyed (which would terminate).
class HelperThreads {
public:
    // Room is reserved up front so that push_back never has to allocate: a failure there would
    // destroy a thread already running.
    explicit HelperThreads(int capacity) { helpers.reserve(static_cast<size_t>(capacity)); }
    ~HelperThreads()
    {
        for (std::thread& helper : helpers)
            helper.join();
    }
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    // False when the system refuses another thread.
    bool tryStart(const std::function<void()>& work, const ThreadLauncher& launch)
    {
        try {
            helpers.push_back(launch(work));
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }
    int count() const { return static_cast<int>(helpers.size()); }

private:
    std::vector<std::thread> helpers;
};

}  // namespace

int usableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    // The call can fail, for instance when the machine has more processors than cpu_set_t can
    // hold. hardware_concurrency() may in turn answer 0, hence the floor of 1.
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return std::max(1, CPU_COUNT(&cores));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int runOnThreads(int threads, const std::function<void()>& work)
{
    return runOnThreads(threads, work, [](const std::function<void()>& job) { return std::thread(job); });
}

int runOnThreads(int threads, const std::function<void()>& work, const ThreadLauncher& launch)
{
    // For 4 threads, up to 3 helpers; for 1 or less, none, and the caller works alone. If work()
    // throws here, the helpers are still joined before the exception leaves.
    HelperThreads helpers(threads > 1 ? threads - 1 : 0);
    for (int t = 1; t < threads; ++t)
        if (!helpers.tryStart(work, launch))
            break;
    work();
    return helpers.count() + 1;
}
