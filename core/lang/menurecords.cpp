/*
 * Keeps the pull-down menus as heap records in gmenus.menus, where the index is the menu number.
 * Slots below count are live; a record left at or beyond count is wiped and reused by addmenu. A
 * menu must exist before addmenuentry or addmenukey can fill it, and both answer -1 for a bad
 * number or a full list.
 */
#include "core/lang/menurecords.h"

#include <cstring>

#include "korvid/windowmenus.h"
#include "platform/base/codepage.h"

zmenustate gmenus = [] {
  zmenustate s{};
  // Zero is a valid menu and entry number, so "none" needs -1 here rather than the zero fill.
  s.chosenmenu = -1;
  s.chosenkeymenu = -1;
  s.curmenu = -1;
  s.curentry = -1;
  s.curitemmenu = -1;
  return s;
}();

namespace {

void copyname(char* dest, int size, const char* text) {
  const size_t len = text != nullptr ? std::strlen(text) : 0;
  const size_t n = qb::wholechars(text, len, static_cast<size_t>(size - 1));
  if (n > 0) std::memcpy(dest, text, n);
  dest[n] = '\0';
}

void dropall() {
  // Covers every slot, not just those below count, because records kept for reuse must be deleted
  // too. The reset values are left alone.
  for (int i = 0; i < kMaxMenus; ++i) {
    delete gmenus.menus[i];
    gmenus.menus[i] = nullptr;
  }
  gmenus.count = 0;
  gmenus.allocated = 0;
  gmenus.curmenu = -1;
  gmenus.curentry = -1;
  gmenus.curitemmenu = -1;
  gmenus.chosenmenu = -1;
  gmenus.chosenentry = 0;
  gmenus.chosenkeymenu = -1;
  gmenus.chosenkey = 0;
}

}  // namespace

void resetmenustate(int a, int b, int c) {
  dropall();
  gmenus.resetvalues[0] = static_cast<int16_t>(a);
  gmenus.resetvalues[1] = static_cast<int16_t>(b);
  gmenus.resetvalues[2] = static_cast<int16_t>(c);
}

void resetrootmenu() {
  dropall();
  // The drop has set count to 0, so the root becomes menu 0.
  addmenu(" (root) ");
  initmenus();
}

int findmenuindex(const zmenurec* menu) {
  for (int i = 0; i < gmenus.count; ++i)
    if (gmenus.menus[i] == menu) return i;
  return -1;
}

zmenurec* getmenu(int number) {
  return number >= 0 && number < gmenus.count ? gmenus.menus[number] : nullptr;
}

int addmenu(const char* name) {
  if (gmenus.count >= kMaxMenus) return -1;
  zmenurec* m = gmenus.menus[gmenus.count];
  // With count 2 and a kept record in slot 2, that record is zeroed and becomes menu 2, while
  // allocated stays unchanged.
  if (m == nullptr) {
    m = new zmenurec{};
    ++gmenus.allocated;
  } else {
    std::memset(m, 0, sizeof *m);
  }
  copyname(m->name, kMenuNameSize, name);
  gmenus.menus[gmenus.count] = m;
  return gmenus.count++;
}

int addmenuentry(int menu, const char* name, int kind, bool separator, bool enabled, int submenu) {
  zmenurec* m = getmenu(menu);
  if (m == nullptr || m->entrycount >= kMaxMenuEntries) return -1;
  zmenuentry& e = m->entries[m->entrycount];
  e = zmenuentry{};
  copyname(e.name, kMenuNameSize, name);
  e.kind = static_cast<int16_t>(kind);
  e.separator = separator ? 1 : 0;
  e.enabled = enabled ? 1 : 0;
  e.submenu = static_cast<int16_t>(submenu);
  return m->entrycount++;
}

int addmenukey(int menu, char letter, const char* text1, const char* text2, const char* command,
               int reference) {
  zmenurec* m = getmenu(menu);
  if (m == nullptr || m->keycount >= kMaxMenuKeys) return -1;
  zmenukey& k = m->keys[m->keycount];
  // Also clears the condition fields, for which there are no arguments, so the key starts without
  // a condition.
  k = zmenukey{};
  k.letter = static_cast<char>(qb::upperascii(letter));
  copyname(k.text1, kMenuTextSize, text1);
  copyname(k.text2, kMenuTextSize, text2);
  copyname(k.command, kMenuKeyCommandSize, command);
  k.reference = static_cast<int16_t>(reference);
  return m->keycount++;
}

void freemenurecords() { dropall(); }
