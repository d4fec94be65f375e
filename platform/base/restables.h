// The compiled resource tables: written by the resource generator
// (platform/resgen) from the files under res/, read by resources.cpp only.
// Every table is sorted by id.
#pragma once

#include <cstdint>
#include <span>

#include "platform/base/resources.h"

namespace qb::res::tables {

struct stringentry {
  uint32_t id;
  const char* text;
  uint32_t length;
};

// Menus are flattened: an entry of kind popup opens a level that an entry
// of kind end closes.
enum : uint8_t { kMenuItem = 0, kMenuPopup = 1, kMenuSeparator = 2, kMenuEnd = 3 };
enum : uint8_t { kMenuFlagChecked = 1, kMenuFlagGrayed = 2, kMenuFlagRadio = 4 };
struct menuentry {
  uint8_t kind;
  uint8_t flags;
  uint32_t id;
  const char* text;
};
struct menuindex {
  uint32_t id;
  uint32_t first;   // into the menu entries
  uint32_t count;
};

struct imageentry {
  uint32_t id;
  const uint8_t* bytes;
  uint32_t size;
};

struct commandentry {
  uint32_t id;
  const char* name;
};

extern const std::span<const stringentry> kStrings;
extern const std::span<const menuentry> kMenuEntries;
extern const std::span<const menuindex> kMenus;
extern const std::span<const dialogtemplate> kDialogs;
extern const std::span<const toolbarresource> kToolBars;
extern const std::span<const imageentry> kImages;
extern const std::span<const cursorresource> kCursors;
extern const std::span<const commandentry> kCommands;

}  // namespace qb::res::tables
