/*
 * Finds, lists, loads, saves and deletes shortcut profiles, and builds the flat shortcut list of a
 * menu. A profile name becomes a path in the system or the user folder; the file's rows are set in
 * a shortcut table, and the menu walk then asks that table for each command's key. Profile names
 * and five lists are cached for the whole process: the names are read again on request, the
 * profile list can be rebuilt in place, and the others last until freed.
 */
#include "app/keymaps.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "app/keymapfile.h"
#include "app/mainframe.h"
#include "defaults/catalogue/designgroups.h"
#include "defaults/catalogue/viewgroups.h"
#include "defaults/defaults.h"
#include "platform/base/codepage.h"
#include "platform/base/registry.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"

namespace fs = std::filesystem;

namespace {

std::string pathin(const std::string& folder, const std::string& profile) {
  if (folder.empty()) return std::string();
  return (fs::path(folder) / (profile + "." + kKeyMapExtension)).string();
}

bool exists(const std::string& path) {
  std::error_code e;
  return !path.empty() && fs::is_regular_file(path, e);
}

// A profile names a file of its folder: no folder parts, nothing hidden.
bool plainname(const std::string& profile) {
  return !profile.empty() && profile.find('/') == std::string::npos && profile.find('\\') == std::string::npos &&
         profile[0] != '.' && profile.find('\0') == std::string::npos;
}

std::string withoutampersands(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '&') out += c;
  return out;
}

std::vector<std::string> profilenames;
std::unique_ptr<CUiShortcutList> profilelist, localmfg, systemmfg, local3d, system3d;

}  // namespace

// Key maps sit beside the options files; the user's folder is made when
// missing, so a first profile of a new user can be written.
std::string SystemKeyMapFolder() { return CDefaultContainer::GetSystemDefaultsFolder(); }
std::string UserKeyMapFolder() { return CDefaultContainer::GetUserDefaultsFolder(); }

std::string FindKeyMapFile(const std::string& profile) {
  if (!plainname(profile)) return std::string();
  const std::string system = pathin(SystemKeyMapFolder(), profile);
  if (exists(system)) return system;
  const std::string user = pathin(UserKeyMapFolder(), profile);
  return exists(user) ? user : std::string();
}

std::string UserKeyMapPath(const std::string& profile) {
  return plainname(profile) ? pathin(UserKeyMapFolder(), profile) : std::string();
}

bool IsSystemKeyMap(const std::string& profile) {
  const std::string found = FindKeyMapFile(profile);
  const std::string system = SystemKeyMapFolder();
  return !found.empty() && !system.empty() && found.compare(0, system.size(), system) == 0 &&
         found == pathin(system, profile);
}

bool DeleteKeyMap(const std::string& profile) {
  // This has to come first: the lookup prefers the system folder, so only after this test can the
  // file found below be the user's.
  if (IsSystemKeyMap(profile)) return false;
  const std::string found = FindKeyMapFile(profile);
  if (found.empty()) return true;
  std::error_code e;
  return fs::remove(found, e);
}

const std::vector<std::string>& ListKeyMaps(bool refresh) {
  // An empty list counts as not read yet, so with no profiles at all the folders are searched
  // again at each call.
  if (!refresh && !profilenames.empty()) return profilenames;
  profilenames.clear();
  for (const std::string& folder : {SystemKeyMapFolder(), UserKeyMapFolder()}) {
    std::error_code e;
    if (folder.empty() || !fs::is_directory(folder, e)) continue;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, e)) {
      std::error_code f;
      if (!entry.is_regular_file(f)) continue;
      const fs::path p = entry.path();
      // Only the last extension is cut off, so "a.b.kmap" is listed as "a.b", the name that leads
      // back to the same file.
      if (p.extension() == std::string(".") + kKeyMapExtension) names.push_back(p.stem().string());
    }
    std::sort(names.begin(), names.end());
    profilenames.insert(profilenames.end(), names.begin(), names.end());
  }
  return profilenames;
}

int LoadKeyMap(CShortcutTable* table, const std::string& path) {
  if (table == nullptr || path.empty()) return 1;
  std::ifstream in(path, std::ios::binary);
  if (!in) return 1;
  // Key maps are small; a file far beyond any menu's rows is refused.
  std::string text(static_cast<size_t>(kKeyMapLimit) + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // The buffer is one byte longer than the limit: 1048576 bytes still pass, while a longer file
  // fills all 1048577 and is refused below without being read to its end.
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > static_cast<size_t>(kKeyMapLimit)) return 2;
  std::string caption;
  std::vector<KeyMapRow> rows;
  if (!ParseKeyMapText(text, &caption, &rows)) return 3;
  // Reached only when the whole text has parsed, so a non-zero result leaves the table untouched.
  // The rows are set over what the table already holds; it is not emptied first.
  for (const KeyMapRow& r : rows) table->SetShortcut(r.name, r.command, r.flags, r.key);
  return 0;
}

std::vector<KeyMapRow> ShortcutRows(const CShortcutTable& table) {
  std::vector<KeyMapRow> rows;
  for (size_t k = 0; k < table.Count(); ++k) {
    const auto* row = table.At<CShortcutItem>(k);
    if (row == nullptr) continue;
    KeyMapRow r;
    r.name = row->GetKeyName();
    r.flags = static_cast<uint8_t>(row->GetInt("VirtKey"));
    r.key = static_cast<uint16_t>(row->GetInt("ShortCut"));
    r.command = row->GetInt("CommandID");
    rows.push_back(r);
  }
  return rows;
}

bool SaveKeyMap(CShortcutTable* table, const std::string& profile) {
  const std::string path = UserKeyMapPath(profile);
  if (table == nullptr || path.empty()) return false;
  const std::string text = KeyMapText(table->FixedKeyName(), ShortcutRows(*table));
  // Written beside the old file and renamed over it: the old profile stays
  // whole until the new one is complete.
  const std::string temp = (fs::path(path).parent_path() / ("tmp." + fs::path(path).filename().string())).string();
  {
    // The block ends before the rename so that the file is closed by then. The temporary lies in
    // the target's own folder, so the rename stays within it.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    out.flush();
    // Tested after the flush, since buffered output may fail no earlier than there, as on a full
    // disk; the rename must not put a cut file in the old one's place.
    if (!out) {
      out.close();
      std::error_code e;
      fs::remove(temp, e);
      return false;
    }
  }
  std::error_code e;
  fs::rename(temp, path, e);
  if (e) {
    std::error_code f;
    fs::remove(temp, f);
    return false;
  }
  return true;
}

std::string ShortcutKeyText(uint8_t flags, uint16_t key) {
  if (key == 0 || (flags & qb::kAccelVirtKey) == 0) return std::string();
  std::string text;
  if (flags & qb::kAccelControl) text += qb::res::string(22197);
  if (flags & qb::kAccelAlt) text += qb::res::string(22198);
  if (flags & qb::kAccelShift) text += qb::res::string(22199);
  return text + KeyNameText(key);
}

std::unique_ptr<CShortcutTable> MakeShortcutTable(uint32_t menuid) {
  if (menuid == 130) return std::make_unique<CDesShortcutTable>(nullptr, "");
  if (menuid == 129) return std::make_unique<C3DShortcutTable>(nullptr, "");
  if (menuid == 426) return std::make_unique<CMfgShortcutTable>(nullptr, "");
  return nullptr;
}

std::string ChosenProfile(uint32_t menuid) {
  CShortcutsProfile choice(nullptr, "");
  choice.Load(kDefaultsSystemThenUser, 1);
  if (menuid == 129) return choice.GetText("Shortcuts3DProfile");
  if (menuid == 426) return choice.GetText("MfgShortcutsProfile");
  return choice.GetText("DesignShortcutsProfile");
}

bool SaveShortcutsProfileChoice(const CShortcutsProfile& choice) {
  // A settings file that is there but cannot be read is never overwritten.
  if (!qb::regRootReadable(qb::RegRoot::CurrentUser)) return false;
  CShortcutsProfile mine(nullptr, "");
  // Starts from the user's own stored group and takes over just the three names, so whatever else
  // choice holds does not reach the user's settings.
  mine.Load(kDefaultsUser, 1);
  for (const char* name : {"DesignShortcutsProfile", "MfgShortcutsProfile", "Shortcuts3DProfile"})
    mine.SetText(name, choice.GetText(name));
  return mine.MarkModifiedAndSave();
}

namespace {

// Goes depth first and flattens the menu: a pop-up is listed ahead of its items, with popup set
// and no command, and each level adds three blanks to display, as in "File", then "   Open".
void walk(const std::vector<qb::menuitem>& items, const CShortcutTable* table, const std::string& indent,
          CUiShortcutList* list) {
  static const std::string kSend(qb::res::string(23897));
  for (const qb::menuitem& m : items) {
    if (m.kind == qb::menuitemkind::separator) continue;
    if (m.kind == qb::menuitemkind::popup) {
      if (m.text == kSend) continue;
      CUiShortcutItem entry;
      entry.name = withoutampersands(m.text);
      entry.display = indent + entry.name;
      entry.popup = 1;
      list->push_back(entry);
      walk(m.items, table, indent + "   ", list);
      continue;
    }
    if (m.id == 0) continue;
    CUiShortcutItem entry;
    // "&Save\tCtrl+S" becomes "Save"; this cut name is also the one the table is asked for below.
    entry.name = MenuTextBeforeTab(withoutampersands(m.text));
    entry.display = indent + entry.name;
    const std::string_view help = qb::res::string(m.id);
    entry.help = std::string(help.substr(0, help.find('\n')));
    // Without a table, flags and key stay 0, which ShortcutKeyText turns into an empty text. The
    // name goes from UTF-8 to the code page of the key map files.
    if (table != nullptr)
      table->GetShortcut(qb::fromutf8(entry.name), static_cast<int32_t>(m.id), &entry.flags, &entry.key);
    entry.keytext = ShortcutKeyText(entry.flags, entry.key);
    entry.command = m.id;
    list->push_back(entry);
  }
}

}  // namespace

void CollectMenuShortcuts(uint32_t menuid, const CShortcutTable* table, CUiShortcutList* list) {
  if (const qb::menubar* menu = qb::res::menu(menuid)) CollectMenuShortcuts(*menu, table, list);
}

void CollectMenuShortcuts(const qb::menubar& menu, const CShortcutTable* table, CUiShortcutList* list) {
  if (list != nullptr) walk(menu.items, table, std::string(), list);
}

void BuildShortcutList(const std::string& source, uint32_t menuid, CUiShortcutList* list) {
  // After this test MakeShortcutTable always yields a table, so those made below need no null
  // check.
  if (menuid != 129 && menuid != 130 && menuid != 426) return;
  std::unique_ptr<CShortcutTable> table;
  if (source == "PROFILE") {
    table = MakeShortcutTable(menuid);
    std::string file = FindKeyMapFile(ChosenProfile(menuid));
    // An empty chosen name ends here too: FindKeyMapFile refuses it, as it does a name with folder
    // parts, and returns an empty path.
    if (file.empty()) file = FindKeyMapFile(kDefaultProfileName);
    if (!file.empty()) LoadKeyMap(table.get(), file);
  } else if (source == "LOCAL" || source == "SYSTEM") {
    table = MakeShortcutTable(menuid);
    table->Load(source == "LOCAL" ? kDefaultsUser : kDefaultsSystem, 1);
  }
  CollectMenuShortcuts(menuid, table.get(), list);
}

namespace {

// The slot is filled when it is empty; later calls return the same list, whatever has changed in
// the files or settings since.
CUiShortcutList& listof(std::unique_ptr<CUiShortcutList>& list, const char* source, uint32_t menuid) {
  if (list == nullptr) {
    list = std::make_unique<CUiShortcutList>();
    BuildShortcutList(source, menuid, list.get());
  }
  return *list;
}

}  // namespace

CUiShortcutList& GetProfileShortcuts() { return listof(profilelist, "PROFILE", 130); }
CUiShortcutList& GetLocalMfgShortcuts() { return listof(localmfg, "LOCAL", 426); }
CUiShortcutList& GetSystemMfgShortcuts() { return listof(systemmfg, "SYSTEM", 426); }
CUiShortcutList& GetLocal3DShortcuts() { return listof(local3d, "LOCAL", 129); }
CUiShortcutList& GetSystem3DShortcuts() { return listof(system3d, "SYSTEM", 129); }

void ReloadProfileShortcuts() {
  if (profilelist == nullptr) return;
  // Emptied and refilled in place, so references from GetProfileShortcuts stay valid, though
  // pointers to single items do not. A list never built is left alone, as its first use reads the
  // current profile anyway.
  profilelist->clear();
  BuildShortcutList("PROFILE", 130, profilelist.get());
}

// Ends the life of the lists handed out by the getters above, so references kept from them must
// not be used afterwards; the next getter call builds its list anew.
void FreeShortcutLists() {
  profilelist.reset();
  localmfg.reset();
  systemmfg.reset();
  local3d.reset();
  system3d.reset();
}
