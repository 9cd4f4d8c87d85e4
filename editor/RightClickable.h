// Gives a parameter-bound control a right-click action of the program's own in place of the
// host's parameter menu: an extra unbound value answers every position, so the framework finds
// no parameter under a right click and hands the click to the control. UI thread.
#pragma once

#include "IControl.h"
#include "IEditorDelegate.h"

#include <functional>
#include <utility>

namespace ostravelle::controls {

template <class T>
class RightClickable : public T {
public:
    using Action = std::function<void(const iplug::igraphics::IRECT&)>;

    template <class... Args>
    explicit RightClickable(Action onRightClick, Args&&... args)
        : T(std::forward<Args>(args)...), mOnRightClick(std::move(onRightClick)) {
        T::SetNVals(T::NVals() + 1);
    }

    // The extra, unbound value, wherever the pointer is.
    int GetValIdxForPos(float /*x*/, float /*y*/) const override { return T::NVals() - 1; }

    // A right click alone runs the action at the control's rectangle, after ending the gestures
    // the framework opened for the bound values; every other click is T's.
    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override {
        if (mod.R && !mod.L && mOnRightClick) {
            if (iplug::IEditorDelegate* dlg = T::GetDelegate()) {
                for (int i = 0; i < T::NVals(); ++i)
                    if (T::GetParamIdx(i) >= 0) dlg->EndInformHostOfParamChangeFromUI(T::GetParamIdx(i));
            }
            mOnRightClick(T::GetRECT());
            return;
        }
        T::OnMouseDown(x, y, mod);
    }

    // The bound parameter returns to its default.
    void OnMouseDblClick(float /*x*/, float /*y*/, const iplug::igraphics::IMouseMod& /*mod*/) override {
        T::SetValueToDefault(0);
    }

protected:
    Action mOnRightClick;
};

} // namespace ostravelle::controls
