// Shortcut profiles: key map files in the system and user folders, the key
// texts, the lists a menu gives against a table, and the frame's
// accelerators that follow the chosen profile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <memory>
#include <unistd.h>
#include <string>

#include "app/keymaps.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/stage.h"
#include "core/lang/message.h"
#include "defaults/catalogue/designgroups.h"
#include "defaults/catalogue/viewgroups.h"
#include "platform/base/codepage.h"
#include "platform/base/registry.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "tests/app/doctesthelpers.h"

namespace {

namespace fs = std::filesystem;

// Binary mode writes the line ends as given, and an existing file is replaced. The stream closes
// on return, so the file can be loaded straight afterwards.
void writefile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A key map of one design row binding flags and key to a command.
std::string keymap(const std::string& name, int flags, int key, int command) {
  // The three values are written in hexadecimal, as key maps hold them: command 57603 becomes e103
  // and 'S' becomes 53.
  char values[160];
  std::snprintf(values, sizeof values, "VirtKey=%x\nShortCut=%x\nCommandID=%x\n", flags, key, command);
  // The name is converted from UTF-8 to the code page of the key map, so a lookup must convert its
  // name in the same way to match.
  return "DEFAULTS\nDesign Shortcuts\n\n#" + qb::fromutf8(name) + "\n" + values + "\n_\n_\n";
}

class KeyMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests work in the folder that holds the current user's registry file. Key maps there are
    // removed before and after each test, so a profile left by an aborted run cannot change a
    // result.
    folder_ = fs::path(qb::regFilePath(qb::RegRoot::CurrentUser)).parent_path();
    fs::create_directories(folder_);
    for (const auto& e : fs::directory_iterator(folder_))
      if (e.path().extension() == ".kmap") fs::remove(e.path());
  }
  void TearDown() override {
    for (const auto& e : fs::directory_iterator(folder_))
      if (e.path().extension() == ".kmap") fs::remove(e.path());
    // Drops the built shortcut lists, so the next test does not see entries made from this one's
    // settings.
    FreeShortcutLists();
    clearmsg();
  }
  fs::path folder_;
};

// The flags add up: 1 marks a virtual key, 4 is Shift, 8 is Ctrl and 16 is Alt. Without the 1, or
// with key 0, the text is empty. Ctrl is named before Shift however the flags are combined.
TEST_F(KeyMaps, KeyTextsNameTheModifiersAndTheKey) {
  EXPECT_EQ(ShortcutKeyText(1 | 8 | 4, 0x2E), "Ctrl+Shift+Delete");
  EXPECT_EQ(ShortcutKeyText(1 | 16, 'K'), "Alt+K");
  EXPECT_EQ(ShortcutKeyText(0, 0x2E), "");
  EXPECT_EQ(ShortcutKeyText(8, 'K'), "") << "no virtual-key flag";
  EXPECT_EQ(ShortcutKeyText(1, 0), "");
}

TEST_F(KeyMaps, ProfilesLiveInTheSettingsFoldersAndSaveInOneStep) {
  // Both roots share the one folder the tests give them: a profile there
  // is a system one and cannot be deleted.
  ASSERT_EQ(SystemKeyMapFolder(), UserKeyMapFolder());
  writefile(folder_ / "Mine.kmap", keymap("(&S)保存", 9, 'S', 57603));
  EXPECT_EQ(FindKeyMapFile("Mine"), (folder_ / "Mine.kmap").string());
  EXPECT_TRUE(IsSystemKeyMap("Mine"));
  EXPECT_FALSE(DeleteKeyMap("Mine"));
  EXPECT_TRUE(fs::exists(folder_ / "Mine.kmap"));
  EXPECT_TRUE(DeleteKeyMap("Nothing")) << "no file is no failure";
  // Names with a path separator are refused both when looking up and when building a path, so a
  // profile name cannot lead out of the folder.
  EXPECT_EQ(FindKeyMapFile("../Mine"), "") << "a profile names a file of the folder only";
  EXPECT_EQ(UserKeyMapPath("a/b"), "");
  const std::vector<std::string>& names = ListKeyMaps(true);
  // The same folder twice: the name is listed twice.
  EXPECT_EQ(std::count(names.begin(), names.end(), "Mine"), 2);

  CDesShortcutTable table(nullptr, "");
  ASSERT_EQ(LoadKeyMap(&table, FindKeyMapFile("Mine")), 0);
  uint8_t flags = 0;
  uint16_t key = 0;
  // A row is found by its name and command together; 0 means found. The flags 9 are 1 + 8, a
  // virtual key with Ctrl.
  EXPECT_EQ(table.GetShortcut(qb::fromutf8("(&S)保存"), 57603, &flags, &key), 0);
  EXPECT_EQ(flags, 9);
  EXPECT_EQ(key, 'S');
  // Adds a second row to the loaded table and saves under the same name, so the save has to
  // replace an existing file.
  table.SetShortcut(qb::fromutf8("(&O)打开"), 57601, 9, 'O');
  ASSERT_TRUE(SaveKeyMap(&table, "Mine"));
  // The new file took the old one's name; no temporary is left beside it.
  int files = 0;
  // Counts every name that contains "Mine", so a temporary named after the profile would be
  // counted too.
  for (const auto& e : fs::directory_iterator(folder_)) files += e.path().filename().string().find("Mine") != std::string::npos;
  EXPECT_EQ(files, 1);
  const std::string text = doctest_helpers::readall(folder_ / "Mine.kmap");
  EXPECT_EQ(text.rfind("DEFAULTS\n", 0), 0u) << text;
  // The new row in hexadecimal: 'O' is 4f and command 57601 is e101.
  EXPECT_NE(text.find("VirtKey=9\nShortCut=4f\nCommandID=e101\n"), std::string::npos) << text;
  // A folder the file cannot be written into keeps the old profile whole.
  fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::remove);
  // The result is kept and the permission given back before anything is checked, so a failed check
  // cannot leave the folder locked for the next test.
  const bool refused = !SaveKeyMap(&table, "Other");
  fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::add);
  // The root user can write whatever the permission bits say, so a refusal is expected just from
  // other users.
  if (::geteuid() != 0) {
    EXPECT_TRUE(refused);
  }
  EXPECT_EQ(doctest_helpers::readall(folder_ / "Mine.kmap"), text);
  // Damaged files read what they can and never crash.
  writefile(folder_ / "Bad.kmap", "DEFAULTS\nDesign Shortcuts\n\n#x\nVirtKey=zz\nShortCut=\n_\n#\n\n");
  CDesShortcutTable bad(nullptr, "");
  LoadKeyMap(&bad, FindKeyMapFile("Bad"));
  // Loading the same damaged file into the same table a second time still reports success: bad
  // rows are skipped and do not fail the load.
  EXPECT_EQ(LoadKeyMap(&bad, FindKeyMapFile("Bad")), 0);
  EXPECT_EQ(bad.GetShortcut("x", 0, &flags, &key), -1) << "a row whose values do not read is left out";
  // A file that does not open with the DEFAULTS line is refused as a whole, unlike one with just
  // bad rows.
  writefile(folder_ / "Bad.kmap", "REGEDIT4\n");
  EXPECT_NE(LoadKeyMap(&bad, FindKeyMapFile("Bad")), 0);
}

TEST_F(KeyMaps, AUsersFirstProfileMakesTheFolderOfTheUsersOptionsFile) {
  // The user's options file placed where no folder exists yet.
  const fs::path fresh = folder_ / "fresh" / "user";
  // The fixture clears key maps directly in its folder but not subfolders, so one left by an
  // earlier run is removed here. Otherwise the test would not show that saving creates the
  // folders.
  fs::remove_all(folder_ / "fresh");
  CDefaultContainer::SetDefaultsFilePath(2, (fresh / "options.reg").string());
  // Clears the path again from its destructor, which also runs when an ASSERT leaves the test
  // early; the setting is static and would reach the following tests.
  struct forget {
    ~forget() { CDefaultContainer::SetDefaultsFilePath(2, std::string()); }
  } restore;
  // The folder is the one that holds the options file, and it is reported before it exists;
  // SaveKeyMap below creates both missing levels.
  EXPECT_EQ(UserKeyMapFolder(), fresh.string());
  EXPECT_EQ(SystemKeyMapFolder(), folder_.string()) << "the installation's folder is not moved";
  CDesShortcutTable table(nullptr, "");
  table.SetShortcut(qb::fromutf8("(&O)打开"), 57601, 9, 'O');
  ASSERT_TRUE(SaveKeyMap(&table, "First"));
  EXPECT_TRUE(fs::is_regular_file(fresh / "First.kmap"));
  EXPECT_EQ(FindKeyMapFile("First"), (fresh / "First.kmap").string());
  fs::remove_all(folder_ / "fresh");
}

TEST_F(KeyMaps, MenusGiveTheirListsWithoutTheSendPopupAndTheProfileDrivesTheFrame) {
  CUiShortcutList none;
  // An unknown menu number gives an empty list rather than an error.
  BuildShortcutList("PROFILE", 999, &none);
  EXPECT_TRUE(none.empty());
  CUiShortcutList list;
  // With no table given, the list holds the menu's entries without looking up any keys.
  CollectMenuShortcuts(130, nullptr, &list);
  ASSERT_FALSE(list.empty());
  const std::string send(qb::res::string(23897));
  for (const CUiShortcutItem& item : list) {
    EXPECT_NE(item.name, send);
    EXPECT_EQ(item.name.find('&'), std::string::npos);
    EXPECT_EQ(item.name.find('\t'), std::string::npos);
    // Pop-ups are entries too, but just real commands must carry a number.
    if (item.popup == 0) {
      EXPECT_NE(item.command, 0u);
    }
  }
  // The first entry is a top pop-up, its items indented.
  EXPECT_EQ(list[0].popup, 1);
  // Each level below the top adds three blanks to the display text, while the name stays
  // unindented for lookups.
  EXPECT_EQ(list[1].display.rfind("   ", 0), 0u);

  // The default profile binds Ctrl+Shift+K to a command of the menu.
  const auto it = std::find_if(list.begin(), list.end(), [](const CUiShortcutItem& i) { return i.popup == 0; });
  ASSERT_NE(it, list.end());
  const uint32_t command = it->command;
  // Uses the name as the list gives it, without the ampersand, because that is the text the
  // profile's rows are matched by. Flags 1 + 4 + 8 = 13 mean Ctrl+Shift.
  writefile(folder_ / "Quorbyx Default.kmap", keymap(it->name, 1 | 4 | 8, 'K', static_cast<int>(command)));
  CUiShortcutList profile;
  BuildShortcutList("PROFILE", 130, &profile);
  const auto bound =
      std::find_if(profile.begin(), profile.end(), [&](const CUiShortcutItem& i) { return i.command == command; });
  ASSERT_NE(bound, profile.end());
  EXPECT_EQ(bound->flags, 13);
  EXPECT_EQ(bound->keytext, "Ctrl+Shift+K");

  // The hooks go in before the application starts, so a message box is answered at once and the
  // core's start does not run for real.
  qb::desk::setmessageboxhook([](const qb::desk::messageboxcall&) { return qb::kAnswerOk; });
  corestart().init = [](const char*) { return 1; };
  corestart().setversioninfo = [](const char*, const char*) {};
  ResetStageRecords();
  auto app = std::make_unique<CKMApp>();
  app->setarguments({"quorbyx"});
  ASSERT_TRUE(app->InitInstance());
  CMainFrame* frame = CMainFrame::Get();
  ASSERT_NE(frame, nullptr);
  // A reference into the frame, so it is read before ExitInstance and the reset below.
  const std::vector<qb::desk::accelerator>& table = frame->accelerators();
  EXPECT_TRUE(std::any_of(table.begin(), table.end(), [&](const qb::desk::accelerator& a) {
    return a.command == command && a.key == 'K' && a.flags == 13;
  }));
  app->ExitInstance();
  app.reset();
  resetcorestart();
  qb::desk::pumpmessages();
  ResetStageRecords();
  qb::desk::setmessageboxhook(nullptr);
}

// Builds a small menu by hand. Of its nine items four remain: the separator gives no entry, and
// the send pop-up goes with its command, its nested pop-up and the command in that. The entry
// after the first pop-up must lose the indent again.
TEST_F(KeyMaps, TheSendPopupIsLeftOutWithAllItHoldsAndTheIndentReturnsAfterAPopup) {
  auto command = [](uint32_t id, const char* text) {
    qb::menuitem m;
    m.id = id;
    m.text = text;
    return m;
  };
  auto popup = [](const char* text, std::vector<qb::menuitem> items) {
    qb::menuitem m;
    m.kind = qb::menuitemkind::popup;
    m.text = text;
    m.items = std::move(items);
    return m;
  };
  qb::menuitem separator;
  separator.kind = qb::menuitemkind::separator;
  qb::menubar menu;
  // The send pop-up has nothing but its text to be recognised by here. The first command's tab and
  // key text must be cut, so its name becomes "(O)打开...".
  menu.items = {popup("(&F)文件", {command(57601, "(&O)打开...\tCtrl+O"),
                                   popup("发送", {command(57603, "(&S)保存"), popup("邮件", {command(57604, "x")})}),
                                   separator, command(57602, "(&C)关闭")}),
                command(26102, "(&N)新建")};
  CUiShortcutList list;
  CollectMenuShortcuts(menu, nullptr, &list);
  std::vector<std::string> shown;
  for (const CUiShortcutItem& i : list) shown.push_back(i.display);
  EXPECT_EQ(shown, (std::vector<std::string>{"(F)文件", "   (O)打开...", "   (C)关闭", "(N)新建"}));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].popup, 1);
  EXPECT_EQ(list[0].command, 0u);
  EXPECT_EQ(list[1].command, 57601u);
  EXPECT_EQ(list[1].name, "(O)打开...");
}

TEST_F(KeyMaps, TheManufacturingMenuGivesTheManufacturingListsTheirKeys) {
  const std::string key = "Software\\Plenor\\Quorbyx\\Defaults";
  // Removes saved defaults first, so the list below takes its keys from the one row saved here;
  // the same call at the end cleans up after it.
  qb::regDeleteKey(qb::RegRoot::CurrentUser, key);
  CMfgShortcutTable mine(nullptr, "");
  mine.SetShortcut(qb::fromutf8("(D)删除单模"), 26544, 1 | 8, 'D');
  ASSERT_TRUE(mine.MarkModifiedAndSave());
  auto find = [](const CUiShortcutList& list, uint32_t command) {
    return std::find_if(list.begin(), list.end(), [&](const CUiShortcutItem& i) { return i.command == command; });
  };
  const CUiShortcutList& local = GetLocalMfgShortcuts();
  const auto bound = find(local, 26544);
  ASSERT_NE(bound, local.end());
  EXPECT_EQ(bound->name, "(D)删除单模");
  // Six blanks are two levels of three.
  EXPECT_EQ(bound->display, "      (D)删除单模") << "two pop-ups deep";
  EXPECT_EQ(bound->keytext, "Ctrl+D");
  EXPECT_TRUE(std::any_of(local.begin(), local.end(),
                          [](const CUiShortcutItem& i) { return i.popup == 1 && i.name == "(M)生产"; }));
  // The system's values hold no such row: the same entries, no keys.
  const CUiShortcutList& system = GetSystemMfgShortcuts();
  EXPECT_EQ(system.size(), local.size());
  ASSERT_NE(find(system, 26544), system.end());
  EXPECT_EQ(find(system, 26544)->key, 0);
  qb::regDeleteKey(qb::RegRoot::CurrentUser, key);
}

}  // namespace
