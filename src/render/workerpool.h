#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads started once and kept for the life of the pool, so that a render does not pay for
// starting threads, and never more of them than the CPUs the process may use.
class WorkerPool {
public:
    // Starts up to `threads` threads (at least 1 is asked for); keeps those the system gives.
    explicit WorkerPool(int threads);
    // Lets the tasks that are running end, drops those still waiting, and joins.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The threads the pool got: may be fewer than asked for, even 0.
    int Threads() const;

    // Runs the task on a pool thread, after the tasks posted before it have started. A pool
    // without threads tries to start one first; throws std::system_error when it cannot.
    // What the task throws is lost: a task reports its own failures.
    void Post(std::function<void()> task);

    // Calls work on up to `count` threads at once: the calling thread and pool threads that are
    // free before the caller's own call returns. Returns when every call that started has
    // returned, and rethrows the first exception one of them threw. work must take what is left
    // of a shared job and return when nothing is, so a call that never started loses nothing.
    void Spread(int count, const std::function<void()>& work);

    // Lets the pool's other threads run on any CPU allowed at the start but the caller's: for a
    // thread that posts work and goes on with its own meanwhile.
    void KeepOthersOffCallersCpu();

private:
    void Serve();
    bool StartThread();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
    // The CPUs the process could use when the pool started (Linux; empty elsewhere).
    std::vector<int> allowedCpus_;
};
