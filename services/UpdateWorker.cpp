/*
 * Runs the update check on its own thread: one random initial wait, then short polls that start a
 * run when enough steady time has passed. A single stop flag ends the waits and also cancels a
 * transfer.
 */
#include "UpdateWorker.h"

#include <optional>
#include <random>

namespace ostravelle::updates {

namespace {

std::chrono::milliseconds RandomSpread(std::chrono::milliseconds spread) {
    // The distribution needs an upper bound not below 0.
    if (spread.count() <= 0) return std::chrono::milliseconds(0);
    std::uniform_int_distribution<std::chrono::milliseconds::rep> pick(0, spread.count());
    try {
        std::random_device source;
        return std::chrono::milliseconds(pick(source));
    } catch (const std::exception&) {
        // No random source: the steady clock still spreads instances apart.
        std::minstd_rand fallback(static_cast<std::uint_fast32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        return std::chrono::milliseconds(pick(fallback));
    }
}

} // namespace

UpdateWorker::UpdateWorker(std::shared_ptr<UpdateCheck> check, UpdateSchedule schedule)
    : mCheck(std::move(check)),
      mSchedule(std::move(schedule)),
      mFirstDelay(mSchedule.mFirstDelay + RandomSpread(mSchedule.mFirstDelaySpread)) {
    if (!mSchedule.mSteadyNow) mSchedule.mSteadyNow = [] { return std::chrono::steady_clock::now(); };
    mThread = std::thread([this] { Run(); });
}

UpdateWorker::~UpdateWorker() {
    {
        // Setting the flag under the mutex keeps the notification from falling between the
        // worker's test of the flag and its sleep, where it would be lost.
        const std::lock_guard lock(mMutex);
        mStop.store(true, std::memory_order_release);
    }
    mWake.notify_all();
    if (mThread.joinable()) mThread.join();
}

bool UpdateWorker::WaitForStop(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds duration) {
    // The predicate also absorbs spurious wake-ups.
    return mWake.wait_for(lock, duration, [this] { return mStop.load(std::memory_order_acquire); });
}

void UpdateWorker::RunCheck() {
    if (!mCheck) return;
    try {
        mCheck->CheckNow(mStop);
        // A stopped check skips the refresh, so shutdown does no further file work.
        if (!mStop.load(std::memory_order_acquire)) mCheck->Refresh();
    } catch (const std::exception&) {
        // Out of memory or the like: this run is lost, the next one tries again.
    }
}

void UpdateWorker::Run() {
    std::unique_lock lock(mMutex);
    if (WaitForStop(lock, mFirstDelay)) return;
    std::optional<std::chrono::steady_clock::time_point> lastRunEnd;
    for (;;) {
        if (!lastRunEnd || mSchedule.mSteadyNow() - *lastRunEnd >= mSchedule.mRunInterval) {
            // The destructor needs this mutex to set mStop, so holding it during the transfer
            // would block cancellation.
            lock.unlock();
            RunCheck();
            // Taken after the run, so a slow transfer does not shorten the pause.
            lastRunEnd = mSchedule.mSteadyNow();
            lock.lock();
        }
        if (WaitForStop(lock, mSchedule.mPollInterval)) return;
    }
}

} // namespace ostravelle::updates
