// The program's resources: texts, menus, dialog templates, tool bars,
// images and cursors, addressed by number.
//
// They are kept as UTF-8 text files under res/ and compiled into tables at
// build time (platform/resgen), so a lookup never touches the file system.
// Unknown ids (and 0) give an empty text or null, never a failure; texts are
// UTF-8. Command identifiers named in res/commands.txt are in the generated
// header "res/commandids.h" (qb::cmd::k<Name>).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/base/windowhost.h"

namespace qb::res {

// A control of a dialog template. Positions and sizes are dialog units:
// a quarter of the dialog font's average character width across, an eighth
// of its height down.
struct dialogcontrol {
  int32_t id;              // -1 for controls nobody addresses
  const char* classname;   // "button", "edit", "static", "combobox", "listbox", "scrollbar" or a registered class
  const char* text;
  int16_t x, y, cx, cy;
  uint32_t style;          // window style | the class's own style bits
  uint32_t exstyle;
};

struct dialogtemplate {
  uint32_t id;
  const char* caption;
  int16_t x, y, cx, cy;    // dialog units
  uint32_t style;
  uint32_t exstyle;
  int32_t pointsize;       // of the dialog font; 0: the system's
  const char* face;
  const dialogcontrol* controls;
  uint32_t count;
  std::span<const dialogcontrol> items() const { return {controls, count}; }
  const dialogcontrol* find(int32_t controlid) const;
};

struct toolbarresource {
  uint32_t id;
  uint32_t image;          // image strip, 0 for none
  int16_t buttonwidth, buttonheight;
  const uint32_t* buttons; // command ids; 0 is a separator
  uint32_t count;
  std::span<const uint32_t> items() const { return {buttons, count}; }
};

struct cursorresource {
  uint32_t id;
  uint32_t image;
  int16_t hotx, hoty;
};

// The text of a string resource; empty for 0 and unknown ids.
std::string_view string(uint32_t id);
// The command prompt part of a command's text (before its line feed) and
// its tip (after it).
std::string_view prompt(uint32_t id);
std::string_view tip(uint32_t id);
// A menu resource as a menu bar model; null for unknown ids.
const menubar* menu(uint32_t id);
const dialogtemplate* dialog(uint32_t id);
const toolbarresource* toolbar(uint32_t id);
// The bytes of a PNG image; empty for unknown ids.
std::span<const uint8_t> image(uint32_t id);
const cursorresource* cursor(uint32_t id);

// Every dialog template's id, ascending.
std::vector<uint32_t> dialogids();
// The name of a command id from res/commands.txt ("" when it has none).
std::string_view commandname(uint32_t id);

}  // namespace qb::res
