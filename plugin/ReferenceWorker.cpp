// Learning a target from a reference file on the one reference worker thread.
#include "Alvemorne.h"

#include "ReferenceAudio.h"
#include "ReferenceLearning.h"

#include <exception>
#include <system_error>

namespace alvemorne::plugin {

void Alvemorne::StartReferenceLearning(const std::string& utf8Path) {
    if (mReferenceStatus.load(std::memory_order_acquire) == kReferenceRunning) return;
    if (mReferenceThread.joinable()) mReferenceThread.join();
    {
        std::lock_guard lock(mStateMutex);
        mReferenceError.clear();
    }
    mReferenceStatus.store(kReferenceRunning, std::memory_order_release);
    try {
        mReferenceThread = std::thread([this, path = utf8Path] { RunReferenceLearning(path); });
    } catch (const std::exception&) {
        // No worker means nobody would ever leave "running": report the failure here.
        std::lock_guard lock(mStateMutex);
        mReferenceError = "could not start the analysis";
        mReferenceStatus.store(kReferenceFailed, std::memory_order_release);
    }
}

void Alvemorne::RunReferenceLearning(const std::string& utf8Path) noexcept {
    BalanceCurve curve;
    std::string error;
    const bool ok = LearnBalanceFromFile(utf8Path, curve, error);
    try {
        if (ok) {
            CurveSnapshot::Curves c;
            std::copy(curve.v, curve.v + kBandCount, c.first);
            std::copy(curve.v, curve.v + kBandCount, c.second);
            c.present = true;
            mReferenceResult.Write(c);
            const std::string name = FileNameOfPath(utf8Path);
            {
                std::lock_guard lock(mStateMutex);
                mTargetSource = name;
            }
            mReferenceResultPending.Raise();
            mReferenceStatus.store(kReferenceIdle, std::memory_order_release);
            return;
        }
        std::lock_guard lock(mStateMutex);
        mReferenceError = error;
    } catch (...) {
        // Out of memory for the texts: the status below still tells the editor it failed.
    }
    mReferenceStatus.store(kReferenceFailed, std::memory_order_release);
}

int32_t Alvemorne::GetReferenceStatus() const { return mReferenceStatus.load(std::memory_order_acquire); }

std::string Alvemorne::GetReferenceError() const {
    std::lock_guard lock(mStateMutex);
    return mReferenceError;
}

} // namespace alvemorne::plugin
