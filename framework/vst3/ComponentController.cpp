// IEditController(2), IUnitInfo and IMidiMapping: parameter information, texts and values for
// the host, the component handler, and the root unit.
#include "Component.h"

#include "IPlugVST3.h"
#include "Utf16.h"
#include "ViewMaker.h"

#include <cmath>
#include <cstring>

namespace iplug::vst3 {

namespace {

// Shown by the host for the extra parameter that getParameterInfo reports after the plug-in's own;
// both the long and the short title use it.
constexpr const char* kBypassTitle = "Host Bypass";

// VST3 step count: 0 for continuous numbers, the number of steps for switches and lists.
int32 StepCount(const IParam& p) {
    // Zero tells the host the parameter is continuous, so the range is not divided into steps at
    // all.
    if (!p.GetStepped()) return 0;
    // A step of zero or less would make the division below meaningless, so it counts as 1.
    const double step = p.GetStep() > 0 ? p.GetStep() : 1;
    // Steps are the gaps between values, not the values: a list running from 0 to 4 with step 1
    // gives 4, a switch from 0 to 1 gives 1. Rounding absorbs floating-point error, so a range of
    // 1 with step 0.1 gives 10 even if the quotient lands just below it.
    return int32(std::lround(p.GetRange() / step));
}

} // namespace

// A parameter's ID is its index, so a range check is the whole lookup. The comparison is unsigned,
// and an ID past the end gives null, which callers must test. The bypass ID has no IParam behind
// it, so callers handle kBypassParamId before coming here.
IParam* Component::ParamOf(Vst::ParamID id) {
    return id < Vst::ParamID(Plug().NParams()) ? Plug().GetParam(int(id)) : nullptr;
}

// The one on top of the plug-in's own count is the host bypass, which sits at index NParams().
int32 PLUGIN_API Component::getParameterCount() { return Plug().NParams() + 1; }

// Indices 0 to NParams() - 1 are the plug-in's parameters and NParams() is the bypass. With 10
// parameters, 9 is the last of them, 10 is the bypass and 11 is refused.
tresult PLUGIN_API Component::getParameterInfo(int32 paramIndex, Vst::ParameterInfo& info) {
    if (paramIndex < 0 || paramIndex > Plug().NParams()) return kInvalidArgument;
    // Cleared first, so fields not set below, such as the bypass's units, reach the host as zeros
    // rather than leftovers.
    info = {};
    info.unitId = Vst::kRootUnitId;
    if (paramIndex == Plug().NParams()) {
        info.id = kBypassParamId;
        CopyToUtf16(kBypassTitle, info.title, 128);
        CopyToUtf16(kBypassTitle, info.shortTitle, 128);
        // One step makes it a two-state switch, matching the 0.5 threshold used wherever a bypass
        // value is read.
        info.stepCount = 1;
        info.defaultNormalizedValue = 0;
        info.flags = Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass;
        return kResultOk;
    }
    const IParam& p = *Plug().GetParam(paramIndex);
    // ParamOf relies on this ID being the index; changing the scheme here means changing it there
    // too.
    info.id = Vst::ParamID(paramIndex);
    CopyToUtf16(p.GetName(), info.title, 128);
    CopyToUtf16(p.GetName(), info.shortTitle, 128);
    CopyToUtf16(p.GetLabel(), info.units, 128);
    info.stepCount = StepCount(p);
    // The true asks for the default in normalized form, the scale this field is defined in.
    info.defaultNormalizedValue = p.GetDefault(true);
    info.flags = 0;
    if (p.GetCanAutomate()) info.flags |= Vst::ParameterInfo::kCanAutomate;
    if (p.Type() == IParam::kTypeEnum) info.flags |= Vst::ParameterInfo::kIsList;
    return kResultOk;
}

tresult PLUGIN_API Component::getParamStringByValue(Vst::ParamID id, Vst::ParamValue valueNormalized,
                                                    Vst::String128 string) {
    // Building the text can allocate and throw; an exception must not cross the plug-in interface
    // into the host, so it becomes an error code.
    try {
        std::string text;
        if (id == kBypassParamId) {
            text = valueNormalized >= 0.5 ? "on" : "off";
        } else if (const IParam* p = ParamOf(id)) {
            p->GetDisplay(valueNormalized, true, text);
        } else {
            return kInvalidArgument;
        }
        CopyToUtf16(text, string, 128);
        return kResultOk;
    } catch (...) {
        return kInternalError;
    }
}

tresult PLUGIN_API Component::getParamValueByString(Vst::ParamID id, Vst::TChar* string,
                                                    Vst::ParamValue& valueNormalized) {
    if (!string) return kInvalidArgument;
    try {
        const std::string text = Utf16ToUtf8(string, 128);
        // Accepts exactly the two words getParamStringByValue produces, case included, so that
        // text survives the round trip. Anything else returns kResultFalse and leaves
        // valueNormalized untouched.
        if (id == kBypassParamId) {
            if (text != "on" && text != "off") return kResultFalse;
            valueNormalized = text == "on" ? 1 : 0;
            return kResultOk;
        }
        const IParam* p = ParamOf(id);
        if (!p) return kInvalidArgument;
        double value = 0;
        if (!p->StringToValue(text, value)) return kResultFalse;
        // StringToValue yields a plain value, while the host expects the normalized one.
        valueNormalized = p->ToNormalized(value);
        return kResultOk;
    } catch (...) {
        return kInternalError;
    }
}

// The bypass has only the plain values 0 and 1, so 0.7 becomes 1. An unknown ID gets its value
// back unchanged, as the return type leaves no room for an error.
Vst::ParamValue PLUGIN_API Component::normalizedParamToPlain(Vst::ParamID id, Vst::ParamValue valueNormalized) {
    if (id == kBypassParamId) return valueNormalized >= 0.5 ? 1 : 0;
    const IParam* p = ParamOf(id);
    // Switches and lists snap as the parameter itself does when it is set.
    return p ? p->Constrain(p->FromNormalized(valueNormalized)) : valueNormalized;
}

// Inverse of normalizedParamToPlain, with the same treatment of the bypass and of unknown IDs.
Vst::ParamValue PLUGIN_API Component::plainParamToNormalized(Vst::ParamID id, Vst::ParamValue plainValue) {
    if (id == kBypassParamId) return plainValue >= 0.5 ? 1 : 0;
    const IParam* p = ParamOf(id);
    return p ? p->ToNormalized(plainValue) : plainValue;
}

// Reads the live plug-in object; the controller keeps no separate copy of the values. An unknown
// ID reads as 0.
Vst::ParamValue PLUGIN_API Component::getParamNormalized(Vst::ParamID id) {
    if (id == kBypassParamId) return Plug().GetBypassed() ? 1 : 0;
    const IParam* p = ParamOf(id);
    return p ? p->GetNormalized() : 0;
}

// The host's route for changing a value from the controller side. Unlike ReadParameterChanges, it
// notifies through OnParamChangeUI and also updates the editor's controls.
tresult PLUGIN_API Component::setParamNormalized(Vst::ParamID id, Vst::ParamValue value) {
    mIdle.OnHostCall(false);
    if (id == kBypassParamId) {
        Plug().SetBypassed(value >= 0.5);
        return kResultOk;
    }
    IParam* p = ParamOf(id);
    if (!p) return kInvalidArgument;
    p->SetNormalized(value);
    Plug().OnParamChangeUI(int(id), kHost);
    // Sends the value read back from the parameter, not the argument, so the controls show what
    // was actually stored. The true marks it as normalized.
    Plug().SendParameterValueFromDelegate(int(id), p->GetNormalized(), true);
    return kResultOk;
}

// Holds one counted reference to the current handler. Null is accepted and drops the old one.
tresult PLUGIN_API Component::setComponentHandler(Vst::IComponentHandler* handler) {
    // Setting the same handler again must not change its count.
    if (handler == mHandler) return kResultOk;
    // The new reference is taken before the old one is released and the member changes last.
    if (handler) handler->addRef();
    if (mHandler) mHandler->release();
    mHandler = handler;
    return kResultOk;
}

IPlugView* PLUGIN_API Component::createView(FIDString name) {
    // Null makes the host show its own parameter view: for other view types, for a plug-in
    // without an editor, in a module without the view library, and while a view exists (the
    // plug-in has one editor).
    if (!name || std::strcmp(name, Vst::ViewType::kEditor) != 0) return nullptr;
    const ViewMaker maker = GetViewMaker();
    // mView doubles as the one-editor lock: while it is set, further requests get null until
    // ViewClosed clears it.
    if (!maker || !Plug().GetConfig().plugHasUI || !Plug().mMakeGraphicsFunc || mView) return nullptr;
    mIdle.OnHostCall(false);
    try {
        mView = maker(*this);
    } catch (...) {
        // A failed construction leaves no view behind, so a later request may try again.
        mView = nullptr;
    }
    return mView;
}

// Ends the one-editor lock, so createView can make a new view. The comparison keeps a call for
// some other view from clearing the current one.
void Component::ViewClosed(IPlugView* view) {
    if (view == mView) mView = nullptr;
}

// --- IEditController2 ---

tresult PLUGIN_API Component::setKnobMode(Vst::KnobMode /*mode*/) { return kResultFalse; }
tresult PLUGIN_API Component::openHelp(TBool /*onlyCheck*/) { return kResultFalse; }
tresult PLUGIN_API Component::openAboutBox(TBool /*onlyCheck*/) { return kResultFalse; }

// --- IUnitInfo ---

int32 PLUGIN_API Component::getUnitCount() { return 1; }

// Describes the single unit getUnitCount promises: a root with no parent and no program list, so
// any index but 0 fails.
tresult PLUGIN_API Component::getUnitInfo(int32 unitIndex, Vst::UnitInfo& info) {
    if (unitIndex != 0) return kResultFalse;
    info.id = Vst::kRootUnitId;
    info.parentUnitId = Vst::kNoParentUnitId;
    CopyToUtf16("Root", info.name, 128);
    info.programListId = Vst::kNoProgramListId;
    return kResultOk;
}

// With no program lists, the program queries below have nothing to describe and all return
// kResultFalse.
int32 PLUGIN_API Component::getProgramListCount() { return 0; }

tresult PLUGIN_API Component::getProgramListInfo(int32 /*listIndex*/, Vst::ProgramListInfo& /*info*/) {
    return kResultFalse;
}

tresult PLUGIN_API Component::getProgramName(Vst::ProgramListID /*listId*/, int32 /*programIndex*/,
                                             Vst::String128 /*name*/) {
    return kResultFalse;
}

tresult PLUGIN_API Component::getProgramInfo(Vst::ProgramListID /*listId*/, int32 /*programIndex*/,
                                             Vst::CString /*attributeId*/, Vst::String128 /*attributeValue*/) {
    return kResultFalse;
}

tresult PLUGIN_API Component::hasProgramPitchNames(Vst::ProgramListID /*listId*/, int32 /*programIndex*/) {
    return kResultFalse;
}

tresult PLUGIN_API Component::getProgramPitchName(Vst::ProgramListID /*listId*/, int32 /*programIndex*/,
                                                  int16 /*midiPitch*/, Vst::String128 /*name*/) {
    return kResultFalse;
}

Vst::UnitID PLUGIN_API Component::getSelectedUnit() { return Vst::kRootUnitId; }

// The root is always the selected unit, so choosing it succeeds without storing anything.
tresult PLUGIN_API Component::selectUnit(Vst::UnitID unitId) {
    return unitId == Vst::kRootUnitId ? kResultOk : kResultFalse;
}

// Every bus and channel belongs to the root, whatever the arguments say.
tresult PLUGIN_API Component::getUnitByBus(Vst::MediaType /*type*/, Vst::BusDirection /*dir*/, int32 /*busIndex*/,
                                           int32 /*channel*/, Vst::UnitID& unitId) {
    unitId = Vst::kRootUnitId;
    return kResultOk;
}

tresult PLUGIN_API Component::setUnitProgramData(int32 /*listOrUnitId*/, int32 /*programIndex*/,
                                                 IBStream* /*data*/) {
    return kResultFalse;
}

// --- IMidiMapping ---

tresult PLUGIN_API Component::getMidiControllerAssignment(int32 /*busIndex*/, int16 /*channel*/,
                                                          Vst::CtrlNumber /*midiControllerNumber*/,
                                                          Vst::ParamID& /*id*/) {
    return kResultFalse;
}

} // namespace iplug::vst3
