// Keyboard shortcut profiles: key map files (one shortcut table each, in
// the short text form of the options files) in the system and the user
// settings folders, the shortcut lists built by walking a menu and looking
// each command up in a table, and the key texts menus and tips show.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/windowhost.h"

class CShortcutTable;
class CShortcutsProfile;

constexpr const char* kKeyMapExtension = "kmap";
constexpr const char* kDefaultProfileName = "Quorbyx Default";

// The folders of the system and the user settings files.
std::string SystemKeyMapFolder();
std::string UserKeyMapFolder();
// The system folder's file of the profile, else the user folder's, else "".
std::string FindKeyMapFile(const std::string& profile);
std::string UserKeyMapPath(const std::string& profile);
bool IsSystemKeyMap(const std::string& profile);
// A system profile is refused; no file is success.
bool DeleteKeyMap(const std::string& profile);
// The profiles of both folders, the system folder's first (a name in both
// is listed twice); cached until refresh.
const std::vector<std::string>& ListKeyMaps(bool refresh);

// Reads a key map file into the table: 0, else non-zero (what could be
// read is kept, damaged lines are skipped).
int LoadKeyMap(CShortcutTable* table, const std::string& path);
constexpr int kKeyMapLimit = 1 << 20;
struct KeyMapRow;
// The rows of a table in its order.
std::vector<KeyMapRow> ShortcutRows(const CShortcutTable& table);
// Writes the table as the user's profile: the new file takes the old one's
// name in one step, so a failure leaves the old profile as it was.
bool SaveKeyMap(CShortcutTable* table, const std::string& profile);

// "Ctrl+", "Alt+", "Shift+" as set and the key's name; "" without the
// virtual-key flag or a key.
std::string ShortcutKeyText(uint8_t flags, uint16_t key);

struct CUiShortcutItem {
  std::string name;     // the menu text without "&", cut at its tab
  std::string display;  // the name indented three blanks a level
  std::string help;     // the first line of the command's string
  std::string keytext;
  uint16_t key = 0;
  uint8_t flags = 0;
  int popup = 0;
  uint32_t command = 0;
};
using CUiShortcutList = std::vector<CUiShortcutItem>;

// The list of a menu (129, 130 or 426) against the table of a source:
// "PROFILE" the chosen profile's key map (the default profile's when that
// has none), "LOCAL" the user defaults, "SYSTEM" the system defaults; an
// unknown source lists the menu without keys, an unknown menu nothing.
void BuildShortcutList(const std::string& source, uint32_t menuid, CUiShortcutList* list);
// The menu walked against a table (null: no keys); the "发送" pop-up and
// all it holds are left out.
void CollectMenuShortcuts(uint32_t menuid, const CShortcutTable* table, CUiShortcutList* list);
void CollectMenuShortcuts(const qb::menubar& menu, const CShortcutTable* table, CUiShortcutList* list);
// The table of a menu's kind (null for another menu).
std::unique_ptr<CShortcutTable> MakeShortcutTable(uint32_t menuid);
// The profile chosen for a menu's kind ("" for the default profile).
std::string ChosenProfile(uint32_t menuid);

// Writes the profiles chosen for the three kinds into the user's settings;
// false, with nothing written, when they cannot be.
bool SaveShortcutsProfileChoice(const CShortcutsProfile& choice);

// The process's lists, built on first use.
CUiShortcutList& GetProfileShortcuts();
CUiShortcutList& GetLocalMfgShortcuts();
CUiShortcutList& GetSystemMfgShortcuts();
CUiShortcutList& GetLocal3DShortcuts();
CUiShortcutList& GetSystem3DShortcuts();
void ReloadProfileShortcuts();
void FreeShortcutLists();
