// The keyboard shortcuts dialog: keys typed into its box, a key taken from
// the command that had it, system profiles saved under a new name, the
// choice kept in the user's settings, and the command that opens it.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/controlbars.h"
#include "app/keymaps.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/shortcutsdlg.h"
#include "app/stage.h"
#include "core/lang/message.h"
#include "platform/base/codepage.h"
#include "platform/base/registry.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "tests/app/doctesthelpers.h"
#include "tests/platform/qt/layoutcheck.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the line ends as written, and an existing file is replaced. The folder has to
// exist already, since a stream that fails to open drops the text without a word; SetUp and the
// split-folder test create theirs first.
void writefile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// One key assignment as a keymap file holds it. The flags are a sum: 1 for a virtual key, 4 for
// Shift, 8 for Ctrl, 16 for Alt, so 9 with 'S' is Ctrl+S and 13 is Ctrl+Shift+S.
struct binding {
  std::string name;  // UTF-8 menu text
  int flags, key, command;
};

// Builds the text of a whole profile file. Numbers are written in hex, so {"(S)保存", 9, 'S', 57603}
// becomes VirtKey=9, ShortCut=53, CommandID=e103. Names pass through fromutf8, and lookups by name
// in these tests convert the same way. Each record ends with its own underscore line and one more
// ends the file, so an empty list still gives a header and an end mark.
std::string keymap(const std::vector<binding>& rows) {
  std::string text = "DEFAULTS\nDesign Shortcuts\n\n";
  for (const binding& b : rows) {
    char values[160];
    std::snprintf(values, sizeof values, "VirtKey=%x\nShortCut=%x\nCommandID=%x\n", b.flags, b.key, b.command);
    text += "#" + qb::fromutf8(b.name) + "\n" + values + "\n_\n";
  }
  return text + "_\n";
}

// Finds a row by command rather than by a fixed index, so the tests do not depend on the list's
// order. The callers use the result as it comes, so the command must be one the dialog lists; -1
// means it is not.
int rowof(const CKeyboardShortcutsDlg& d, uint32_t command) {
  for (int k = 0; k < d.RowCount(); ++k)
    if (d.RowAt(k).command == command) return k;
  return -1;
}

// Gives each test a settings folder without keymap files and answers message boxes without showing
// them. Tests add their own modal hook, which runs in place of a dialog's loop: it receives the
// dialog, drives it, and its return value becomes the result of domodal.
class ShortcutsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(qb::regFilePath(qb::RegRoot::CurrentUser)).parent_path();
    fs::create_directories(folder_);
    clean();
    // Every box's text is recorded in order. Boxes with the Yes/No buttons get answer_, read at
    // the moment of the call, so a test can change its reply while a dialog is open; other boxes
    // get OK.
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return (c.flags & qb::kBoxYesNo) == qb::kBoxYesNo ? answer_ : qb::kAnswerOk;
    });
  }
  // The hooks go first because they refer to the fixture and to locals of the test body. The
  // profile choice, the loaded shortcut lists, the key state and the last message all outlive a
  // test, so each is reset before the next one runs.
  void TearDown() override {
    qb::desk::setmodalhook(nullptr);
    qb::desk::setmessageboxhook(nullptr);
    CShortcutsProfile none(nullptr, "");
    SaveShortcutsProfileChoice(none);
    clean();
    FreeShortcutLists();
    qb::desk::resetkeystate();
    clearmsg();
  }
  // Only keymap files directly in the folder are removed; the settings file beside them and any
  // subfolders stay.
  void clean() {
    for (const auto& e : fs::directory_iterator(folder_))
      if (e.path().extension() == ".kmap") fs::remove(e.path());
  }
  fs::path folder_;
  std::vector<std::string> boxes_;
  int answer_ = qb::kAnswerYes;
};

TEST_F(ShortcutsDialog, TheKeyBoxTakesKeysWithTheirModifiersAndIgnoresModifiersAlone) {
  qb::desk::setmodalhook([&](qb::desk::Dialog& dialog) -> int {
    auto& d = dynamic_cast<CKeyboardShortcutsDlg&>(dialog);
    EXPECT_EQ(d.RowCount(), 61);
    EXPECT_EQ(d.CurrentProfile(), kDefaultProfileName) << "no choice yet: the default profile";
    const int save = rowof(d, 57603);
    EXPECT_EQ(d.ListText(save, 0), "保存") << "the mnemonic is not shown";
    // Only the key column opens the box.
    d.OnRowDoubleClick(save, 0);
    // Column 0 holds the command's name and column 2 its key, so double clicks on 0 and 1 must
    // leave no row in edit.
    d.OnRowDoubleClick(save, 1);
    EXPECT_EQ(d.EditedRow(), -1);
    EXPECT_FALSE(d.KeyBox().IsOpen());
    d.OnRowDoubleClick(save, 2);
    EXPECT_EQ(d.EditedRow(), save);
    CAccelEdit& box = d.KeyBox();
    EXPECT_TRUE(box.IsOpen());
    // Checked while the key box is open, so that the box laid over the list is part of the layout
    // under test.
    for (const std::string& fault : qbtest::layoutfaults(d.widget())) ADD_FAILURE() << fault;
    EXPECT_FALSE(box.widget()->isHidden());
    // Through the real key route: Ctrl+Shift+S.
    QTest::keyClick(box.widget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // Lets messages still queued from the click be handled before the box's state is read.
    qb::desk::pumpmessages();
    // 1 + 4 + 8: virtual key, Shift and Ctrl.
    EXPECT_EQ(box.Flags(), 13);
    EXPECT_EQ(box.Key(), 'S');
    EXPECT_EQ(box.KeyText(), "Ctrl+Shift+S");
    // Modifiers alone, Tab, Caps Lock and the system keys change nothing.
    for (uint32_t vk : {uint32_t{qb::kKeyShift}, uint32_t{qb::kKeyControl}, uint32_t{qb::kKeyMenu},
                        uint32_t{qb::kKeyTab}, uint32_t{qb::kKeyCapital}, 91u, 92u}) {
      // The arguments after the key are Shift, Ctrl and Alt. The box must keep 13 and 'S' even
      // though both modifiers are reported as held.
      box.OnKeyPressed(vk, true, true, false);
      EXPECT_EQ(box.Flags(), 13) << vk;
      EXPECT_EQ(box.Key(), 'S') << vk;
    }
    // Alt+F5 replaces the pending Ctrl+Shift+S in the box only; the row is not touched until the
    // key is accepted.
    box.OnKeyPressed(qb::kKeyF1 + 4, false, false, true);
    EXPECT_EQ(box.Flags(), 1 | 16);
    // Esc restores the key the row had and leaves the box, nothing changed.
    box.OnKeyPressed(qb::kKeyEscape, false, false, false);
    // No profile file was written in this test and the row had no key, so going back to it gives
    // 0, neither F5 nor 'S'.
    EXPECT_EQ(box.Key(), 0);
    EXPECT_EQ(d.EditedRow(), -1);
    EXPECT_FALSE(box.IsOpen());
    EXPECT_TRUE(box.widget()->isHidden());
    EXPECT_FALSE(d.Modified());
    // The clear image empties the key; accepting it keeps the row empty.
    d.OnRowDoubleClick(save, 2);
    // Puts Ctrl+Q in the box first, so that the click on the clear image has something to remove.
    box.OnKeyPressed('Q', false, true, false);
    const qb::winrect c = box.ClearRect();
    box.sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, qb::makelparam(c.left + 2, c.top + 2));
    EXPECT_EQ(box.Key(), 0);
    EXPECT_EQ(box.Flags(), 0);
    d.OnKeyAccepted();
    EXPECT_EQ(d.RowAt(save).key, 0);
    EXPECT_EQ(d.ListText(save, 2), "");
    return qb::kAnswerCancel;
  });
  CKeyboardShortcutsDlg dialog;
  EXPECT_EQ(dialog.domodal(), qb::kAnswerCancel);
  // The streamed front() is evaluated only when the expectation fails, that is when the list is
  // not empty.
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(ShortcutsDialog, ATakenKeyLeavesItsOwnerAndAChangedSystemProfileIsSavedUnderANewName) {
  // The test settings hold both folders: every profile there is a system one.
  writefile(folder_ / "Quorbyx Default.kmap", keymap({{"(S)保存", 9, 'S', 57603}, {"(O)打开...", 9, 'O', 57601}}));
  std::vector<std::string> names;
  // Serves two dialogs. The name dialog opens from inside d.onok() below, so this hook is entered
  // a second time while the first call is still running; the template id tells them apart.
  qb::desk::setmodalhook([&](qb::desk::Dialog& dialog) -> int {
    if (dialog.templateid() == 12793) {
      // The system profile's own name is refused; a new one is taken.
      dialog.setdlgitemtext(7797, "Quorbyx Default");
      dialog.onok();
      // A refused name must leave the dialog open, which lets the same dialog be tried with three
      // names in turn.
      EXPECT_FALSE(dialog.ended());
      dialog.setdlgitemtext(7797, "../x");
      dialog.onok();
      EXPECT_FALSE(dialog.ended()) << "a name that is no plain file name";
      dialog.setdlgitemtext(7797, "Mine");
      dialog.onok();
      EXPECT_TRUE(dialog.ended());
      names.push_back(dynamic_cast<CProfileNameDlg&>(dialog).Name());
      return qb::kAnswerOk;
    }
    auto& d = dynamic_cast<CKeyboardShortcutsDlg&>(dialog);
    EXPECT_FALSE(d.DeleteEnabled()) << "a system profile cannot be deleted";
    const int open = rowof(d, 57601), save = rowof(d, 57603);
    EXPECT_EQ(d.ListText(save, 2), "Ctrl+S");
    d.OnRowDoubleClick(open, 2);
    CAccelEdit& box = d.KeyBox();
    box.OnKeyPressed('S', false, true, false);
    // Flagged while typing, with the owner's name.
    EXPECT_TRUE(box.Conflict());
    // The tip names the command that holds Ctrl+S, without the "(S)" mnemonic that the menu text
    // carries.
    EXPECT_NE(box.Tip().Text().find("保存"), std::string::npos) << box.Tip().Text();
    EXPECT_EQ(box.Tip().Text().find("(S)"), std::string::npos);
    // The warning stands beside the pointer while it is over the box and
    // follows the box's mouse moves away.
    const qb::winrect r = box.windowrect();
    // Screen positions: one 3 pixels inside the box's top left corner, the other 40 pixels beyond
    // its bottom right.
    const qb::winpoint over{r.left + 3, r.top + 3}, away{r.right + 40, r.bottom + 40};
    qb::desk::setcursorposhook(&over);
    // The same key again, now with the faked pointer in place, so the tip's position can be
    // foretold: 10 pixels right of and below the pointer.
    box.OnKeyPressed('S', false, true, false);
    EXPECT_TRUE(box.Tip().isvisible());
    EXPECT_EQ(box.Tip().windowrect().left, over.x + 10);
    EXPECT_EQ(box.Tip().windowrect().top, over.y + 10);
    qb::desk::setcursorposhook(&away);
    // The message carries no position of its own; the box has to ask for the cursor, which is why
    // one message can serve for both places.
    qb::winmsg move;
    move.window = box.handle();
    move.message = qb::kMsgMouseMove;
    box.pretranslatemessage(move);
    EXPECT_FALSE(box.Tip().isvisible());
    qb::desk::setcursorposhook(&over);
    box.pretranslatemessage(move);
    EXPECT_TRUE(box.Tip().isvisible());
    qb::desk::setcursorposhook(nullptr);
    // Leaving the box hands the key over.
    dialog.getdlgitem(1)->setfocus();
    EXPECT_EQ(d.EditedRow(), -1);
    EXPECT_EQ(d.ListText(open, 2), "Ctrl+S");
    EXPECT_EQ(d.ListText(save, 2), "");
    EXPECT_EQ(d.RowAt(save).key, 0);
    EXPECT_TRUE(d.Modified());
    d.onok();
    return d.result();
  });
  CKeyboardShortcutsDlg dialog;
  EXPECT_EQ(dialog.domodal(), qb::kAnswerOk);
  EXPECT_EQ(names, std::vector<std::string>{"Mine"});
  // One box for each refused name. The first is already about the system name, so OK on a changed
  // system profile goes to the name dialog without a question before it.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0], "不能使用系统配置名称。");
  // The system profile is untouched; the new one holds both changes.
  CDesShortcutTable system(nullptr, ""), mine(nullptr, "");
  ASSERT_EQ(LoadKeyMap(&system, (folder_ / "Quorbyx Default.kmap").string()), 0);
  ASSERT_EQ(LoadKeyMap(&mine, (folder_ / "Mine.kmap").string()), 0);
  uint8_t flags = 0;
  uint16_t key = 0;
  system.GetShortcut(qb::fromutf8("(S)保存"), 57603, &flags, &key);
  EXPECT_EQ(key, 'S');
  // flags and key still hold 9 and 'S' from the lookup above, so the zeros must come from this
  // call.
  mine.GetShortcut(qb::fromutf8("(S)保存"), 57603, &flags, &key);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(key, 0);
  mine.GetShortcut(qb::fromutf8("(O)打开..."), 57601, &flags, &key);
  EXPECT_EQ(flags, 9);
  EXPECT_EQ(key, 'S');
  // OK kept the profile as the design windows' choice.
  EXPECT_EQ(ChosenProfile(130), "Mine");
}

// Two rounds on the same file: first Cancel with No to the question, then OK with the name dialog
// cancelled. The file is compared byte for byte after each.
TEST_F(ShortcutsDialog, DeclinedOrFailedSavesKeepTheFilesAsTheyWere) {
  writefile(folder_ / "Quorbyx Default.kmap", keymap({{"(S)保存", 9, 'S', 57603}}));
  const std::string before = doctest_helpers::readall(folder_ / "Quorbyx Default.kmap");
  bool named = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& dialog) -> int {
    if (dialog.templateid() == 12793) {
      named = true;
      return qb::kAnswerCancel;
    }
    auto& d = dynamic_cast<CKeyboardShortcutsDlg&>(dialog);
    d.OnRowDoubleClick(rowof(d, 57603), 2);
    d.KeyBox().OnKeyPressed('W', false, true, false);
    d.OnKeyAccepted();
    // No to the question on Cancel: nothing is asked further, nothing written.
    answer_ = qb::kAnswerNo;
    d.oncancel();
    return d.result();
  });
  {
    CKeyboardShortcutsDlg dialog;
    EXPECT_EQ(dialog.domodal(), qb::kAnswerCancel);
  }
  EXPECT_FALSE(named);
  ASSERT_EQ(boxes_.size(), 1u);
  // The question names the profile that would lose its changes.
  EXPECT_NE(boxes_[0].find("Quorbyx Default"), std::string::npos);
  EXPECT_EQ(doctest_helpers::readall(folder_ / "Quorbyx Default.kmap"), before);

  // Yes, but the name question cancelled: the dialog still closes on OK.
  boxes_.clear();
  answer_ = qb::kAnswerYes;
  qb::desk::setmodalhook([&](qb::desk::Dialog& dialog) -> int {
    if (dialog.templateid() == 12793) {
      named = true;
      return qb::kAnswerCancel;
    }
    auto& d = dynamic_cast<CKeyboardShortcutsDlg&>(dialog);
    d.OnRowDoubleClick(rowof(d, 57603), 2);
    d.KeyBox().OnKeyPressed('W', false, true, false);
    d.OnKeyAccepted();
    d.onok();
    return d.result();
  });
  {
    CKeyboardShortcutsDlg dialog;
    EXPECT_EQ(dialog.domodal(), qb::kAnswerOk);
  }
  EXPECT_TRUE(named);
  EXPECT_EQ(doctest_helpers::readall(folder_ / "Quorbyx Default.kmap"), before);
  // Counting the files as well shows that no copy under another name was left behind.
  int files = 0;
  for (const auto& e : fs::directory_iterator(folder_)) files += e.path().extension() == ".kmap";
  EXPECT_EQ(files, 1);
}

// The settings location is process-wide, so this test must put it back itself. It uses only EXPECT
// checks, because a failed ASSERT would return before the restoring lines at the end.
TEST_F(ShortcutsDialog, UserProfilesAreSavedAsAndDeletedAndASystemNameIsListedOnce) {
  // The system and the user folders apart for once.
  const std::string registry = std::getenv("QUORBYX_REGISTRY_DIR") != nullptr ? std::getenv("QUORBYX_REGISTRY_DIR") : "";
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // An unset variable is kept as an empty string, and the end of the test turns that back into
  // unset.
  const std::string oldxdg = xdg != nullptr ? xdg : "";
  const fs::path root = folder_ / "split";
  // Removes what an interrupted earlier run may have left, which would otherwise show up in the
  // listed profiles.
  fs::remove_all(root);
  fs::create_directories(root / "sys");
  fs::create_directories(root / "cfg" / "quorbyx");
  ::unsetenv("QUORBYX_REGISTRY_DIR");
  ::setenv("XDG_CONFIG_HOME", (root / "cfg").c_str(), 1);
  qb::regSetSystemFolder((root / "sys").string());
  // The reload comes after the variables and the system folder are changed, and the two folders
  // are asked for only after it.
  qb::regReload();
  const fs::path sys = SystemKeyMapFolder(), user = UserKeyMapFolder();
  EXPECT_EQ(sys, root / "sys");
  EXPECT_EQ(user, root / "cfg" / "quorbyx");
  writefile(sys / "Quorbyx Default.kmap", keymap({{"(S)保存", 9, 'S', 57603}}));
  writefile(sys / "Both.kmap", keymap({}));
  writefile(user / "Both.kmap", keymap({}));
  writefile(user / "Mine.kmap", keymap({{"(S)保存", 9, 'M', 57603}}));
  // A profile in both folders is the system one: it stays.
  EXPECT_TRUE(IsSystemKeyMap("Both"));
  // Refused although a user file of that name exists: being in the system folder decides.
  EXPECT_FALSE(DeleteKeyMap("Both"));
  EXPECT_TRUE(fs::exists(user / "Both.kmap"));
  EXPECT_FALSE(IsSystemKeyMap("Mine"));

  std::vector<std::string> listed;
  qb::desk::setmodalhook([&](qb::desk::Dialog& dialog) -> int {
    // Reached through OnSaveAs below; the name given here becomes the new user profile.
    if (dialog.templateid() == 12793) {
      dialog.setdlgitemtext(7797, "Copy");
      dialog.onok();
      return dialog.result();
    }
    auto& d = dynamic_cast<CKeyboardShortcutsDlg&>(dialog);
    qb::desk::ComboBox* box = d.ProfileBox();
    // Collected before anything is saved or deleted, so the list shows only the files written
    // above.
    for (int k = 0; k < box->getcount(); ++k) listed.push_back(box->getlbtext(k));
    EXPECT_FALSE(d.DeleteEnabled());
    const int save = rowof(d, 57603);
    EXPECT_EQ(d.ListText(save, 2), "Ctrl+S");
    box->setcursel(box->findstringexact(-1, "Mine"));
    // Called by hand after the selection is set, in place of the notice a user's pick would give.
    d.OnProfileChanged();
    EXPECT_EQ(d.CurrentProfile(), "Mine");
    EXPECT_EQ(d.ListText(save, 2), "Ctrl+M");
    EXPECT_TRUE(d.DeleteEnabled());
    d.OnSaveAs();
    // Saving under a new name also makes the copy current, so the delete that follows hits Copy
    // and not Mine.
    EXPECT_EQ(d.CurrentProfile(), "Copy");
    EXPECT_TRUE(fs::exists(user / "Copy.kmap"));
    d.OnDelete();
    EXPECT_FALSE(fs::exists(user / "Copy.kmap"));
    EXPECT_EQ(d.CurrentProfile(), kDefaultProfileName);
    EXPECT_EQ(d.ListText(save, 2), "Ctrl+S") << "the default profile's keys shown again";
    EXPECT_FALSE(d.DeleteEnabled());
    return qb::kAnswerCancel;
  });
  {
    CKeyboardShortcutsDlg dialog;
    dialog.domodal();
  }
  qb::desk::setmodalhook(nullptr);
  // The default profile appears under its display name, not its file name, and Both appears once
  // for its two files.
  EXPECT_EQ(listed, (std::vector<std::string>{"Quorbyx 默认", "Both", "Mine"}));
  if (oldxdg.empty()) ::unsetenv("XDG_CONFIG_HOME");
  else ::setenv("XDG_CONFIG_HOME", oldxdg.c_str(), 1);
  ::setenv("QUORBYX_REGISTRY_DIR", registry.c_str(), 1);
  // The folder and the reload follow the environment, so that TearDown works on the shared test
  // settings again. The split folder is removed last, when nothing points to it.
  qb::regSetSystemFolder(std::string());
  qb::regReload();
  fs::remove_all(root);
}

TEST_F(ShortcutsDialog, BarTipsNameTheKeyOfTheChosenProfile) {
  writefile(folder_ / "Quorbyx Default.kmap", keymap({{"(L)直线 角度/坐标", 9, 'L', 25528}}));
  // Drops lists loaded earlier, so that the tips are built from the file just written.
  FreeShortcutLists();
  qb::desk::Window parent;
  qb::desk::createparams p;
  p.style = qb::kStylePopup;
  p.rect = {0, 0, 400, 100};
  ASSERT_TRUE(parent.create(p));
  {
    CFlyOutToolBar bar;
    // Two buttons: the first stands for a group of two commands, the second for a single one.
    ASSERT_TRUE(bar.CreateBar(&parent, 25402, {{25528, 25536}, {25541}}));
    const std::string line(qb::res::tip(25528)), distance(qb::res::tip(25541));
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(bar.ToolTipText(25528), line + " (Ctrl+L)");
    EXPECT_EQ(bar.ToolTipText(25541), distance) << "no key: the tip alone";
    EXPECT_EQ(bar.ToolTipText(26102), "") << "not a command of the bar";
    // The pointer over the first button puts its tip up.
    const qb::winrect r = bar.ButtonRect(0);
    // Aims at the middle of the button; the tip then has to arrive at the real widget, not just
    // from ToolTipText.
    bar.sendmessage(qb::kMsgMouseMove, 0, qb::makelparam((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    EXPECT_EQ(bar.widget()->toolTip().toStdString(), line + " (Ctrl+L)");
    // The bar goes before its parent window, while its own object is still alive.
    bar.destroywindow();
  }
  parent.destroywindow();
}

TEST_F(ShortcutsDialog, EveryRowIsADesignMenuEntrySoItsKeyReachesTheShortcutList) {
  // Keys of tools and zoom commands, which only a menu entry carries to the
  // window's accelerators.
  writefile(folder_ / "Quorbyx Default.kmap",
            keymap({{"选择", 9, 'Q', 25520}, {"缩放至屏幕大小", 1, 0x24, 27791}, {"线型类型标签", 17, 'L', 25862}}));
  FreeShortcutLists();
  // Held by reference while the dialog runs, so the lists must not be freed before the comparison
  // is done.
  const CUiShortcutList& list = GetProfileShortcuts();
  qb::desk::setmodalhook([&](qb::desk::Dialog& dialog) -> int {
    auto& d = dynamic_cast<CKeyboardShortcutsDlg&>(dialog);
    for (int k = 0; k < d.RowCount(); ++k) {
      const AccelItem& row = d.RowAt(k);
      // Popup 0 limits the search to the design menu, so an entry for the same command in another
      // menu does not count.
      const auto entry = std::find_if(list.begin(), list.end(), [&](const CUiShortcutItem& e) {
        return e.popup == 0 && e.command == row.command;
      });
      if (entry == list.end()) {
        ADD_FAILURE() << row.command << " is not in the design menu";
        continue;
      }
      EXPECT_EQ(entry->name, row.name) << row.command;
      EXPECT_EQ(entry->flags, row.flags) << row.command;
      EXPECT_EQ(entry->key, row.key) << row.command;
    }
    // The loop would also pass if neither side had any keys; these three rows show that the file
    // was really read.
    EXPECT_EQ(d.RowAt(rowof(d, 25520)).key, 'Q');
    EXPECT_EQ(d.RowAt(rowof(d, 27791)).key, 0x24);
    EXPECT_EQ(d.RowAt(rowof(d, 25862)).flags, 17);
    return qb::kAnswerCancel;
  });
  CKeyboardShortcutsDlg dialog;
  EXPECT_EQ(dialog.domodal(), qb::kAnswerCancel);
}

TEST_F(ShortcutsDialog, TheOptionsCommandOpensTheDialogFromItsOwnShortcut) {
  // The default profile binds Ctrl+Shift+K to the dialog's menu entry.
  writefile(folder_ / "Quorbyx Default.kmap", keymap({{"(S)键盘快捷键...", 13, 'K', 28390}}));
  corestart().init = [](const char*) { return 1; };
  corestart().setversioninfo = [](const char*, const char*) {};
  ResetStageRecords();
  auto app = std::make_unique<CKMApp>();
  app->setarguments({"quorbyx"});
  ASSERT_TRUE(app->InitInstance());
  CKMDoc* doc = app->NewDocumentFile();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CKMView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr);
  const auto& table = view->parentframe()->accelerators();
  // Checks the frame's table first, so a missing binding is told apart from a key that does not
  // reach its command.
  EXPECT_TRUE(std::any_of(table.begin(), table.end(), [](const qb::desk::accelerator& a) {
    return a.command == 28390 && a.key == 'K' && a.flags == 13;
  }));
  std::string caption;
  // Records the caption instead of running the dialog. It stays empty if no dialog opens, and the
  // comparison below then fails.
  qb::desk::setmodalhook([&](qb::desk::Dialog& dialog) -> int {
    caption = dialog.text();
    return qb::kAnswerCancel;
  });
  QTest::keyClick(view->widget(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
  qb::desk::pumpmessages();
  EXPECT_EQ(caption, "键盘快捷键");
  // The hook refers to the local caption, so it is removed before the application is shut down.
  qb::desk::setmodalhook(nullptr);
  app->ExitInstance();
  app.reset();
  resetcorestart();
  qb::desk::pumpmessages();
  ResetStageRecords();
}

}  // namespace
