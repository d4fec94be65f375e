// The compiled resources and their generator.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "buildpaths.h"
#include "platform/base/handles.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "res/commandids.h"

namespace {

namespace fs = std::filesystem;
using namespace qb;

// A text may hold two parts divided by a line break: prompt gives the part before it and tip the
// part after. Text 21941 has no line break, so its tip is empty.
TEST(Resources, TextsAndCommandIdsKeepTheirNumbers) {
  EXPECT_EQ(res::string(21941), "找到了重线");
  EXPECT_EQ(res::string(57664), "显示程序信息,版本号和版权\n关于");
  EXPECT_EQ(res::prompt(57664), "显示程序信息,版本号和版权");
  EXPECT_EQ(res::tip(57664), "关于");
  EXPECT_EQ(res::tip(21941), "");
  // Unknown ids and 0 give empty texts.
  EXPECT_EQ(res::string(0), "");
  EXPECT_EQ(res::string(65000), "");
  // Checked at compile time, so a changed number stops the build before a test can run.
  static_assert(cmd::kFileOpen == 57601 && cmd::kHelp == 57670 && cmd::kPromptSaveChanges == 61699);
  static_assert(cmd::kToolFirst == 25500 && cmd::kToolLast == 25929 && cmd::kDesignCheck == 26101);
  EXPECT_EQ(res::commandname(57643), "EditUndo");
  // An id without a name gives an empty text, not an error.
  EXPECT_EQ(res::commandname(4), "");
}

TEST(Resources, StoredValuesKeepTheirNumbers) {
  // Values kept in settings, key maps and templates, and the numbers
  // private messages are counted from.
  static_assert(kMsgUser + 101 == 1125 && kMsgApp + 1 == 32769 && kMsgRegisteredFirst == 0xC000);
  static_assert(kKeyF1 == 0x70 && kKeyEscape == 27 && kKeyA == 0x41 && kKeyDelete == 46);
  static_assert(kAccelVirtKey == 1 && kAccelShift == 4 && kAccelControl == 8 && kAccelAlt == 16);
  static_assert(kSysClose == 61536 && kNotifyComboSelEndOk == 9 && kNotifyComboEditUpdate == 6);
  static_assert((kFileHideReadOnly | kFileAllowMultiSelect | kFileMustExist) == 0x1204);
  static_assert(kAnswerYes == 6 && kBoxYesNoCancel == 3 && kBoxIconError == 0x10);
  // The checks above are done by the compiler; at run time there is nothing left to fail.
  SUCCEED();
}

// Walks the nested items by index, so the order of entries in the menu is part of what is tested.
// The ASSERT lines on the sizes stop the test before an index could run past the end.
TEST(Resources, MenusNestTheirPopups) {
  const menubar* m = res::menu(769);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->items.size(), 1u);
  const menuitem& popup = m->items[0];
  ASSERT_EQ(popup.kind, menuitemkind::popup);
  ASSERT_EQ(popup.items.size(), 2u);
  EXPECT_EQ(popup.items[0].text, "背景颜色");
  ASSERT_EQ(popup.items[0].items.size(), 4u);
  EXPECT_EQ(popup.items[0].items[3].id, 28382u);
  // The tab divides the label from the shortcut text, and both stay in one string.
  EXPECT_EQ(popup.items[1].text, "(&P)粘贴\tCtrl+V");
  const menubar* items = res::menu(741);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->items[0].items[4].kind, menuitemkind::separator);
  // Compares addresses: a second lookup has to return the same object, not an equal copy.
  EXPECT_EQ(res::menu(741), items);  // built once
  EXPECT_EQ(res::menu(1), nullptr);
}

TEST(Resources, DialogsToolBarsImagesAndCursors) {
  const res::dialogtemplate* d = res::dialog(12787);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->caption, "设计检查");
  EXPECT_EQ(d->cx, 184);
  EXPECT_EQ(d->cy, 90);
  EXPECT_EQ(d->pointsize, 8);
  EXPECT_STREQ(d->face, "MS Shell Dlg");
  // Masked with the three expected bits, so further style bits in the template do not matter here.
  EXPECT_EQ(d->style & (kStylePopup | kStyleCaption | kStyleSysMenu), kStylePopup | kStyleCaption | kStyleSysMenu);
  EXPECT_EQ(d->count, 9u);
  const res::dialogcontrol* fix = d->find(7788);
  ASSERT_NE(fix, nullptr);
  EXPECT_STREQ(fix->classname, "button");
  EXPECT_STREQ(fix->text, "修正！");
  // The kind of a button is a number held in a few bits of the style, not a flag, so those bits
  // are cut out and compared as a whole. The combo box and static checks below work the same way.
  EXPECT_EQ(fix->style & kButtonKindMask, kButtonPush);
  EXPECT_EQ(fix->style & (kStyleChild | kStyleVisible), kStyleChild | kStyleVisible);
  EXPECT_EQ(d->find(7781)->style & kButtonKindMask, kButtonAutoCheckBox);
  EXPECT_EQ(d->find(7283)->style & kComboKindMask, kComboDropDown);
  EXPECT_EQ(d->find(7783)->style & kStaticKindMask, kStaticBitmap);
  EXPECT_EQ(res::dialog(99), nullptr);

  const res::toolbarresource* bar = res::toolbar(25410);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->items()[0], 57601u);
  EXPECT_EQ(bar->items()[4], 0u);

  auto png = res::image(12788);
  // Eight bytes is the length of the PNG signature, whose second byte is 'P'. The check has to
  // stop the test here, since the next line indexes into the data.
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
  EXPECT_TRUE(res::image(5).empty());
  const res::cursorresource* c = res::cursor(1033);
  ASSERT_NE(c, nullptr);
  // A cursor names its picture by id, so that id must lead to stored image data.
  EXPECT_FALSE(res::image(c->image).empty());
  EXPECT_EQ(res::cursor(7), nullptr);
}

TEST(WindowHandles, StaleHandlesFindNothing) {
  handletable t;
  // The table deals in addresses, so two plain ints can stand in for windows.
  int a = 0, b = 0;
  windowid ha = t.add(&a);
  windowid hb = t.add(&b);
  EXPECT_NE(ha, kNoWindow);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(t.find(hb), &b);
  EXPECT_TRUE(t.remove(ha));
  // The first remove took the handle out, so the second finds nothing and says so.
  EXPECT_FALSE(t.remove(ha));
  EXPECT_EQ(t.find(ha), nullptr);
  // A new window never reuses the handle of one just gone.
  windowid hc = t.add(&a);
  // Even the same object, added again, gets a new number; a handle kept from before cannot reach
  // it by accident.
  EXPECT_NE(hc, ha);
  // Points an existing handle at another object. hb already leads to b, so two handles may share
  // one object.
  EXPECT_TRUE(t.replace(hc, &b));
  EXPECT_EQ(t.find(hc), &b);
  EXPECT_EQ(t.add(nullptr), kNoWindow);
  EXPECT_FALSE(iswindow(kNoWindow));
}

// ---- the generator refuses malformed files with their file and line

class ResourceGenerator : public ::testing::Test {
 protected:
  // Lays down a small valid set of input files, from which a test overwrites the one it wants to
  // break. The process id and the test name keep parallel runs apart.
  // RefusesMalformedLinesAndDuplicateIds calls this again for each case, so it has to wipe the
  // folder first.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("resgen-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "dialogs");
    fs::create_directories(dir_ / "images");
    write("commands.txt", "57601 FileOpen\n25500-25929 Tool\n");
    write("strings.tsv", "100\tone\\ttwo\n");
    // Item 57601 is the FileOpen of commands.txt above, and the two ends close the popup and then
    // the menu.
    write("menus.txt", "menu 5\npopup \"a\"\nitem 57601 \"open\"\nend\nend\n");
    write("toolbars.txt", "");
    write("cursors.txt", "");
    write("dialogs/7.dlg", "caption \"x\"\nsize 10 10\ncontrol 1 button \"OK\" 1 1 8 8 defpush\n");
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The name may include a subfolder, as in dialogs/7.dlg, but that folder must exist already: the
  // stream does not create it.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  // Runs the generator; its exit code, with what it printed in *out.
  int run(std::string* out) {
    // popen captures standard output alone, so 2>&1 is needed to get the error messages as well.
    const std::string cmd = std::string(QB_RESGEN_PROGRAM) + " " + dir_.string() + " " +
                            (dir_ / "out.h").string() + " " + (dir_ / "out.cpp").string() + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    while (p != nullptr && fgets(buf, sizeof buf, p) != nullptr) *out += buf;
    int status = p != nullptr ? pclose(p) : -1;
    // A generator that was killed by a signal gives -1, so a crash cannot pass for the exit code 1
    // of a refusal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path dir_;
};

TEST_F(ResourceGenerator, AcceptsWellFormedFiles) {
  std::string out;
  ASSERT_EQ(run(&out), 0) << out;
  std::ifstream h(dir_ / "out.h");
  std::string header((std::istreambuf_iterator<char>(h)), std::istreambuf_iterator<char>());
  // The range 25500-25929 in commands.txt yields a constant for its last id.
  EXPECT_NE(header.find("kToolLast = 25929"), std::string::npos);
}

TEST_F(ResourceGenerator, RefusesMalformedLinesAndDuplicateIds) {
  struct Case {
    const char* file;
    const char* text;
    const char* message;
  } cases[] = {
      {"commands.txt", "57601 FileOpen\n57601 FileOpenAgain\n", "commands.txt:2: duplicate id"},
      {"commands.txt", "1 A\n2 A\n", "commands.txt:2: duplicate name"},
      {"commands.txt", "70000 Big\n", "commands.txt:1: bad id"},
      {"commands.txt", "9-3 Backwards\n", "commands.txt:1: range ends"},
      {"strings.tsv", "100\ta\n# note\n100\tb\n", "strings.tsv:3: duplicate id"},
      {"strings.tsv", "100 no tab\n", "strings.tsv:1: expected"},
      {"strings.tsv", "100\tbad \\q escape\n", "strings.tsv:1: unknown escape"},
      {"menus.txt", "menu 5\nitem 57601 open\nend\n", "menus.txt:2: expected"},
      {"menus.txt", "menu 5\npopup \"a\"\nend\n", "menus.txt:1: menu without its end"},
      {"menus.txt", "menu 5\nend\nmenu 5\nend\n", "menus.txt:3: duplicate menu id"},
      {"toolbars.txt", "toolbar 9 0 16\n", "toolbars.txt:1: expected"},
      {"cursors.txt", "1033 1033 1 1\n", "names the missing image"},
      {"dialogs/7.dlg", "size 10 10\ncontrol 4 button \"a\" 1 1 2 2\ncontrol 4 edit \"\" 1 1 2 2\n",
       "7.dlg:3: duplicate control id"},
      {"dialogs/7.dlg", "size 10 10\ncontrol 4 button \"a\" 1 1 2 2 shiny\n", "7.dlg:2: unknown style"},
      {"dialogs/7.dlg", "caption \"x\n", "7.dlg:1: text without its closing quote"},
      {"dialogs/7.dlg", "caption \"x\"\n", "7.dlg:1: dialog without a size"},
  };
  for (const Case& c : cases) {
    // Restores the valid files and removes what the case before left, so that just one file is
    // wrong at a time.
    SetUp();
    write(c.file, c.text);
    std::string out;
    EXPECT_EQ(run(&out), 1) << c.file << ": " << c.text;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    // A refused input must leave no source file that a build could pick up.
    EXPECT_FALSE(fs::exists(dir_ / "out.cpp")) << c.message;
  }
}

}  // namespace
