// The pull-down menus that command files define: a list of menus numbered
// from 0 (menu 0 is the root, " (root) ", whose entries make the menu bar of
// the text window), each with its entries and up to 20 key entries (a letter
// that Ctrl chooses directly, texts and a command).
//
// The definitions of command files write the same records through the tree
// operations of core/lang/pulldowntree.h; records dropped by a reset of the
// tree are kept (beyond the count) and used again.
#pragma once

#include <cstdint>

constexpr int kMaxMenus = 50;
constexpr int kMaxMenuEntries = 100;   // a command identifier holds entries 0..99
constexpr int kMaxMenuKeys = 20;
constexpr int kMenuNameSize = 81;      // 80 bytes and the terminator
constexpr int kMenuKeyCommandSize = 80;
constexpr int kMenuTextSize = 260;     // a command file or subroutine: 259 bytes and the terminator
constexpr int kMenuCondSize = 80;      // compiled SELection condition

// Entry kinds.
enum : int16_t {
  kMenuCommand = 1,      // 1 and 6: a command
  kMenuDialog = 2,       // a command that opens a dialog ("..." is shown)
  kMenuSub = 3,          // 3 and 4: opens a sub-menu
  kMenuSubAlt = 4,
  kMenuTitle = 5,        // the owner-drawn title item of the bar
  kMenuCommandAlt = 6,
};

struct zmenuentry {
  char name[kMenuNameSize];  // first byte "*" or "#": a check entry ("1" next: checked)
  int16_t kind;
  uint8_t separator;         // a separator follows
  uint8_t enabled;
  int16_t submenu;           // kinds 3 and 4: menu number, -1 none
  // What a definition of a command file gives the entry.
  char text1[kMenuTextSize];       // command file (EXEcute)
  int16_t text1len;
  char text2[kMenuTextSize];       // subroutine (GOSUB)
  int16_t text2len;
  uint8_t label[kMenuCondSize];    // compiled SELection condition
  int16_t width;                   // its length, 0 none
  int32_t flag;                    // the defining command's value (enabled above 0)
  int32_t state;                   // set by the window layer
  int32_t values[2];
};

struct zmenukey {
  char letter;               // "A".."Z"
  char text1[kMenuTextSize];
  char text2[kMenuTextSize];
  char command[kMenuKeyCommandSize];  // at most 79 bytes
  int16_t reference;
  uint8_t condition[kMenuCondSize];   // compiled condition, empty: always
  int16_t condlength;
};

// States of a menu of the tree.
enum : int16_t { kMenuInUse = 1, kMenuToBuild = 2, kMenuToUpdate = 3 };

struct zmenurec {
  char name[kMenuNameSize];
  int16_t state;             // kMenuInUse ...
  int16_t entrycount;
  zmenuentry entries[kMaxMenuEntries];
  int16_t keycount;
  zmenukey keys[kMaxMenuKeys];
};

// The menu module's state: the menus, the entry or key entry last chosen and
// the three values of the last reset.
struct zmenustate {
  zmenurec* menus[kMaxMenus];
  int16_t count;
  int16_t allocated;         // records made (count .. allocated - 1 wait for reuse)
  int16_t curmenu;           // the tree's cursor: current menu, -1 none
  int16_t curentry;          // and its current entry, -1 none,
  int16_t curitemmenu;       // in this menu: the current one's, or the parent's
                             // when the walk for work entered a sub-menu
  int16_t chosenmenu;        // -1 none
  int16_t chosenentry;
  int16_t chosenkeymenu;     // -1 none
  int16_t chosenkey;
  int16_t resetvalues[3];
};

extern zmenustate gmenus;

// Empties the list, creates the root menu and readies the window menus.
void resetrootmenu();
// Resets the module (no menus, nothing chosen) keeping the three values.
void resetmenustate(int a, int b, int c);
// The number of a menu record, -1 when it is not in the list.
int findmenuindex(const zmenurec* menu);
zmenurec* getmenu(int number);
// A new menu at the end of the list (a kept record is used again); its
// number, or -1 when the list is full.
int addmenu(const char* name);
// A new entry at the end of a menu; its index, or -1 (no such menu, full).
// Names are cut at a character boundary to 80 bytes.
int addmenuentry(int menu, const char* name, int kind, bool separator, bool enabled, int submenu);
// A key entry of a menu; its index, or -1. The command is cut to 79 bytes.
int addmenukey(int menu, char letter, const char* text1, const char* text2, const char* command,
               int reference);
// Releases every menu (core end).
void freemenurecords();
