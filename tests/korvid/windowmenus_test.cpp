// The text window's menu bar built from the language's menus: identifiers,
// the order of the bar, entry texts, decoding of commands and Ctrl keys.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/menurecords.h"
#include "headlesswindows.h"
#include "korvid/windowmenus.h"
#include "platform/base/codepage.h"

namespace {

using WindowMenus = HeadlessWindowsTest;

// Only the top level is listed, and separators are dropped, so an index into this list can differ
// from one into bar.items.
std::vector<std::string> bartexts(const qb::menubar& bar) {
  std::vector<std::string> out;
  for (const qb::menuitem& i : bar.items)
    if (i.kind != qb::menuitemkind::separator) out.push_back(i.text);
  return out;
}

TEST(WindowMenuIds, IdentifiersNameTheMenuAndTheEntry) {
  // 1207 is 1000 + 2 * 100 + 7. The pair 49 and 99 below has the largest two-digit entry, where a
  // carry into the menu number would show.
  EXPECT_EQ(menucommandid(2, 7), 1207u);
  int m = 0, e = 0;
  splitcommandid(1207, &m, &e);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(e, 7);
  splitcommandid(menucommandid(49, 99), &m, &e);
  EXPECT_EQ(m, 49);
  EXPECT_EQ(e, 99);
}

TEST(WindowMenuTexts, EntryNamesBecomeMenuTexts) {
  struct Case {
    const char* name;
    int kind;
    const char* text;
  } cases[] = {
      {"Copy Ctrl+C", kMenuCommand, "Copy\tCtrl+C"},
      {"Ctrl+X", kMenuCommand, "Ctrl+X"},
      {"#1Grid", kMenuCommand, "Grid"},
      {"*Snap", kMenuCommand, "Snap"},
      {"Open", kMenuDialog, "Open..."},
  };
  // A key name goes behind a tab only when text stands before it, so "Ctrl+X" alone is left as it
  // is. The leading marks "#1" and "*" are dropped, and a dialog entry gets three dots.
  for (const Case& c : cases) EXPECT_EQ(menuentrytext(c.name, c.kind), c.text) << c.name;
  // Forty double-byte characters are 120 bytes of UTF-8: cut to whole
  // characters within 50 bytes.
  std::string gbk;
  for (int i = 0; i < 40; ++i) gbk += "\xB0\xA1";
  const std::string t = menuentrytext(gbk.c_str(), kMenuCommand);
  // Each character takes three bytes, so 16 of them fit into 50 bytes as 48; in the double-byte
  // code page the same 16 are 32 bytes.
  EXPECT_EQ(t.size(), 48u);
  EXPECT_EQ(qb::fromutf8(t), gbk.substr(0, 32));
}

TEST_F(WindowMenus, TheRootMakesTheBarFirstEntryFirstThenTheRestBackwards) {
  // Menu 0 is the root, and its entries become the bar.
  for (const char* name : {"A", "B", "C", "D"}) addmenuentry(0, name, kMenuCommand, false, true, -1);
  // The two flags are checked and enabled, in that order. Added last, this entry comes second on
  // the bar, because everything after the first entry is reversed.
  addmenuentry(0, "#1Ruler", kMenuCommand, true, false, -1);
  const qb::menubar bar = buildmenubar();
  EXPECT_EQ(bartexts(bar), (std::vector<std::string>{"A", "Ruler", "D", "C", "B"}));
  const qb::menuitem& ruler = bar.items[1];
  EXPECT_EQ(ruler.checkstyle, qb::menucheckstyle::checkbox);
  EXPECT_TRUE(ruler.checked);
  EXPECT_FALSE(ruler.enabled);
  EXPECT_EQ(bar.items[2].kind, qb::menuitemkind::separator);
  EXPECT_EQ(bar.items[0].id, menucommandid(0, 0));
  // Shown on the text window, the title item drawn by the window itself.
  rebuildmenubar();
  ASSERT_NE(host_->getmenubar(text_), nullptr);
  EXPECT_EQ(bartexts(*host_->getmenubar(text_)).size(), 5u);
  // Resetting does not take the bar away: a single owner-drawn item remains.
  resetmenubar();
  ASSERT_EQ(host_->getmenubar(text_)->items.size(), 1u);
  EXPECT_EQ(host_->getmenubar(text_)->items[0].kind, qb::menuitemkind::ownerdraw);
}

TEST_F(WindowMenus, SubMenusBecomePopupsWithTheirEntries) {
  const int edit = addmenu("Edit");
  addmenuentry(edit, "Undo Ctrl+Z", kMenuCommand, false, true, -1);
  // The last argument names the menu to open, where other entries pass -1. The popup's entries
  // carry identifiers with that menu's number, not the root's.
  addmenuentry(0, "Edit", kMenuSub, false, true, edit);
  const qb::menubar bar = buildmenubar();
  ASSERT_EQ(bar.items.size(), 1u);
  EXPECT_EQ(bar.items[0].kind, qb::menuitemkind::popup);
  ASSERT_EQ(bar.items[0].items.size(), 1u);
  EXPECT_EQ(bar.items[0].items[0].text, "Undo\tCtrl+Z");
  EXPECT_EQ(bar.items[0].items[0].id, menucommandid(edit, 0));
}

TEST_F(WindowMenus, CommandsAndCtrlKeysChooseEntries) {
  const int file = addmenu("File");
  addmenuentry(file, "Save", kMenuCommand, false, true, -1);
  addmenuentry(file, "COMMAND", kMenuCommand, false, true, -1);
  addmenuentry(0, "File", kMenuSub, false, true, file);
  addmenukey(file, 'S', "Save", "", "SAVE", 0);
  // Both start at -1, so a result of 0 proves that the call wrote it.
  int event = -1, accept = -1;
  menucommand(menucommandid(file, 0), &event, &accept);
  EXPECT_EQ(event, kEventMenuCommand);
  EXPECT_EQ(accept, 0);
  menucommand(menucommandid(file, 1), &event, &accept);
  EXPECT_EQ(accept, 1);  // the command entry answers at the command column
  // The menu has entries 0 and 1 only, and menu 30 below does not exist. Either way the event is
  // 0, and no entry is chosen.
  menucommand(menucommandid(file, 2), &event, &accept);
  EXPECT_EQ(event, 0);
  menucommand(menucommandid(30, 0), &event, &accept);
  EXPECT_EQ(event, 0);
  // Ctrl with a letter arrives as its place in the alphabet, 19 for S. The same code without Ctrl
  // is ignored, and so is Q, which has no key in any menu.
  menuaccelerator('S' - 'A' + 1, true, &event);
  EXPECT_EQ(event, kEventMenuKey);
  EXPECT_EQ(gmenus.chosenkeymenu, file);
  EXPECT_EQ(gmenus.chosenkey, 0);
  menuaccelerator('S' - 'A' + 1, false, &event);
  EXPECT_EQ(event, 0);
  menuaccelerator('Q' - 'A' + 1, true, &event);
  EXPECT_EQ(event, 0);
  // Through the input loop: Ctrl with S typed in the text window.
  host_->postkey(text_, 'S', false, true);
  zinputrequest r = wait(kInputSelect);
  EXPECT_EQ(r.event, kEventMenuKey);
  EXPECT_EQ(r.character, ' ');
}

TEST(WindowMenuTitle, TitleItemLeavesRoomForItsPadding) {
  // The item gets 400 - 15 - 16 = 369; for a width of 20 the result would be -11 and is held at 0.
  EXPECT_EQ(measuretitleitem(nullptr, 400, 16), 400 - 15 - 16);
  EXPECT_EQ(measuretitleitem(nullptr, 20, 16), 0);
}

TEST_F(WindowMenus, NamesAreKeptWithinTheirRecords) {
  const std::string longname(200, 'n');
  const int e = addmenuentry(0, longname.c_str(), kMenuCommand, false, true, -1);
  ASSERT_GE(e, 0);
  EXPECT_EQ(std::string(getmenu(0)->entries[e].name).size(), 80u);
  // Starts at 1 because the long name already took the first place. The menu is full after the
  // loop, and a further entry is refused with -1.
  for (int i = 1; i < kMaxMenuEntries; ++i) addmenuentry(0, "x", kMenuCommand, false, true, -1);
  EXPECT_EQ(addmenuentry(0, "one too many", kMenuCommand, false, true, -1), -1);
}

}  // namespace
