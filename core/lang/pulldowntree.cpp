#include "core/lang/pulldowntree.h"

#include <algorithm>
#include <cstring>

#include "core/lang/consoleline.h"
#include "korvid/runcommand.h"
#include "korvid/windowmenus.h"
#include "platform/base/codepage.h"

namespace {

zmenurec* menuat(int m) { return getmenu(m); }

zmenurec* current() { return getmenu(gmenus.curmenu); }

// The current item: an entry of the current menu, or, after the walk for
// work entered a sub-menu, the parent's entry that opens it.
zmenuentry* currentitem() {
  zmenurec* rec = getmenu(gmenus.curitemmenu);
  if (rec == nullptr || gmenus.curentry < 0 || gmenus.curentry >= rec->entrycount) return nullptr;
  return &rec->entries[gmenus.curentry];
}

void setcursor(int menu, int itemmenu, int entry) {
  gmenus.curmenu = static_cast<int16_t>(menu);
  gmenus.curitemmenu = static_cast<int16_t>(itemmenu);
  gmenus.curentry = static_cast<int16_t>(entry);
}

// Copies at most size - 1 bytes of whole characters and terminates.
void copytext(char* dest, int size, const char* text, int length) {
  if (text == nullptr || length < 0) length = 0;
  const size_t n = qb::wholechars(text, static_cast<size_t>(length), static_cast<size_t>(size - 1));
  if (n > 0) std::memcpy(dest, text, n);
  dest[n] = '\0';
}

int textlength(const char* text) { return text != nullptr ? static_cast<int>(std::strlen(text)) : 0; }

// Takes the record of the next menu (a kept one is used again).
int takemenu(const char* name) {
  if (gmenus.count >= kMaxMenus) return -1;
  return addmenu(name);
}

// Moves menu m to the last place in use and takes it out of use: the menus
// after it move down one place and its record waits at the old last place.
void dropmenu(int m) {
  zmenurec* rec = gmenus.menus[m];
  const int last = gmenus.count - 1;
  for (int i = m; i < last; ++i) gmenus.menus[i] = gmenus.menus[i + 1];
  gmenus.menus[last] = rec;
  --gmenus.count;
  // Sub-menu numbers of the items of every record follow the move, those of
  // records out of use too: a dropped menu is cleared after its move.
  for (int i = 0; i < kMaxMenus; ++i) {
    zmenurec* r = gmenus.menus[i];
    if (r == nullptr) continue;
    for (int e = 0; e < r->entrycount; ++e) {
      int16_t& s = r->entries[e].submenu;
      if (s == m) s = -1;
      else if (s > m) --s;
    }
  }
  if (gmenus.curmenu == m) gmenus.curmenu = -1;
  else if (gmenus.curmenu > m) --gmenus.curmenu;
  if (gmenus.curitemmenu == m) {
    gmenus.curitemmenu = -1;
    gmenus.curentry = -1;
  } else if (gmenus.curitemmenu > m) {
    --gmenus.curitemmenu;
  }
}

void clearmenu(zmenurec* rec, int depth) {
  if (rec == nullptr || depth > kMaxMenus) return;
  for (int e = 0; e < rec->entrycount; ++e) {
    zmenuentry& item = rec->entries[e];
    const int sub = item.submenu;
    item.submenu = -1;
    if ((item.kind == kMenuSub || item.kind == kMenuSubAlt) && sub > 0 && sub < gmenus.count) {
      zmenurec* subrec = gmenus.menus[sub];
      if (subrec == rec) continue;
      dropmenu(sub);
      clearmenu(subrec, depth + 1);
    }
  }
  rec->entrycount = 0;
}

void markupdate(int m, int depth) {
  zmenurec* rec = menuat(m);
  if (rec == nullptr || depth > kMaxMenus) return;
  if (rec->state == kMenuInUse) rec->state = kMenuToUpdate;
  for (int e = 0; e < rec->entrycount; ++e) {
    const zmenuentry& item = rec->entries[e];
    if (item.kind == kMenuSubAlt && item.submenu > 0 && item.submenu != m) markupdate(item.submenu, depth + 1);
  }
}

// Depth-first search below menu m for a sub-menu to build or update.
int findwork(int m, int depth) {
  zmenurec* rec = menuat(m);
  if (rec == nullptr || depth > kMaxMenus) return 0;
  for (int e = 0; e < rec->entrycount; ++e) {
    const zmenuentry& item = rec->entries[e];
    if (item.kind != kMenuSub && item.kind != kMenuSubAlt) continue;
    zmenurec* sub = menuat(item.submenu);
    if (sub == nullptr || item.submenu == m) continue;
    if (sub->state == kMenuToBuild || sub->state == kMenuToUpdate) {
      setcursor(item.submenu, m, e);
      return sub->state == kMenuToBuild ? 1000 : 1001;
    }
    if (sub->state == kMenuInUse) {
      const int found = findwork(item.submenu, depth + 1);
      if (found != 0) return found;
    }
  }
  return 0;
}

void padto260(char* out, const char* text) {
  const size_t n = std::min<size_t>(std::strlen(text), kMenuTextSize);
  std::memcpy(out, text, n);
  std::memset(out + n, ' ', kMenuTextSize - n);
}

}  // namespace

void pdreset() {
  gmenus.count = 0;
  const int root = takemenu(" (root) ");
  if (root >= 0) gmenus.menus[root]->state = kMenuInUse;
  setcursor(root, -1, -1);
  installsignal();
}

int pdtrimname(const char* text, int length, char* out) {
  if (text == nullptr || length < 0) length = 0;
  int a = 0;
  while (a < length && text[a] == ' ') ++a;
  const int n = static_cast<int>(qb::wholechars(text + a, static_cast<size_t>(length - a), kPullNameMax));
  int e = n;
  while (e > 0 && text[a + e - 1] == ' ') --e;
  if (e > 0) std::memcpy(out, text + a, static_cast<size_t>(e));
  out[e] = '\0';
  return e;
}

int pdnewmenu(const char* name, int length) {
  char trimmed[kPullNameMax + 1];
  pdtrimname(name, length, trimmed);
  const int m = takemenu(trimmed);
  if (m >= 0) gmenus.menus[m]->state = kMenuToBuild;
  return m;
}

int pdfindmenu(const char* name, int length) {
  char want[kPullNameMax + 1];
  pdtrimname(name, length, want);
  for (int m = 1; m < gmenus.count; ++m) {
    char have[kPullNameMax + 1];
    const zmenurec* rec = gmenus.menus[m];
    pdtrimname(rec->name, textlength(rec->name), have);
    if (std::strcmp(have, want) == 0) return m;
  }
  return -1;
}

void pdclearmenu(int menu) { clearmenu(menuat(menu), 0); }

int pdadditem(const char* name, int namelength, int type, const char* text1, int text1length,
              const char* text2, int text2length, const uint8_t* label, int width, int32_t flag,
              const char* subname, int subnamelength, int32_t value) {
  zmenurec* rec = current();
  if (rec == nullptr || rec->entrycount >= kPullItems) return -1;
  const int e = rec->entrycount;
  zmenuentry& item = rec->entries[e];
  std::memset(&item, 0, sizeof item);
  char trimmed[kPullNameMax + 1];
  pdtrimname(name, namelength, trimmed);
  std::strcpy(item.name, trimmed);
  item.kind = static_cast<int16_t>(type);
  item.flag = flag;
  item.enabled = flag > 0 ? 1 : 0;
  copytext(item.text1, kMenuTextSize, text1, text1length);
  item.text1len = static_cast<int16_t>(std::strlen(item.text1));
  copytext(item.text2, kMenuTextSize, text2, text2length);
  item.text2len = static_cast<int16_t>(std::strlen(item.text2));
  if (width < 0) width = 0;
  if (width > kMenuCondSize) width = kMenuCondSize;
  if (label != nullptr && width > 0) std::memcpy(item.label, label, static_cast<size_t>(width));
  item.width = static_cast<int16_t>(width);
  item.values[0] = value;
  item.submenu = -1;
  if (type == kMenuSub || type == kMenuSubAlt) item.submenu = static_cast<int16_t>(pdfindmenu(subname, subnamelength));
  rec->entrycount = static_cast<int16_t>(e + 1);
  setcursor(gmenus.curmenu, gmenus.curmenu, e);
  return e;
}

void pdrootbutton(const char* text, int length) {
  zmenurec* root = menuat(0);
  if (root == nullptr) return;
  root->entrycount = 0;
  clearmenubar();
  setcursor(0, -1, -1);
  pdadditem(text, length, kMenuTitle, "", 0, "", 0, nullptr, 0, 1, "", 0, 0);
}

void pdaddroot(const char* name, const int32_t values[2], const char* text1, const char* text2,
               int32_t flag) {
  const zmenustate saved = gmenus;
  setcursor(0, -1, -1);
  const int e = pdadditem(name, textlength(name), kMenuSub, text1, textlength(text1), text2, textlength(text2),
                          nullptr, 0, flag, name, textlength(name), values[0]);
  if (e >= 0) menuat(0)->entries[e].values[1] = values[1];
  setcursor(saved.curmenu, saved.curitemmenu, saved.curentry);
}

void pdaddrootdivider(const char* name, const char* text1, int32_t flag) {
  const zmenustate saved = gmenus;
  setcursor(0, -1, -1);
  pdadditem(name, textlength(name), kMenuCommandAlt, text1, textlength(text1), " ", 1, nullptr, 0, flag, "", 0, 0);
  setcursor(saved.curmenu, saved.curitemmenu, saved.curentry);
}

zmenukey* pdaddentry(const char* menuname, int namelength, char key, const char* text1,
                     const char* text2, const uint8_t* label, int width) {
  zmenurec* rec = menuat(pdfindmenu(menuname, namelength));
  if (rec == nullptr || rec->keycount >= kPullFastKeys) return nullptr;
  zmenukey& k = rec->keys[rec->keycount++];
  std::memset(&k, 0, sizeof k);
  k.letter = key;
  copytext(k.text1, kMenuTextSize, text1, textlength(text1));
  copytext(k.text2, kMenuTextSize, text2, textlength(text2));
  if (width < 0) width = 0;
  if (width > kMenuCondSize) width = kMenuCondSize;
  if (label != nullptr && width > 0) std::memcpy(k.condition, label, static_cast<size_t>(width));
  k.condlength = static_cast<int16_t>(width);
  return &k;
}

int pdfirstitem() {
  zmenurec* rec = current();
  if (rec == nullptr || rec->entrycount == 0) return 0;
  setcursor(gmenus.curmenu, gmenus.curmenu, 0);
  return 1;
}

int pdnextitem() {
  zmenurec* rec = current();
  if (rec == nullptr || rec->entrycount == 0 || gmenus.curitemmenu != gmenus.curmenu || gmenus.curentry < 0 ||
      gmenus.curentry >= rec->entrycount) {
    outline("*** Internal pulldown menu error (pdloopnext).");
    return 0;
  }
  if (gmenus.curentry + 1 >= rec->entrycount) return 0;
  ++gmenus.curentry;
  return 1;
}

void pdentersubmenu() {
  const zmenuentry* item = currentitem();
  if (item == nullptr) return;
  const int sub = item->submenu;
  if (menuat(sub) == nullptr) return;
  setcursor(sub, -1, -1);
}

void pdmarkdivider() {
  if (zmenuentry* item = currentitem()) item->separator = 1;
}

void pdgetlabel(uint8_t* buffer, int* width) {
  *width = 0;
  const zmenuentry* found = currentitem();
  if (found == nullptr) return;
  const zmenuentry& item = *found;
  std::memset(buffer, ' ', kMenuCondSize);
  std::memcpy(buffer, item.label, static_cast<size_t>(item.width));
  *width = item.width;
}

int pdgettexts(char* first, char* second) {
  const zmenuentry* found = currentitem();
  if (found == nullptr) return 0;
  const zmenuentry& item = *found;
  padto260(first, item.text1);
  padto260(second, item.text2);
  return item.kind == kMenuCommandAlt ? 0 : 1;
}

int pdgetentrytexts(int menu, int entry, char* first, char* second) {
  zmenurec* rec = menuat(menu);
  if (rec == nullptr || entry < 0 || entry >= rec->keycount) return 0;
  padto260(first, rec->keys[entry].text1);
  padto260(second, rec->keys[entry].text2);
  return 1;
}

void pdsetstate(int32_t value) {
  if (zmenuentry* item = currentitem()) item->state = value;
}

int pdmenuaction(int action) {
  zmenurec* rec = current();
  if (rec == nullptr) return 0;
  switch (action) {
    case 1:
      if (rec->entrycount == 0) return 0;
      rec->state = kMenuInUse;
      return 1;
    case 2:
      clearmenu(rec, 0);
      rec->state = kMenuToBuild;
      return 1;
    case 3:
      markupdate(gmenus.curmenu, 0);
      return 1;
    default:
      return 0;
  }
}

void pdmarkupdate(int menu) { markupdate(menu, 0); }

int pdfindwork() { return findwork(0, 0); }

void pdsetcurrent(int menu) { setcursor(menuat(menu) != nullptr ? menu : -1, -1, -1); }
