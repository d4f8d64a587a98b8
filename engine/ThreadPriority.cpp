#include "ThreadPriority.h"

#include <algorithm>
#include <cerrno>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

bool lowerThisThreadsPriority()
{
#if defined(__linux__)
    // sched_setscheduler and setpriority with 0 or the thread id act on the
    // calling thread alone: on Linux, policy and nice value belong to threads.
    const auto thread = static_cast<id_t>(::gettid());
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);  // -1 is a valid answer
    if (errno != 0)
        return false;
    const sched_param none{};
    const bool batch = ::sched_setscheduler(0, SCHED_BATCH, &none) == 0;
    const bool nice = ::setpriority(PRIO_PROCESS, thread, std::min(19, current + renderNiceSteps)) == 0;
    return batch && nice;
#else
    return false;
#endif
}

bool raiseThisThreadToRealTime() noexcept
{
#if defined(__linux__)
    sched_param lowest{};
    lowest.sched_priority = ::sched_get_priority_min(SCHED_FIFO);
    return ::sched_setscheduler(0, SCHED_FIFO, &lowest) == 0;
#else
    return false;
#endif
}
