/*
 * Lowers the priority of a render thread from inside that thread, lets it run a job on three
 * threads, and checks that the helpers inherit its policy and nice value while the starting thread
 * keeps its own.
 */
#include "ThreadPriority.h"
#include "WorkerThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct Priority {
    int policy;
    int nice;
    bool operator==(const Priority&) const = default;
};

// On Linux the nice value belongs to a thread, so the thread's own id is passed.
Priority ofThisThread()
{
    return {::sched_getscheduler(0), ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()))};
}

}  // namespace

TEST(ThreadPriority, ARenderThreadAndEveryThreadItStartsRunInTheBackground)
{
    const Priority caller = ofThisThread();
    std::mutex lock;
    std::vector<Priority> workers;
    std::thread render([&] {
        EXPECT_TRUE(lowerThisThreadsPriority());
        runOnThreads(3, [&] {
            const Priority mine = ofThisThread();
            const std::lock_guard<std::mutex> guard(lock);
            workers.push_back(mine);
        });
    });
    render.join();

    ASSERT_EQ(workers.size(), 3u) << "the render's own thread and two helpers";
    // Nice values stop at 19, so a test run that is itself niced may meet the cap.
    const Priority background{SCHED_BATCH, std::min(19, caller.nice + renderNiceSteps)};
    for (const Priority& worker : workers) {
        EXPECT_EQ(worker.policy, background.policy);
        EXPECT_EQ(worker.nice, background.nice);
    }
    EXPECT_EQ(ofThisThread(), caller) << "the thread that started the render keeps its priority";
}
