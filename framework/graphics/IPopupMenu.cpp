// Popup menu items and submenus.
#include "IPopupMenu.h"

namespace iplug::igraphics {

IPopupMenu::Item::Item(const char* text, int flags, int tag, IPopupMenu* submenu)
    : mText(text ? text : ""), mFlags(flags), mTag(tag), mSubmenu(submenu) {}

// Defined here because destroying mSubmenu needs the complete IPopupMenu, which is still
// incomplete where the nested Item is declared.
IPopupMenu::Item::~Item() = default;

void IPopupMenu::Item::SetSubmenu(IPopupMenu* submenu) { mSubmenu.reset(submenu); }

IPopupMenu::IPopupMenu(const char* rootTitle) : mRootTitle(rootTitle ? rootTitle : "") {}

IPopupMenu::~IPopupMenu() = default;

// Any index outside the list appends: with 3 items, 1 inserts before the second, while -1 and 3
// add at the end.
IPopupMenu::Item* IPopupMenu::AddItem(Item* item, int index) {
    std::unique_ptr<Item> owned(item);
    if (index < 0 || index >= NItems()) {
        mItems.push_back(std::move(owned));
    } else {
        mItems.insert(mItems.begin() + index, std::move(owned));
    }
    return item;
}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, int index, int flags) {
    return AddItem(new Item(text, flags), index);
}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, IPopupMenu* submenu, int index) {
    return AddItem(new Item(text, Item::kNoFlags, -1, submenu), index);
}

IPopupMenu::Item* IPopupMenu::AddSeparator(int index) { return AddItem(new Item("", Item::kSeparator), index); }

// Works from the innermost menus outwards, so an item whose submenu held nothing but empty
// submenus goes as well. Items without a submenu stay.
void IPopupMenu::RemoveEmptySubmenus() {
    for (auto it = mItems.begin(); it != mItems.end();) {
        IPopupMenu* sub = (*it)->GetSubmenu();
        if (sub) sub->RemoveEmptySubmenus();
        if (sub && sub->NItems() == 0) {
            it = mItems.erase(it);
        } else {
            ++it;
        }
    }
}

// Destroys the items with their submenus, so Item pointers obtained earlier are dead. The chosen
// index would refer to a lost item and is reset.
void IPopupMenu::Clear() {
    mItems.clear();
    mChosenItemIdx = -1;
}

IPopupMenu::Item* IPopupMenu::GetItem(int index) const {
    return index >= 0 && index < NItems() ? mItems[size_t(index)].get() : nullptr;
}

} // namespace iplug::igraphics
