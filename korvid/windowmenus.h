// The text window's menu bar, built from the menus that command files
// define: the root menu's entries make the bar (its first entry first, then
// the rest from the last to the second), pull-down entries become popups and
// one owner-drawn item shows a title. A menu command comes back as an
// identifier that names the menu and entry chosen; Ctrl with a letter
// chooses a key entry directly.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/windowhost.h"

// Identifier of entry e of menu m: m x 100 + e + 1000, and back.
constexpr uint32_t menucommandid(int menu, int entry) {
  return static_cast<uint32_t>(menu * 100 + entry + 1000);
}
void splitcommandid(uint32_t id, int* menu, int* entry);

// Events the input loop reports for menus.
constexpr int kEventMenuCommand = 1002;
constexpr int kEventMenuKey = 1003;

// The bar (menu 0) or a popup of menu m.
qb::menubar buildmenubar();
qb::menuitem buildmenu(int menu);
// The text shown for an entry name: check marks taken off, "..." for a
// dialog entry, a tab before "Ctrl", UTF-8 of at most 50 bytes.
std::string menuentrytext(const char* name, int kind);

// The text window's bar with only the (disabled) title item.
void resetmenubar();
// The text window's bar emptied and redrawn (nothing without the window).
void clearmenubar();
// The text window's bar built from the menus.
void rebuildmenubar();
// Called when the menus are reset to the root menu.
void initmenus();
void freemenubitmaps();
// Resets the menu module at start-up.
void resetmenupool();

// Decodes a menu command: event 1002 (the entry becomes the chosen entry)
// or 0 for an identifier of no menu or entry; *accept set when the entry is
// the menus' command entry (the input loop then answers with the accept
// character at the command column).
void menucommand(uint32_t id, int* event, int* accept);
// Ctrl with letter code 1 ("A") to 26 ("Z"): the first key entry of a
// pull-down of the root with that letter whose condition holds becomes the
// chosen key entry, event 1003; otherwise event 0. ctrl: whether Ctrl is
// held.
void menuaccelerator(int code, bool ctrl, int* event);
// Marks the first root entry of that name enabled or not and shows it.
void enablemenubyname(const char* name, bool on);
void enablecommandentry(bool on);
void setcommandcolumn(int column);
int commandcolumn();

// The owner-drawn title item: its width for a client width (the font is
// the system font of the given height), and its drawing.
int32_t measuretitleitem(qb::DeviceContext* dc, int32_t clientwidth, int32_t fontheight);
void drawtitleitem(qb::DeviceContext* dc, const qb::winrect& item, int32_t markerx, int32_t limit,
                   int32_t width);
