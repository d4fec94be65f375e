// Menus, pop-up menus and accelerator tables.
//
// Menus are built from the menu model (a menu resource or one made in
// code); choosing an item posts kMsgCommand with its id to the owner
// window. Before a menu opens, the owner gets kMsgInitMenuPopup and every
// item runs its update handlers along the owner's command route (disabled
// without any handler, enabled with a command handler). kMsgInitMenuPopup
// carries the opening QMenu in wparam; when the whole menu has closed the
// owner gets kMsgMenuSelect with 0xFFFF in wparam's high word and lparam 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/windowhost.h"
#include "platform/base/winmsg.h"

class QMenu;
class QMenuBar;
class QWidget;

namespace qb::desk {

class Window;

// A Qt menu bar over a model, for a frame; its items update through owner.
QMenuBar* buildmenubar(const menubar& model, Window* owner, QWidget* parent);
// A Qt menu over a list of items.
QMenu* buildmenu(const std::vector<menuitem>& items, Window* owner, QWidget* parent);
// Runs the update handlers of every command item of a model (recursively)
// through owner's route, writing the answers into the model.
void updatemenu(std::vector<menuitem>& items, Window* owner);

// Edits of a menu model by command id, searched through every popup; each
// answers false when no item has the id. A frame shows its model again
// with FrameWindow::refreshmenu.
menuitem* findmenuitem(std::vector<menuitem>& items, uint32_t id);
bool modifymenuitem(menubar& menu, uint32_t id, const std::string& text, uint32_t newid);
bool checkmenuitem(menubar& menu, uint32_t id, bool checked);
bool enablemenuitem(menubar& menu, uint32_t id, bool enabled);
bool removemenuitem(menubar& menu, uint32_t id);
// The popup at a position of the bar (null when there is none there).
std::vector<menuitem>* menupopup(menubar& menu, size_t position);

// Shows a pop-up menu of items at a screen point. With kTrackReturnCmd the
// chosen command is answered (0: none); otherwise it is posted to the owner
// as kMsgCommand and the answer is nonzero when something was chosen.
uint32_t trackpopupmenu(const std::vector<menuitem>& items, uint32_t flags, winpoint screen, Window* owner);

// An accelerator: flags (kAccelVirtKey, kAccelShift, kAccelControl,
// kAccelAlt), a key code (with kAccelVirtKey) or a character, a command.
struct accelerator {
  uint8_t flags = 0;
  uint16_t key = 0;
  uint16_t command = 0;
};
// Sends kMsgCommand (code 1) to target when msg is a key of the table with
// exactly its modifiers held; true when it did.
bool translateaccelerator(Window* target, const std::vector<accelerator>& table, const winmsg& msg);

}  // namespace qb::desk
