// Fixed-capacity parameter queues.
#include "ParameterChanges.h"

#include <algorithm>

namespace alvemorne::vst3host {

using namespace Steinberg;

// Stores one block's parameter changes in memory set aside at construction. ParameterChanges hands
// out its queues from the front, one per parameter id, and mUsed marks how many are live; Clear
// only resets that count. A queue's old points therefore remain until addParameterData gives the
// slot to a parameter again and calls Reset.
ParamValueQueue::ParamValueQueue() { mPoints.reserve(kMaxPoints); }

void ParamValueQueue::Reset(Vst::ParamID id) {
    mId = id;
    mPoints.clear();
}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) {
    if (index < 0 || index >= getPointCount()) return kResultFalse;
    sampleOffset = mPoints[size_t(index)].first;
    value = mPoints[size_t(index)].second;
    return kResultTrue;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index) {
    // Finds the first point at or after the offset. With points at 0 and 64, adding 32 inserts
    // before 64 and returns index 1; adding 64 again overwrites its value and returns index 2.
    // Since replacing comes before the size check, a full queue still takes a new value at an
    // existing offset.
    auto it = std::lower_bound(mPoints.begin(), mPoints.end(), sampleOffset,
                               [](const auto& p, int32 offset) { return p.first < offset; });
    if (it != mPoints.end() && it->first == sampleOffset) {
        it->second = value;
    } else {
        if (mPoints.size() == kMaxPoints) return kResultFalse; // keeps the queue allocation-free
        it = mPoints.insert(it, {sampleOffset, value});
    }
    index = int32(it - mPoints.begin());
    return kResultTrue;
}

tresult PLUGIN_API ParamValueQueue::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IParamValueQueue::iid)) {
        *obj = static_cast<Vst::IParamValueQueue*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// A capacity of 0 or less still gives one queue. The vector never grows afterwards, so queue
// pointers stay valid.
ParameterChanges::ParameterChanges(int capacity) : mQueues(size_t(std::max(1, capacity))) {}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index) {
    return index >= 0 && index < mUsed ? &mQueues[size_t(index)] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const Vst::ParamID& id, int32& index) {
    for (int32 i = 0; i < mUsed; ++i) {
        if (mQueues[size_t(i)].getParameterId() == id) {
            index = i;
            return &mQueues[size_t(i)];
        }
    }
    if (size_t(mUsed) == mQueues.size()) return nullptr;
    index = mUsed++;
    mQueues[size_t(index)].Reset(id);
    return &mQueues[size_t(index)];
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IParameterChanges::iid)) {
        *obj = static_cast<Vst::IParameterChanges*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace alvemorne::vst3host
