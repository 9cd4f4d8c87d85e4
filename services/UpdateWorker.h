// The background thread that runs an UpdateCheck: first 4 to 10 s after construction, then
// whenever at least ten minutes of steady time have passed since the end of the last run. The
// instance that owns it only has to keep it alive; destroying it stops the thread, abandons a
// transfer in progress and joins, so it returns promptly.
#pragma once

#include "UpdateCheck.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ostravelle::updates {

// When the worker runs its check; tests shorten the waits and drive the clock.
struct UpdateSchedule {
    std::chrono::milliseconds mFirstDelay{4000};
    std::chrono::milliseconds mFirstDelaySpread{6000}; // a uniform 0 to this, inclusive, is added
    std::chrono::milliseconds mPollInterval{5000};     // how often the worker wakes to test
    std::chrono::seconds mRunInterval{kUpdateCheckIntervalSeconds};
    std::function<std::chrono::steady_clock::time_point()> mSteadyNow; // empty: steady_clock::now
};

class UpdateWorker {
public:
    // Starts the thread. Called on the thread that creates the instance.
    explicit UpdateWorker(std::shared_ptr<UpdateCheck> check, UpdateSchedule schedule = {});
    // Stops and joins; a transfer in progress is abandoned.
    ~UpdateWorker();

    UpdateWorker(const UpdateWorker&) = delete;
    UpdateWorker& operator=(const UpdateWorker&) = delete;

    // The wait before the first run, drawn at construction.
    std::chrono::milliseconds FirstDelay() const { return mFirstDelay; }

private:
    void Run();
    // Waits up to duration; true when a stop was requested.
    bool WaitForStop(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds duration);
    void RunCheck();

    std::shared_ptr<UpdateCheck> mCheck;
    UpdateSchedule mSchedule;
    std::chrono::milliseconds mFirstDelay;
    std::mutex mMutex;
    std::condition_variable mWake;
    std::atomic<bool> mStop{false}; // also the cancel flag of the transfer
    std::thread mThread;            // last, so it starts once everything above is ready
};

} // namespace ostravelle::updates
