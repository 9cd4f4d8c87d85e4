// Sending our tools' messages to a plug-in through its connection point.
#include "ToolMessage.h"
#include "Vst3Host.h"

#include "pluginterfaces/vst/ivstmessage.h"

#include <cstring>

namespace alvemorne::vst3host {

using namespace Steinberg;

namespace {

// Carries a tag and optional bytes to the plug-in and brings its answer back in the same object.
// SendToolMessage fills the attributes, calls notify on the component's connection point, and then
// looks for a "reply" attribute that the plug-in may have set during that call. The exchange is
// complete when notify returns, so the message need not outlive the function.
class Message final : public Vst::IMessage {
public:
    FIDString PLUGIN_API getMessageID() override { return mId.c_str(); }
    // A std::string cannot be built from a null pointer, so a null id becomes the empty string.
    void PLUGIN_API setMessageID(FIDString id) override { mId = id ? id : ""; }
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return &mAttributes; }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IMessage::iid)) {
            *obj = static_cast<Vst::IMessage*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; } // lives on the sender's stack
    uint32 PLUGIN_API release() override { return 1; }

private:
    std::string mId;
    AttributeList mAttributes;
};

} // namespace

bool Plugin::SendToolMessage(int tag, const std::vector<uint8_t>& data, std::vector<uint8_t>* reply) {
    Vst::IConnectionPoint* point = nullptr;
    if (mComponent->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&point)) != kResultOk || !point)
        return false;
    Message message;
    message.setMessageID(iplug::kToolMessageId);
    message.getAttributes()->setInt("tag", tag);
    // With no data the attribute is left out altogether.
    if (!data.empty()) message.getAttributes()->setBinary("data", data.data(), uint32(data.size()));
    const bool ok = point->notify(&message) == kResultOk;
    point->release();
    if (ok && reply) {
        const void* bytes = nullptr;
        uint32 size = 0;
        // After a handled message without an answer, reply is empty; when notify fails, it keeps
        // its former content.
        reply->clear();
        if (message.getAttributes()->getBinary("reply", bytes, size) == kResultOk && bytes)
            reply->assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    }
    return ok;
}

} // namespace alvemorne::vst3host
