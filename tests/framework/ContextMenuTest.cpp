// The host's parameter context menu: a right click the editor does not keep reaches the host
// through IComponentHandler3 with the parameter's ID and the position, and a host without that
// interface or without a menu is no failure.
#include "IPlugVST3.h"
#include "vst3/Component.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace Steinberg;

// Index 0 is the only parameter there is, so the table's index 7 is out of range.
iplug::Config OneParamConfig() {
    iplug::Config c;
    c.nParams = 1;
    c.channelIOStr = "2-2";
    c.pluginName = c.productName = "Menu test";
    return c;
}

class Plug final : public iplug::IPlugVST3 {
public:
    Plug() : IPlugVST3(iplug::InstanceInfo{}, OneParamConfig()) { GetParam(0)->InitDouble("Gain", 0, -24, 24, 0.1, "dB"); }
    void ProcessBlock(double**, double**, int) override {}
};

// A menu that records where it was asked to show.
class Menu final : public Vst::IContextMenu {
public:
    int32 PLUGIN_API getItemCount() override { return 0; }
    tresult PLUGIN_API getItem(int32, Item&, Vst::IContextMenuTarget**) override { return kResultFalse; }
    tresult PLUGIN_API addItem(const Item&, Vst::IContextMenuTarget*) override { return kResultOk; }
    tresult PLUGIN_API removeItem(const Item&, Vst::IContextMenuTarget*) override { return kResultOk; }
    // Returns at once with no item chosen. A host's real menu would wait for the user; here the
    // recorded position is all the test needs.
    tresult PLUGIN_API popup(UCoord x, UCoord y) override {
        shownAt.push_back({x, y});
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }
    std::vector<std::pair<int, int>> shownAt;
    // The menu is a member of the handler, so reaching zero deletes nothing and the count only
    // keeps score. It starts at 1; createContextMenu raises it to 2 for the caller, whose release
    // brings it back to 1.
    int refs = 1;
};

// A component handler, with IComponentHandler3 when asked to.
class Handler final : public Vst::IComponentHandler, public Vst::IComponentHandler3 {
public:
    // The two flags break the path at different points: without offersMenus, queryInterface denies
    // IComponentHandler3; without makesMenu, the interface is there but createContextMenu gives
    // null.
    explicit Handler(bool offersMenus, bool makesMenu) : mOffers(offersMenus), mMakes(makesMenu) {}
    tresult PLUGIN_API beginEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
    Vst::IContextMenu* PLUGIN_API createContextMenu(IPlugView* view, const Vst::ParamID* id) override {
        askedView = view;
        // Noted before the mMakes check, so a request that gets no menu is recorded too. A value
        // of -2 means never asked, -1 asked without an ID, and 0 or more is the parameter's ID.
        askedId = id ? int(*id) : -1;
        if (!mMakes) return nullptr;
        menu.addRef();
        return &menu;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        // The class derives from the interface in either case, so only this answer tells a caller
        // that it is not offered. With mOffers false the request falls through to kNoInterface.
        if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler3::iid) && mOffers) {
            *obj = static_cast<Vst::IComponentHandler3*>(this);
            return kResultOk;
        }
        // FUnknown is reachable through both bases, so the cast goes by way of IComponentHandler
        // to be unambiguous and to give the same address each time.
        if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<Vst::IComponentHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // Constant counts, because the handler is a local of the test and must not be deleted by a
    // release. That is also why queryInterface hands out pointers without counting them.
    uint32 PLUGIN_API addRef() override { return 2; }
    uint32 PLUGIN_API release() override { return 1; }
    Menu menu;
    IPlugView* askedView = nullptr;
    int askedId = -2;

private:
    bool mOffers, mMakes;
};

} // namespace

// One case in which everything is in place, then three that each take away one link: the
// interface, the menu, the parameter.
TEST(HostContextMenu, ARightClickReachesTheHostsMenuForTheParameter) {
    struct Case {
        const char* name;
        bool offers, makes;
        int paramIdx;
        bool shown;
    };
    const Case cases[] = {
        {"the host shows its menu", true, true, 0, true},
        {"a host without IComponentHandler3", false, true, 0, false},
        {"a host that makes no menu", true, false, 0, false},
        {"no such parameter", true, true, 7, false},
    };
    for (const Case& c : cases) {
        auto* plug = new Plug();
        // The plug-in passes to the component here. The raw pointer is used only before the
        // component's release at the end of the round.
        auto* component = new iplug::vst3::Component(std::unique_ptr<iplug::IPlugVST3>(plug));
        Handler handler(c.offers, c.makes);
        component->setComponentHandler(&handler);
        auto* view = reinterpret_cast<IPlugView*>(&handler); // only compared, never called
        plug->SetEditorView(view);
        // The two coordinates differ, so an exchange of x and y on the way would show up in
        // shownAt.
        EXPECT_EQ(plug->PopupHostContextMenuForParam(c.paramIdx, 120, 45), c.shown) << c.name;
        if (c.shown) {
            EXPECT_EQ(handler.askedId, 0) << c.name;
            EXPECT_EQ(handler.askedView, view) << c.name;
            EXPECT_EQ(handler.menu.shownAt, (std::vector<std::pair<int, int>>{{120, 45}})) << c.name;
        }
        // Holds in all four cases: 1, 2 and back to 1 when the menu was handed out, and an
        // untouched 1 when it was not.
        EXPECT_EQ(handler.menu.refs, 1) << c.name << ": the menu is released";
        // The handler ends with this round of the loop, so the component is made to let go of it
        // first.
        component->setComponentHandler(nullptr);
        component->release();
    }
}
