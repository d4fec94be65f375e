// The program as a new user first meets it: the installation's folder for
// the system settings, an empty settings folder of the user's. The default
// shortcut profile ships with the installation and its keys work in the
// design window; a carton draws its creases in their own pen at once; the
// toolkit's stock buttons speak the program's language; a drawn cut can
// be turned into a crease by mouse.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/keymapfile.h"
#include "app/keymaps.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/shortcutsdlg.h"
#include "app/stage.h"
#include "app/stagebar.h"
#include "buildpaths.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/view.h"
#include "core/style/plotstyles.h"
#include "defaults/catalogue/plotstyles.h"
#include "defaults/catalogue/viewgroups.h"
#include "iface/items.h"
#include "iface/plotstyles.h"
#include "iface/selectionrecords.h"
#include "iface/viewsettings.h"
#include "iface/viewqueries.h"
#include "platform/base/codepage.h"
#include "platform/base/registry.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/application.h"
#include "platform/qt/commondialogs.h"
#include "platform/qt/dialog.h"
#include "platform/qt/hooks.h"
#include "platform/qt/menus.h"
#include "platform/qt/messages.h"
#include "tests/app/doctesthelpers.h"
#include "ui/controls/linetypecombo.h"
#include "ui/dialogs/setlinetypedlg.h"

namespace {

namespace fs = std::filesystem;

// Binary mode puts the bytes on disk exactly as given, which the key map tests rely on for text in
// the system code page. An existing file is replaced.
void writefile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A variable that is not set reads as empty text, because building a std::string from a null
// pointer is undefined.
std::string getenvtext(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// Counterpart of getenvtext: empty text stands for "was not set", so the variable is removed. One
// that was set but empty therefore also comes back unset.
void restoreenv(const char* name, const std::string& value) {
  if (value.empty()) ::unsetenv(name);
  else ::setenv(name, value.c_str(), 1);
}

// Each key of the installed default profile: the menu command it runs and
// the key text menus and lists show.
struct shipped {
  // Written in decimal here, while the key map files give the same number in hexadecimal: 57603 is
  // CommandID=e103, 57601 is e101.
  uint32_t command;
  const char* keytext;
};
// The first test compares the number of these entries with the number of rows in the installed
// profile, so a key added to or removed from that profile has to change here too.
constexpr shipped kShippedKeys[] = {
    {26102, "Ctrl+N"}, {57601, "Ctrl+O"}, {57603, "Ctrl+S"}, {57607, "Ctrl+P"}, {57643, "Ctrl+Z"}, {57644, "Ctrl+Y"},
    {26146, "Delete"}, {57635, "Ctrl+X"}, {26169, "Ctrl+C"}, {57637, "Ctrl+V"}, {28174, "F1"},
};

// Environment variables, registry, shortcut lists and hooks belong to the whole process, not to
// one test. SetUp points them at a new user's folders and TearDown puts them back, so later tests
// in the same run do not see them. The application is not started here: a test first prepares the
// user's files or choices and then calls start().
class FreshInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both values have to be read before they are changed further down, since TearDown restores
    // the environment from these copies.
    registry_ = getenvtext("QUORBYX_REGISTRY_DIR");
    xdg_ = getenvtext("XDG_CONFIG_HOME");
    root_ = doctest_helpers::freshoutputfolder("fresh-installation");
    fs::create_directories(root_ / "cfg" / "quorbyx");
    ::unsetenv("QUORBYX_REGISTRY_DIR");
    ::setenv("XDG_CONFIG_HOME", (root_ / "cfg").c_str(), 1);
    // The registry is reloaded only once the variables and the system folder are in place, and the
    // shortcut lists are dropped and listed again after that. In another order, values read under
    // the earlier settings could stay in use.
    qb::regSetSystemFolder(QB_DATA_DIR);
    qb::regReload();
    FreeShortcutLists();
    ListKeyMaps(true);
    // A message box would wait for a user, so the hook answers OK at once and keeps the text.
    // Tests that expect no message check that boxes_ is empty at their end.
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
  }
  void TearDown() override {
    // Tests that only look at profiles do not call start(), so there may be no application to end.
    // The hooks are still in place while it exits, so a box shown on the way out is answered as
    // well.
    if (app_ != nullptr) {
      app_->ExitInstance();
      app_.reset();
      resetcorestart();
      qb::desk::pumpmessages();
      ResetStageRecords();
    }
    qb::desk::setmodalhook(nullptr);
    qb::desk::setfiledialoghook(nullptr);
    // The message box hook captures this fixture and has to go before the fixture is destroyed.
    qb::desk::setmessageboxhook(nullptr);
    restoreenv("QUORBYX_REGISTRY_DIR", registry_);
    restoreenv("XDG_CONFIG_HOME", xdg_);
    qb::regSetSystemFolder(std::string());
    qb::regReload();
    FreeShortcutLists();
    ListKeyMaps(true);
    clearmsg();
  }
  // Lies below the folder that SetUp gives as XDG_CONFIG_HOME; a key map written here is found as
  // the user's own.
  fs::path userfolder() const { return root_ / "cfg" / "quorbyx"; }
  void start() {
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    ResetStageRecords();
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    ASSERT_TRUE(app_->InitInstance());
  }
  // The example carton, made by the console program, opened in a window.
  CKMView* opencarton(fs::path* file) {
    const fs::path folder = root_ / "designs";
    fs::create_directories(folder);
    // The console program gets a bare file name, so the shell first changes to the designs folder
    // and the carton is written there. The quotes keep a folder name with spaces in one piece.
    const std::string command = "cd '" + folder.string() + "' && " + QB_KORVID_PROGRAM +
                                " --save CARTON.QRD " QB_SOURCE_DIR "/examples/carton.cmd >/dev/null 2>&1";
    // EXPECT and not ASSERT, here and below: the fatal assertions of gtest return without a value
    // and do not compile in a function that returns a pointer. Callers check the result for null
    // instead.
    EXPECT_EQ(std::system(command.c_str()), 0);
    *file = folder / "CARTON.QRD";
    CKMDoc* doc = app_->OpenDocumentFile(file->string());
    EXPECT_NE(doc, nullptr);
    if (doc == nullptr || doc->views().empty()) return nullptr;
    return dynamic_cast<CKMView*>(doc->views()[0]);
  }
  static int lines(CKMView* view) {
    // Starts at -1, so that a count that was never filled in differs from a design without lines.
    int count = -1;
    icountitemtypeinview(view->GetZDoc(), view->GetZView(), ITEM_LINE, &count);
    return count;
  }
  std::string registry_, xdg_;
  fs::path root_;
  std::unique_ptr<CKMApp> app_;
  std::vector<std::string> boxes_;
};

TEST_F(FreshInstallation, TheDefaultProfileShipsWithTheInstallationInTheKeyMapForm) {
  const fs::path file = FindKeyMapFile(kDefaultProfileName);
  // The user's folder is empty, so the name can only lead to the file in the installation.
  ASSERT_EQ(file, fs::path(QB_DATA_DIR) / "Quorbyx Default.kmap");
  EXPECT_TRUE(IsSystemKeyMap(kDefaultProfileName));
  EXPECT_FALSE(DeleteKeyMap(kDefaultProfileName)) << "the installation's profile is never deleted";
  // It is written exactly as the program writes a profile.
  const std::string text = doctest_helpers::readall(file);
  std::string caption;
  std::vector<KeyMapRow> rows;
  ASSERT_TRUE(ParseKeyMapText(text, &caption, &rows));
  EXPECT_EQ(caption, "Design Shortcuts");
  // Round trip: the caption and rows just parsed, written out again, must give the same bytes. A
  // profile edited by hand with other spacing or another order of fields would fail here even if
  // it still loads.
  EXPECT_EQ(KeyMapText(caption, rows), text);
  EXPECT_EQ(rows.size(), std::size(kShippedKeys));

  CUiShortcutList list;
  BuildShortcutList("PROFILE", 130, &list);
  for (const shipped& s : kShippedKeys) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const CUiShortcutItem& i) { return i.command == s.command; });
    ASSERT_NE(it, list.end()) << s.command;
    EXPECT_EQ(it->keytext, s.keytext) << s.command;
    EXPECT_FALSE(it->help.empty()) << s.command << " has no description";
  }
  // No two commands share a key.
  std::vector<std::string> keys;
  // Entries without a key are left out, as several of them would count as sharing the empty text.
  // After sorting, equal keys are neighbours, which is what adjacent_find looks for.
  for (const CUiShortcutItem& i : list)
    if (!i.keytext.empty()) keys.push_back(i.keytext);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

TEST_F(FreshInstallation, AMissingOrDamagedProfileFallsBackAsTheProfileRulesSay) {
  // Builds the list anew on each call, so it follows the choice saved last. A command missing from
  // the list gives "(not listed)", which keeps it apart from one that is listed without a key.
  auto keyof = [](uint32_t command) {
    CUiShortcutList list;
    BuildShortcutList("PROFILE", 130, &list);
    const auto it = std::find_if(list.begin(), list.end(), [&](const CUiShortcutItem& i) { return i.command == command; });
    return it != list.end() ? it->keytext : std::string("(not listed)");
  };
  auto choose = [](const std::string& profile) {
    CShortcutsProfile choice(nullptr, "");
    choice.SetText("DesignShortcutsProfile", profile);
    ASSERT_TRUE(SaveShortcutsProfileChoice(choice));
  };
  const std::string save = qb::fromutf8("(S)保存"), open = qb::fromutf8("(O)打开...");
  // VirtKey holds the Windows accelerator flags in hexadecimal: 1 virtual key, 4 Shift, 8 Ctrl, 10
  // Alt. ShortCut is the key code, also hexadecimal. So VirtKey=11 with ShortCut=4f is 10+1 and
  // the letter O, Alt+O; VirtKey=9 with 4b is 8+1 and K, Ctrl+K. In "Half" the value zz is no
  // number, so the save row drops out and only the open row counts.
  const struct {
    const char* profile;
    const char* text;  // null: no file
    const char* savekey;
    const char* openkey;
  } cases[] = {
      // No file of the chosen profile: the default profile's keys.
      {"Gone", nullptr, "Ctrl+S", "Ctrl+O"},
      // A file that is no key map: a table that fails to load is empty.
      {"Garbage", "REGEDIT4\n[Software]\n\"x\"=dword:1\n", "", ""},
      {"Empty", "", "", ""},
      // Rows whose values do not read are left out, the others kept.
      {"Half", "DEFAULTS\nDesign Shortcuts\n\n#(S)保存\nVirtKey=zz\nShortCut=53\nCommandID=e103\n\n_\n"
               "#(O)打开...\nVirtKey=11\nShortCut=4f\nCommandID=e101\n\n_\n_\n",
       "", "Alt+O"},
      // Cut short after a row's values: the row counts; inside a value
      // line: the row is left out.
      {"Short", "DEFAULTS\nDesign Shortcuts\n\n#(O)打开...\nVirtKey=9\nShortCut=4b\nCommandID=e101\n", "", "Ctrl+K"},
      {"Cut", "DEFAULTS\nDesign Shortcuts\n\n#(O)打开...\nVirtKey=9\nShortCut=4b\nComm", "", ""},
  };
  for (const auto& c : cases) {
    // The file's name without its extension is the profile's name, the same text that choose()
    // saves.
    const fs::path file = userfolder() / (std::string(c.profile) + ".kmap");
    if (c.text != nullptr) {
      std::string text = c.text;
      // The rows name their commands in the system code page.
      for (const auto& [utf8, gbk] : {std::pair{std::string("(S)保存"), save}, std::pair{std::string("(O)打开..."), open}})
        for (size_t at = text.find(utf8); at != std::string::npos; at = text.find(utf8, at + gbk.size()))
          text.replace(at, utf8.size(), gbk);
      writefile(file, text);
    }
    choose(c.profile);
    // Only a missing file brings in the default keys. Once a file exists, its table is used alone:
    // "Short" binds open and leaves save empty instead of borrowing Ctrl+S.
    EXPECT_EQ(keyof(57603), c.savekey) << c.profile;
    EXPECT_EQ(keyof(57601), c.openkey) << c.profile;
    // For "Gone" there is nothing to remove; fs::remove then just returns false.
    fs::remove(file);
  }
  // Without the installation's profile too, every entry is left without a key.
  qb::regSetSystemFolder((root_ / "bare").string());
  qb::regReload();
  // The same choice gave Ctrl+S and Ctrl+O in the first case. The folder "bare" is never created,
  // so this time there is no default profile to fall back on.
  choose("Gone");
  EXPECT_EQ(keyof(57603), "");
  EXPECT_EQ(keyof(57601), "");
}

TEST_F(FreshInstallation, TheDesignWindowsKeysRunTheCommandsOfTheWholeRoute) {
  // A profile of the user's own binds a command of the application.
  writefile(userfolder() / "Mine.kmap",
            "DEFAULTS\nDesign Shortcuts\n\n#" + qb::fromutf8("(A)关于 Ruxo Quorbyx...") +
                "\nVirtKey=d\nShortCut=41\nCommandID=e140\n\n_\n_\n");
  {
    // Saved before start(), so the application already finds this choice when it loads its
    // shortcuts. VirtKey=d is 8+4+1, Ctrl and Shift, and ShortCut=41 is A, hence the Ctrl+Shift+A
    // pressed below.
    CShortcutsProfile choice(nullptr, "");
    choice.SetText("DesignShortcutsProfile", "Mine");
    ASSERT_TRUE(SaveShortcutsProfileChoice(choice));
  }
  start();
  CKMDoc* doc = app_->NewDocumentFile();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CKMView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr);
  std::vector<uint32_t> dialogs;
  // Stands in for the modal loop: it notes which dialog was asked for and cancels it at once, so
  // the key press returns without a user.
  qb::desk::setmodalhook([&](qb::desk::Dialog& dialog) -> int {
    dialogs.push_back(dialog.templateid());
    return qb::kAnswerCancel;
  });
  QTest::keyClick(view->widget(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  // Messages still queued after the key press are handled here, before the result is looked at.
  qb::desk::pumpmessages();
  EXPECT_EQ(dialogs, std::vector<uint32_t>{100}) << "the about box";
  // The menu shows the key beside the command.
  const qb::menuitem* about = qb::desk::findmenuitem(app_->MainFrame()->menumodel()->items, 57664);
  ASSERT_NE(about, nullptr);
  // In a menu text the tab separates the label from the key. 57664 is the e140 of the profile
  // written above.
  EXPECT_NE(about->text.find("\tCtrl+Shift+A"), std::string::npos) << about->text;
  qb::desk::setmodalhook(nullptr);

  // Back on the default profile: Ctrl+O is the application's open.
  {
    CShortcutsProfile choice(nullptr, "");
    choice.SetText("DesignShortcutsProfile", kDefaultProfileName);
    ASSERT_TRUE(SaveShortcutsProfileChoice(choice));
  }
  // The application is running now, so saving the choice is not enough: the frame reads its
  // shortcut lists again, and the view then builds its accelerators anew.
  app_->MainFrame()->ReloadShortcutLists();
  view->RebuildAccelerators();
  int opened = 0;
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall& call) {
    // Only a call for opening is counted; a save dialog would leave the count at 0. The empty
    // result names no file, so no document is opened.
    opened += call.open ? 1 : 0;
    return qb::desk::filedialogresult{};
  });
  QTest::keyClick(view->widget(), Qt::Key_O, Qt::ControlModifier);
  qb::desk::pumpmessages();
  EXPECT_EQ(opened, 1);
  qb::desk::setfiledialoghook(nullptr);
}

TEST_F(FreshInstallation, UndoSaveAndTheShortcutsDialogOnTheInstalledKeys) {
  start();
  fs::path file;
  CKMView* view = opencarton(&file);
  ASSERT_NE(view, nullptr);
  CKMDoc* doc = view->GetDocument();
  const int before = lines(view);
  ASSERT_GT(before, 0);
  int failed = -1;
  // The diagonal adds exactly one line to the carton, which gives the undo below a known effect:
  // before + 1 and back to before.
  EXPECT_EQ(view->Execute("FROM 0,0 TO 50,50", false, false, &failed, true), 0);
  EXPECT_EQ(lines(view), before + 1);
  QTest::keyClick(view->widget(), Qt::Key_Z, Qt::ControlModifier);
  qb::desk::pumpmessages();
  EXPECT_EQ(lines(view), before) << "Ctrl+Z takes the line away";

  // Drawn a second time because the undo took the line away; the save needs a change to write.
  EXPECT_EQ(view->Execute("FROM 0,0 TO 50,50", false, false, &failed, true), 0);
  ASSERT_TRUE(doc->modified());
  // Read before the key press, so that the comparison afterwards shows the file itself was
  // rewritten and not just the modified flag cleared.
  const std::string old = doctest_helpers::readall(file);
  QTest::keyClick(view->widget(), Qt::Key_S, Qt::ControlModifier);
  qb::desk::pumpmessages();
  EXPECT_FALSE(doc->modified()) << "Ctrl+S saves";
  EXPECT_NE(doctest_helpers::readall(file), old);

  // The dialog lists the bound keys with the commands' descriptions.
  qb::desk::setmodalhook([&](qb::desk::Dialog& dialog) -> int {
    // The checks sit inside the hook because the dialog exists only while its modal call runs. Any
    // other dialog is simply cancelled.
    auto* d = dynamic_cast<CKeyboardShortcutsDlg*>(&dialog);
    if (d == nullptr) return qb::kAnswerCancel;
    for (const shipped& s : kShippedKeys) {
      int row = -1;
      for (int k = 0; k < d->RowCount(); ++k)
        if (d->RowAt(k).command == s.command) row = k;
      if (s.command == 28174) continue;  // help is not among the dialog's commands
      // The lambda returns an int, so ASSERT cannot be used; the test for a negative row below
      // keeps a missing command from being used as an index.
      EXPECT_GE(row, 0) << s.command;
      if (row < 0) continue;
      EXPECT_EQ(d->ListText(row, 2), s.keytext) << s.command;
      const std::string_view text = qb::res::string(s.command);
      // The dialog shows the part of the command's string before the first line break. Without a
      // line break, find gives npos and substr keeps the whole text.
      EXPECT_EQ(d->ListText(row, 1), std::string(text.substr(0, text.find('\n')))) << s.command;
      EXPECT_FALSE(d->ListText(row, 1).empty()) << s.command;
    }
    return qb::kAnswerCancel;
  });
  EXPECT_TRUE(view->oncmdmsg(28390, 0, nullptr));
  qb::desk::setmodalhook(nullptr);
  // gtest evaluates the streamed text only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(FreshInstallation, TheCartonDrawsItsCreasesInTheCreasePenFromTheFirstPaint) {
  start();
  fs::path file;
  CKMView* view = opencarton(&file);
  ASSERT_NE(view, nullptr);
  // Nothing chose a style: the current one of the table draws, the default.
  zplotstyle* style = igetplotstyle(view->GetZDoc(), view->GetZView());
  ASSERT_NE(style, nullptr) << "no style: every rule in one pen";
  // The name is a fixed array that may be filled to its last byte; strnlen stops at the array's
  // size where strlen would run on.
  EXPECT_EQ(qb::toutf8(std::string(style->name, strnlen(style->name, sizeof style->name))),
            GetPlottingStyleTable()->GetCurrentStyleName());
  // A cut (rule type 1) and a crease (2) under the view's pens.
  auto penof = [&](int ruletype) {
    // A loose line, not put into the design, carries the rule type to the pen lookup. It belongs
    // to this lambda, which deletes it once the pen is known.
    zitem* line = newlinexy(0, 0, 10, 0);
    ashdr(line)->typecode = static_cast<int16_t>(ruletype);
    int16_t pen = 0, subtype = 0;
    int32_t colour = 0;
    findplotstyle(line, view->GetZDoc(), style, &pen, &colour, &subtype);
    ideleteitem(&line);
    return pen;
  };
  EXPECT_NE(penof(1), penof(2));
  EXPECT_NE(penof(2), 1) << "the crease has a pen of its own";
  // The first paint draws with it.
  view->updatewindow();
  // The paint must work with the style found before it, not replace it by another: the pointers
  // are compared, not the names.
  EXPECT_EQ(igetplotstyle(view->GetZDoc(), view->GetZView()), style);
}

TEST_F(FreshInstallation, StockButtonsAndTheFileDialogSpeakChineseWhateverTheLocale) {
  const std::string lang = getenvtext("LANG"), all = getenvtext("LC_ALL");
  ::setenv("LANG", "C.UTF-8", 1);
  ::unsetenv("LC_ALL");
  // With the C locale as default and in the environment, Chinese labels can only come from the
  // translations the program installs itself.
  QLocale::setDefault(QLocale::c());
  start();
  // Already installed by the start: the catalogue is there.
  ASSERT_TRUE(qb::desk::installstocktranslations("zh_CN"))
      << "the toolkit's qtbase_zh_CN catalogue is missing (Debian package qt6-translations-l10n)";
  {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const struct {
      QMessageBox::StandardButton button;
      const char* text;
    } buttons[] = {{QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}, {QMessageBox::Cancel, "取消"}};
    for (const auto& b : buttons) {
      ASSERT_NE(box.button(b.button), nullptr);
      // Only the beginning is compared, since a label may go on with its access key, such as
      // "(&Y)".
      EXPECT_TRUE(box.button(b.button)->text().startsWith(QString::fromUtf8(b.text)))
          << box.button(b.button)->text().toStdString();
    }
  }
  {
    QFileDialog dialog;
    // Qt's own dialog is made of widgets, so its button box can be found below; a native one would
    // offer none.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QStringList texts;
    for (QAbstractButton* b : buttons->buttons()) texts << b->text();
    EXPECT_TRUE(texts.join('|').contains(QString::fromUtf8("打开"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.join('|').contains(QString::fromUtf8("取消"))) << texts.join('|').toStdString();
  }
  // TearDown knows nothing of the default locale, LANG and LC_ALL, so this test restores them
  // itself.
  QLocale::setDefault(QLocale::system());
  restoreenv("LANG", lang);
  restoreenv("LC_ALL", all);
}

TEST_F(FreshInstallation, ASelectedCutBecomesACreaseThroughTheStageBarsTypeList) {
  start();
  CKMDoc* doc = app_->NewDocumentFile();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CKMView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr);
  int failed = -1;
  // A cut alone: nothing of the design itself brings the crease to the list.
  ASSERT_EQ(view->Execute("FROM 0,0 TO 50,0", false, false, &failed, true), 0);
  CStageBar* bar = app_->MainFrame()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  // The test activates the view and attaches it to the bar itself, so that the bar's lists
  // describe this design.
  view->onactivateview(true, view, nullptr);
  bar->AttachView(view);
  CLineTypeComboBox* types = bar->GetTypeCombo();
  ASSERT_NE(types, nullptr);
  // Gives -1 for a text that is not in the list, which the checks for at least 0 rely on.
  auto indexof = [&](const std::string& text) {
    for (int k = 0; k < types->getcount(); ++k)
      if (types->getlbtext(k) == text) return k;
    return -1;
  };
  // The everyday types, each under its name with its own number.
  const struct {
    const char* name;
    int type;
  } everyday[] = {{"切割", 1}, {"折线", 2}, {"反向折线", 8}, {"部分切割", 4}, {"注释", 0}};
  for (const auto& e : everyday) {
    const int at = indexof(e.name);
    ASSERT_GE(at, 0) << e.name << " is not offered";
    EXPECT_EQ(types->TypeAt(at), e.type) << e.name;
  }
  int cuts = 0;
  // The design holds a cut and the everyday types include one as well, so a list joined without
  // removing duplicates would count 2 here.
  for (int k = 0; k < types->getcount(); ++k) cuts += types->TypeAt(k) == 1 ? 1 : 0;
  EXPECT_EQ(cuts, 1) << "the design's cut and the default set's are one entry";
  EXPECT_EQ(types->getlbtext(types->getcount() - 1), "其它...");

  // (25, 0) is the middle of the line from 0,0 to 50,0, so the point lies exactly on it.
  ASSERT_TRUE(view->SelectAtPointEx(CCoord(25, 0), 1.0f, nullptr, false, true));
  bar->SyncWithView(view);
  ASSERT_EQ(bar->CurrentType(), 1);
  types->setcursel(indexof("折线"));
  // The handler is called directly, in place of the notice a user's pick in the list would send.
  bar->OnTypeSelChange();
  qb::desk::pumpmessages();
  // Syncing again makes the bar take its type from the selected line; otherwise the check might
  // only see the entry just set in the list.
  bar->SyncWithView(view);
  EXPECT_EQ(bar->CurrentType(), 2) << "the selected line is a crease now";
  auto attrs = std::make_unique<zattrsrecord>();
  std::memset(attrs.get(), 0, sizeof *attrs);
  igetattrsused(view->GetZDoc(), view->GetZView(), nullptr, kAttrsTypes, attrs.get(), nullptr);
  clearmsg();
  // One type in use, and that one 2: the line was changed in place, not joined by a second one.
  ASSERT_EQ(attrs->count, 1);
  EXPECT_EQ(attrs->types[0], 2) << "no cut left in the design";
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(FreshInstallation, TheOtherTypesDialogOffersTheProgramsRuleTypesWithoutACatalogue) {
  start();
  CKMDoc* doc = app_->NewDocumentFile();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CKMView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr);
  CSetLineTypeDlg dialog(view);
  // Modeless, so that control returns here and the open dialog can be examined; a modal one would
  // hold the test until it is closed.
  ASSERT_TRUE(dialog.createmodeless());
  // Needed before the visibility checks: Qt reports a child widget as visible only when its
  // parents are shown too.
  dialog.showwindow(qb::kShow);
  EXPECT_TRUE(dialog.RuleTypes().widget()->isVisible());
  EXPECT_TRUE(dialog.SpecialRules().widget()->isVisible());
  EXPECT_GT(dialog.RuleTypes().Count(), 10);
  ASSERT_TRUE(dialog.RuleTypes().SelectByText("折线"));
  // Picking a type by name puts its number in the text field: 折线 is rule type 2, as in the stage
  // bar's list.
  EXPECT_EQ(dialog.Text(), "2");
  EXPECT_TRUE(dialog.PointageCombo()->widget()->isVisible());
  // Leaves a picture of the dialog in the test's output folder for a person to look at; nothing is
  // checked against it.
  dialog.widget()->grab().toImage().save(QString::fromStdString(root_.string() + "/setlinetype.png"));
  dialog.destroywindow();
}

}  // namespace
