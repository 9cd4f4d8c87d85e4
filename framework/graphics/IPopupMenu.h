// A popup menu: items with a text, flags and a tag, possibly a submenu each. The control that
// opens a menu owns it; the graphics context shows it and hands the choice back through
// IControl::OnPopupMenuSelection with the menu (or submenu) the chosen item belongs to. UI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics {

class IPopupMenu {
public:
    class Item {
    public:
        enum Flags { kNoFlags = 0, kDisabled = 1, kTitle = 2, kChecked = 4, kSeparator = 8 };

        // Takes ownership of the submenu.
        Item(const char* text, int flags = kNoFlags, int tag = -1, IPopupMenu* submenu = nullptr);
        ~Item();
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;

        const std::string& GetText() const { return mText; }
        void SetText(const char* text) { mText = text ? text : ""; }
        int GetFlags() const { return mFlags; }
        void SetFlags(int flags) { mFlags = flags; }
        int GetTag() const { return mTag; }
        void SetTag(int tag) { mTag = tag; }
        bool GetEnabled() const { return !(mFlags & kDisabled); }
        void SetEnabled(bool on) { mFlags = on ? (mFlags & ~kDisabled) : (mFlags | kDisabled); }
        bool GetChecked() const { return (mFlags & kChecked) != 0; }
        void SetChecked(bool on) { mFlags = on ? (mFlags | kChecked) : (mFlags & ~kChecked); }
        bool GetIsSeparator() const { return (mFlags & kSeparator) != 0; }
        IPopupMenu* GetSubmenu() const { return mSubmenu.get(); }
        // Takes ownership; a null submenu removes the current one.
        void SetSubmenu(IPopupMenu* submenu);

    private:
        std::string mText;
        int mFlags;
        int mTag;
        std::unique_ptr<IPopupMenu> mSubmenu;
    };

    explicit IPopupMenu(const char* rootTitle = "");
    ~IPopupMenu();
    IPopupMenu(const IPopupMenu&) = delete;
    IPopupMenu& operator=(const IPopupMenu&) = delete;

    // Takes ownership of the item and returns it.
    Item* AddItem(Item* item, int index = -1);
    Item* AddItem(const char* text, int index = -1, int flags = Item::kNoFlags);
    // A submenu item; takes ownership of the submenu.
    Item* AddItem(const char* text, IPopupMenu* submenu, int index = -1);
    Item* AddSeparator(int index = -1);
    void RemoveEmptySubmenus();
    void Clear();

    int NItems() const { return int(mItems.size()); }
    Item* GetItem(int index) const;
    const std::string& GetRootTitle() const { return mRootTitle; }

    // The chosen item of this menu (set by the graphics context before it reports the choice),
    // -1 when none.
    int GetChosenItemIdx() const { return mChosenItemIdx; }
    void SetChosenItemIdx(int index) { mChosenItemIdx = index; }
    Item* GetChosenItem() const { return GetItem(mChosenItemIdx); }

private:
    std::string mRootTitle;
    std::vector<std::unique_ptr<Item>> mItems;
    int mChosenItemIdx = -1;
};

} // namespace iplug::igraphics
