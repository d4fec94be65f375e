/*
 * Turns the menu records into menu bars for the host and turns the host's answers back into a
 * chosen menu and entry. Building is recursive: buildmenubar hands the root's entries to
 * appendentry, entryitem makes one item, and a pull-down leads back into buildmenu. showbar gives
 * the finished bar to the text window and does nothing while the host or that window is missing.
 * An item's id carries its menu and entry index, so menucommand needs no table besides the
 * records; it and menuaccelerator leave the choice in gmenus. The bar holds copies of names and
 * flags, so a changed record shows only after a rebuild.
 */
#include "korvid/windowmenus.h"

#include <cstring>

#include "core/lang/evaluate.h"
#include "core/lang/formlevels.h"
#include "core/lang/menurecords.h"
#include "korvid/cmdoptions.h"
#include "korvid/cmdwindows.h"
#include "platform/base/codepage.h"

namespace {

constexpr size_t kMenuTextBytes = 50;
constexpr int32_t kSystemFontHeight = 16;
constexpr qb::colorref kInactiveCaption = qb::rgbcolor(191, 205, 219);
constexpr qb::colorref kMenuColour = qb::rgbcolor(240, 240, 240);
constexpr qb::colorref kTitleColour = qb::rgbcolor(35, 35, 35);

int gcommandcolumn = 0;

// What the bar's title item shows: the root's first entry, a blank when
// there are no menus.
std::string titletext() {
  const zmenurec* root = getmenu(0);
  std::string t = root != nullptr && root->entrycount > 0 ? root->entries[0].name : " ";
  t = qb::toutf8(t);
  t.resize(qb::wholeutf8(t, kMenuTextBytes));
  return t;
}

// Uses getmenu(menu) untested: the callers make sure that the menu exists and that index is below
// its entry count.
qb::menuitem entryitem(int menu, int index) {
  const zmenuentry& e = getmenu(menu)->entries[index];
  qb::menuitem item;
  switch (e.kind) {
    case kMenuSub:
    case kMenuSubAlt:
      // An entry that names its own menu gets an empty popup; following it would call buildmenu
      // for the same menu without end. A submenu of 0, the root, or one that does not exist is
      // treated alike.
      if (e.submenu > 0 && e.submenu != menu && getmenu(e.submenu) != nullptr) {
        item = buildmenu(e.submenu);
      } else {
        item.kind = qb::menuitemkind::popup;
      }
      // Replaces the text buildmenu took from the submenu's own name; the entry's name is what the
      // user sees.
      item.text = menuentrytext(e.name, e.kind);
      break;
    case kMenuTitle:
      item.kind = qb::menuitemkind::ownerdraw;
      item.enabled = false;
      break;
    default:
      item.kind = qb::menuitemkind::command;
      item.text = menuentrytext(e.name, e.kind);
      // The mark chooses the style and the next character the state: "#1Grid" is a ticked
      // checkbox, "*0Grid" a radio item that is off. menuentrytext takes both characters off the
      // text.
      if (e.name[0] == '*' || e.name[0] == '#') {
        item.checkstyle = e.name[0] == '#' ? qb::menucheckstyle::checkbox : qb::menucheckstyle::radio;
        item.checked = e.name[1] == '1';
      }
      item.enabled = e.enabled != 0;
      break;
  }
  item.id = menucommandid(menu, index);
  return item;
}

void appendentry(int menu, int index, std::vector<qb::menuitem>* out) {
  out->push_back(entryitem(menu, index));
  const zmenuentry& e = getmenu(menu)->entries[index];
  // The separator follows its entry and takes no index of its own, so the ids still match the
  // record's entries.
  if (e.separator != 0 && e.kind != kMenuTitle) {
    qb::menuitem sep;
    sep.kind = qb::menuitemkind::separator;
    out->push_back(sep);
  }
}

void showbar(const qb::menubar& bar) {
  qb::WindowHost* host = qb::windowhost();
  const qb::windowid text = textwindowid();
  if (host == nullptr || text == qb::kNoWindow) return;
  host->setmenubar(text, bar);
  host->drawmenubar(text);
}

// a ends with a terminator, b is a field of blen characters padded with blanks and perhaps without
// one. Trailing blanks on either side do not count: "Go" equals "Go   ".
bool sametrimmed(const char* a, const char* b, size_t blen) {
  size_t alen = std::strlen(a);
  while (alen > 0 && a[alen - 1] == ' ') --alen;
  while (blen > 0 && b[blen - 1] == ' ') --blen;
  return alen == blen && std::memcmp(a, b, alen) == 0;
}

}  // namespace

// Undoes menucommandid: 1307 gives 307, so menu 3, entry 7. The pair comes back intact for entries
// 0 to 99; an index of 100 would read as entry 0 of the next menu.
void splitcommandid(uint32_t id, int* menu, int* entry) {
  const int v = static_cast<int>(id) - 1000;
  *menu = v / 100;
  *entry = v % 100;
}

// Works in a fixed order: mark off, dots on, tab in, then UTF-8 and the cut, because the limit
// counts UTF-8 bytes. A null name counts as empty.
std::string menuentrytext(const char* name, int kind) {
  std::string t = name != nullptr ? name : "";
  if (!t.empty() && (t[0] == '*' || t[0] == '#')) {
    const bool flag = t.size() > 1 && (t[1] == '0' || t[1] == '1');
    t.erase(0, flag ? 2 : 1);
  }
  if (kind == kMenuDialog) t += "...";
  // The accelerator text goes right-aligned: the character before the first
  // "Ctrl" (never the first character) becomes a tab.
  size_t prev = 0;
  // "Save Ctrl+S" becomes "Save", a tab and "Ctrl+S": prev stands on the blank, which the tab
  // replaces. Stepping by charlen keeps prev at the start of a character, so one of several bytes
  // is dropped whole.
  for (size_t i = 0; i < t.size(); i += qb::charlen(t.c_str() + i)) {
    if (i > 0 && t.compare(i, 4, "Ctrl") == 0) {
      t = t.substr(0, prev) + '\t' + t.substr(i);
      break;
    }
    prev = i;
  }
  t = qb::toutf8(t);
  t.resize(qb::wholeutf8(t, kMenuTextBytes));
  return t;
}

// A missing menu gives a popup without text or items, so callers need not test for it.
qb::menuitem buildmenu(int menu) {
  qb::menuitem popup;
  popup.kind = qb::menuitemkind::popup;
  const zmenurec* m = getmenu(menu);
  if (m == nullptr) return popup;
  popup.text = menuentrytext(m->name, kMenuSub);
  for (int i = 0; i < m->entrycount; ++i) appendentry(menu, i, &popup.items);
  return popup;
}

qb::menubar buildmenubar() {
  qb::menubar bar;
  const zmenurec* root = getmenu(0);
  if (root == nullptr || root->entrycount == 0) return bar;
  appendentry(0, 0, &bar.items);
  // Four root entries appear as 0, 3, 2, 1. The ids keep the root index, so the changed order does
  // not matter to menucommand.
  for (int i = root->entrycount - 1; i >= 1; --i) appendentry(0, i, &bar.items);
  return bar;
}

void resetmenubar() {
  qb::menubar bar;
  qb::menuitem title;
  title.kind = qb::menuitemkind::ownerdraw;
  title.enabled = false;
  title.id = menucommandid(0, 0);
  bar.items.push_back(title);
  showbar(bar);
}

void rebuildmenubar() { showbar(buildmenubar()); }

void clearmenubar() { showbar(qb::menubar{}); }

void initmenus() { resetmenubar(); }

// The check marks are drawn by the host from each item's check style: there
// are no bitmaps of our own to release.
void freemenubitmaps() {}

void resetmenupool() { resetmenustate(255, 84, 70); }

void menucommand(uint32_t id, int* event, int* accept) {
  *event = 0;
  *accept = 0;
  int m = 0, e = 0;
  splitcommandid(id, &m, &e);
  // Smaller ids are no menu commands and may decode to negative numbers: 900 would give menu -1,
  // entry 0.
  const zmenurec* menu = id >= 1000 ? getmenu(m) : nullptr;
  if (menu == nullptr || e < 0 || e >= menu->entrycount) return;
  gmenus.chosenmenu = static_cast<int16_t>(m);
  gmenus.chosenentry = static_cast<int16_t>(e);
  *event = kEventMenuCommand;
  if (sametrimmed(menu->entries[e].name, gcmdoptions.commandentry, sizeof gcmdoptions.commandentry))
    *accept = 1;
}

// Searches the direct pull-downs of kind kMenuSub in root order; code 3 looks for "C". A key whose
// condition fails ends the whole search, so the same letter in a later pull-down is not tried.
void menuaccelerator(int code, bool ctrl, int* event) {
  *event = 0;
  if (!ctrl || code < 1 || code > 26) return;
  const char letter = static_cast<char>('A' + code - 1);
  const zmenurec* root = getmenu(0);
  if (root == nullptr) return;
  for (int i = 0; i < root->entrycount; ++i) {
    const zmenuentry& e = root->entries[i];
    if (e.kind != kMenuSub) continue;
    const zmenurec* sub = getmenu(e.submenu);
    if (sub == nullptr) continue;
    for (int k = 0; k < sub->keycount; ++k) {
      const zmenukey& key = sub->keys[k];
      if (key.letter != letter) continue;
      // The first key of the letter decides: its condition must hold.
      if (!evalcondcode(key.condition, key.condlength)) return;
      // Together these name the key: the menu is the pull-down's number, not the root's, and the
      // key is an index into its keys.
      gmenus.chosenkeymenu = e.submenu;
      gmenus.chosenkey = static_cast<int16_t>(k);
      *event = kEventMenuKey;
      return;
    }
  }
}

// The name must equal the stored one exactly, marks such as "#1" included. The bar is rebuilt only
// when an entry matched, and later entries of the same name stay as they are.
void enablemenubyname(const char* name, bool on) {
  zmenurec* root = getmenu(0);
  if (root == nullptr || name == nullptr) return;
  for (int i = 0; i < root->entrycount; ++i) {
    if (std::strcmp(root->entries[i].name, name) != 0) continue;
    root->entries[i].enabled = on ? 1 : 0;
    rebuildmenubar();
    return;
  }
}

void enablecommandentry(bool on) {
  // One character longer than the field, which is padded with blanks and may fill its whole size;
  // the terminator then still has room.
  char name[sizeof gcmdoptions.commandentry + 1];
  std::memcpy(name, gcmdoptions.commandentry, sizeof gcmdoptions.commandentry);
  size_t n = sizeof gcmdoptions.commandentry;
  while (n > 0 && name[n - 1] == ' ') --n;
  name[n] = '\0';
  enablemenubyname(name, on);
}

void setcommandcolumn(int column) { gcommandcolumn = column; }
int commandcolumn() { return gcommandcolumn; }

// With a client width of 800 and a font height of 16 the start is 800 - 31 = 769; two entries with
// texts 40 wide take 56 each and leave 657. Without a device context the entries are not
// subtracted.
int32_t measuretitleitem(qb::DeviceContext* dc, int32_t clientwidth, int32_t fontheight) {
  if (fontheight <= 0) fontheight = kSystemFontHeight;
  // The bar pads every item by about a font height; the title item must
  // leave room for its own padding or the bar wraps onto a second row.
  int32_t width = clientwidth - (15 + fontheight);
  const zmenurec* root = getmenu(0);
  if (root != nullptr && dc != nullptr) {
    qb::dcfont previous = dc->font();
    qb::dcfont system;
    system.height = fontheight;
    dc->selectfont(system);
    // Starts at 1 because entry 0 is the title itself. A text that cannot be measured still costs
    // its padding.
    for (int i = 1; i < root->entrycount; ++i) {
      const std::string t = menuentrytext(root->entries[i].name, root->entries[i].kind);
      int32_t w = 0, h = 0;
      if (!dc->textextent(t.data(), static_cast<int>(t.size()), &w, &h)) w = 0;
      width -= w + fontheight;
    }
    dc->selectfont(previous);
  }
  return width < 0 ? 0 : width;
}

void drawtitleitem(qb::DeviceContext* dc, const qb::winrect& item, int32_t markerx, int32_t limit,
                   int32_t width) {
  if (dc == nullptr || item.empty()) return;
  const qb::dcrect clip{item.left, item.top, item.right, item.bottom};
  dc->setcliprect(&clip);
  if (markerx > 0) {
    dc->fillrect({item.left, item.top, item.left + markerx, item.bottom}, kInactiveCaption);
    dc->fillrect({item.left + markerx, item.top, item.left + markerx + width, item.bottom}, kMenuColour);
  }
  const std::string t = titletext();
  qb::dcfont previous = dc->font();
  qb::dcfont system;
  system.height = kSystemFontHeight;
  dc->selectfont(system);
  int32_t tw = 0, th = 0;
  if (!dc->textextent(t.data(), static_cast<int>(t.size()), &tw, &th)) tw = 0;
  const int32_t from = item.left + (markerx > 0 ? markerx : 0);
  int32_t right = item.right;
  if (limit > 0 && item.left + limit < right) right = item.left + limit;
  // Centres the title between the marker and the limit: from 100 to 400 with a text 60 wide, x is
  // 100 + 240 / 2 = 220. A text too wide for the room starts at from, and the clip cuts its end.
  int32_t x = from + (right - from - tw) / 2;
  if (x < from) x = from;
  const qb::colorref previouscolour = dc->textcolor();
  dc->settextcolor(kTitleColour);
  dc->setbkmode(qb::dcbkmode::transparent);
  dc->textout(x, item.top, t.data(), static_cast<int>(t.size()));
  // The caller's font and text colour come back; the clip is removed altogether and the background
  // mode stays transparent.
  dc->settextcolor(previouscolour);
  dc->selectfont(previous);
  dc->setcliprect(nullptr);
}
