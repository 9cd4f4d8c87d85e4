// The 32-unit bar across the top of the editor: previous and next arrows around the current
// preset's name (a click opens the preset menu), "Save", "Save as", "Delete" and the kebab
// button. It keeps no preset state: names, flags and lists come from the layout's callbacks.
// UI thread only.
#pragma once

#include "IControl.h"
#include "IGraphicsStructs.h"
#include "IPopupMenu.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace ostravelle::controls {

// One entry of the bar's list: factory presets first, then the user's.
struct PresetEntry {
    std::string mName;
    bool mFactory = false;
};

class PresetBarControl : public iplug::igraphics::IControl {
public:
    using IColor = iplug::igraphics::IColor;
    using IRECT = iplug::igraphics::IRECT;
    using IText = iplug::igraphics::IText;
    using IGraphics = iplug::igraphics::IGraphics;
    using IMouseMod = iplug::igraphics::IMouseMod;
    using IPopupMenu = iplug::igraphics::IPopupMenu;

    // The defaults are the values the editor's layout uses.
    struct Style {
        IColor mPillFill{255, 20, 20, 20};
        IColor mOutline{77, 250, 250, 250};
        IColor mText{255, 250, 250, 250};
        IColor mDimText{107, 250, 250, 250};
        IColor mHoverFill{20, 250, 250, 250};
        IColor mWarning{255, 255, 157, 46};
        IText mTextStyle{11.f, {255, 250, 250, 250}, "Roboto-Regular", iplug::igraphics::EAlign::Center,
                         iplug::igraphics::EVAlign::Middle, 0.f, {255, 30, 30, 30}, {255, 250, 250, 250}};
        float mScale = 1.f;   // multiplies the fixed widths (caption room, widest name, entry)
        std::string mCaption; // drawn left of the arrows when not empty
        IColor mBackground{255, 17, 17, 17};
        IColor mBottomLine{26, 250, 250, 250};
        float mLeftMargin = 28.f;
        float mRightMargin = 24.f;
    };

    // Every member may be empty: it is skipped and reads as an empty list, an empty name or false.
    struct Callbacks {
        std::function<std::vector<std::string>()> mListUserPresets;
        std::function<std::string()> mGetCurrentPresetName;
        std::function<void(const std::string& name)> mLoadUserPreset;
        std::function<void(const std::string& name)> mSavePreset;
        std::function<void(const std::string& name)> mDeleteUserPreset;
        std::function<bool()> mIsModified;
        std::function<std::vector<std::string>()> mListFactoryPresets;
        std::function<void(const std::string& name)> mLoadFactoryPreset;
        std::function<bool()> mIsFactoryPreset;
    };
    // Opens the editor's main menu at the kebab button's rectangle.
    using KebabCallback = std::function<void(const IRECT& anchor)>;

    enum Zone { kZoneNone = 0, kZonePrevious, kZoneName, kZoneNext, kZoneSave, kZoneSaveAs, kZoneDelete, kZoneKebab };
    static constexpr int kNumZones = 8;
    // The zone rectangles by zone; kZoneNone's stays empty, and so does the kebab's without a
    // kebab callback.
    using ZoneRects = std::array<IRECT, kNumZones>;

    static constexpr int kNameEntryLength = 80;
    static constexpr const char* kNoPresetText = "no preset";
    static constexpr const char* kArmedDeleteText = "Sure?";

    PresetBarControl(const IRECT& bounds, Style style, Callbacks callbacks, KebabCallback kebab);

    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    // The second press of a quick pair is a click of its own (stepping fast through presets),
    // except on "Sure?": a double click never confirms a delete.
    void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const IMouseMod& mod) override;
    void OnMouseOut() override;
    void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override;
    void OnTextEntryCompletion(const char* str, int valIdx) override;
    void Draw(IGraphics& g) override;
    // Also true when the current name, its factory flag or the modified mark is no longer what
    // was drawn: a host restoring its project changes them without touching the bar.
    bool IsDirty() override;

    ZoneRects GetZoneRects() const;
    // The zone under a point, kZoneNone for none.
    int HitZone(float x, float y) const;
    void RebuildList();
    // The current name and factory flag.
    PresetEntry GetCurrent() const;
    // Save and Delete act only on a named user preset.
    bool EditingAllowed() const;
    // Loads the entry before (-1) or after (+1) the current one, wrapping.
    void StepPreset(int step);
    void ShowPresetMenu();
    IPopupMenu::Item* MakePresetMenuItem(int index) const;
    void PromptSaveAs();
    // The rectangle of the "Save as" entry.
    IRECT SaveAsRect() const;
    // The name cut to fit width with a trailing ellipsis, whole characters only.
    std::string FitName(IGraphics& g, const IText& text, const std::string& name, float width);
    // What the name pill shows: "no preset", or the fitted name with "*" when modified.
    std::string NameText(IGraphics& g);
    // Where the name pill's text goes: the pill inset by the bar's inset.
    IRECT NameTextRect() const;

    // --- What tests look at ---
    const std::vector<PresetEntry>& GetEntries() const { return mEntries; }
    bool HasEntries() const { return mHasEntries; }
    const std::string& GetArmedDeleteName() const { return mArmedDeleteName; }
    // Delete reads "Sure?": armed for the current name and still allowed.
    bool DeleteArmed() const;
    int GetHoveredZone() const { return mHoveredZone; }
    IPopupMenu& GetMenu() { return mMenu; }
    const Style& GetStyle() const { return mStyle; }

private:
    void DrawArrowButton(IGraphics& g, const IRECT& r, bool pointsLeft, bool hovered, bool enabled);
    void DrawTextButton(IGraphics& g, const IRECT& r, const char* text, bool hovered, bool enabled, bool warning);
    void DrawKebabButton(IGraphics& g, const IRECT& r, bool hovered);
    void LoadEntry(const PresetEntry& entry);
    void Disarm();
    bool IsModified() const;

    Style mStyle;
    Callbacks mCallbacks;
    KebabCallback mKebab;
    IPopupMenu mMenu;
    std::vector<PresetEntry> mMenuEntries; // the list as it was when the menu opened
    std::string mArmedDeleteName;          // empty: Delete is not armed
    std::vector<PresetEntry> mEntries;
    bool mHasEntries = false;
    bool mListBuilt = false;
    std::string mFitLastName;
    std::string mFitLastResult;
    float mFitLastWidth = -1.f;
    int mHoveredZone = kZoneNone;
    // What the last Draw showed.
    PresetEntry mDrawnCurrent;
    bool mDrawnModified = false;
    bool mDrawn = false;
};

} // namespace ostravelle::controls
