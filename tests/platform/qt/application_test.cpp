// The application object: start-up and the loop, the command line, the
// wait cursor, profile settings, the core's information box, and frames
// with menus and accelerators.
#include <QGuiApplication>
#include <QTest>

#include "platform/base/registry.h"
#include "platform/base/resources.h"
#include "platform/qt/application.h"
#include "platform/qt/docview.h"
#include "qt_fixture.h"

namespace {

using namespace qb;
using namespace qb::desk;
using qbtest::DeskTest;

// Refuses start-up, so the run ends with whatever exitinstance() returns. A negative code stands
// for the base class's own answer: -1 ends in 0 in the test, while 3 comes back unchanged.
class Refusing : public Application {
 public:
  explicit Refusing(int code) : code_(code) {}
  bool initinstance() override { return false; }
  int exitinstance() override { return code_ >= 0 ? code_ : Application::exitinstance(); }
  int code_;
};

class Quitting : public Application {
 public:
  // The quit message is posted before start-up reports success, so the run begins with its end
  // already waiting and the test cannot hang in the loop.
  bool initinstance() override {
    postquitmessage(4);
    return true;
  }
  bool onidle(long count) override {
    ++idles;
    return Application::onidle(count);
  }
  int idles = 0;
};

TEST_F(DeskTest, StartUpThatRefusesEndsWithTheExitCode) {
  // An array rather than a literal, because argv needs pointers to writable characters; the null
  // after it ends the list and is not counted in the 1 passed below.
  char name[] = "quorbyx";
  char* argv[] = {name, nullptr};
  {
    Refusing app(-1);
    EXPECT_EQ(runapplication(app, 1, argv), 0);
  }
  {
    Refusing app(3);
    EXPECT_EQ(runapplication(app, 1, argv), 3);
  }
  Quitting app;
  EXPECT_EQ(runapplication(app, 1, argv), 4);
  // The code given to postquitmessage() comes back from the run and also stays readable on the
  // application afterwards.
  EXPECT_EQ(app.exitcode(), 4);
}

// Records what the hook is given, then hands it to the standard handling.
struct RecordingInfo : CommandLineInfo {
  void parseparam(const std::string& param, bool isswitch, bool last) override {
    // Recorded before any handling, so a parameter consumed here is seen too. The name arrives
    // without its "/" or "-": "/nosplash" is noted as "nosplash switch".
    seen.push_back(param + (isswitch ? " switch" : "") + (last ? " last" : ""));
    if (param == "nosplash") showsplash = false;
    else CommandLineInfo::parseparam(param, isswitch, last);
  }
  std::vector<std::string> seen;
};

TEST_F(DeskTest, TheCommandLineHookSeesEachParameterWithItsFlags) {
  Application app;
  app.setarguments({"quorbyx", "/nosplash", "-Embedding", "box.qrd"});
  RecordingInfo info;
  app.parsecommandline(info);
  EXPECT_EQ(info.seen, (std::vector<std::string>{"nosplash switch", "Embedding switch", "box.qrd last"}));
  EXPECT_TRUE(info.runembedded);
  EXPECT_FALSE(info.showsplash);
  EXPECT_EQ(info.filename, "box.qrd");
  EXPECT_EQ(info.command, CommandLineInfo::shellcommand::fileopen);

  CommandLineInfo plain;
  app.setarguments({"quorbyx", "one.qrd", "two.qrd"});
  app.parsecommandline(plain);
  // Of two file names the first is kept; the second does not replace it.
  EXPECT_EQ(plain.filename, "one.qrd");
  EXPECT_TRUE(plain.showsplash);
  CommandLineInfo none;
  app.setarguments({"quorbyx"});
  app.parsecommandline(none);
  EXPECT_EQ(none.command, CommandLineInfo::shellcommand::filenew);
}

TEST_F(DeskTest, WaitCursorsNestAndProfilesLiveUnderTheRegistryKey) {
  Application app;
  app.beginwaitcursor();
  app.beginwaitcursor();
  app.endwaitcursor();
  // Two begins and one end leave one wait open, so the cursor must still be overridden.
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  app.endwaitcursor();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  app.endwaitcursor();  // one end too many changes nothing
  EXPECT_EQ(app.waitcursorcount(), 0);

  app.setregistrykey("Plenor");
  // The process id gives each running test process its own key, so parallel runs do not read each
  // other's values.
  app.setprofilename("QuorbyxTest" + std::to_string(getpid()));
  EXPECT_EQ(app.profilekey("Settings"), "Software\\Plenor\\" + app.profilename() + "\\Settings");
  // Nothing is written yet, so the caller's default of 10 comes back; after the write below the
  // same call gives 27 despite that default.
  EXPECT_EQ(app.getprofileint("Settings", "Zoom", 10), 10u);
  ASSERT_TRUE(app.writeprofileint("Settings", "Zoom", 27));
  ASSERT_TRUE(app.writeprofilestring("Settings", "Name", "box"));
  EXPECT_EQ(app.getprofileint("Settings", "Zoom", 10), 27u);
  EXPECT_EQ(app.getprofilestring("Settings", "Name"), "box");
  regDeleteKey(RegRoot::CurrentUser, "Software\\Plenor\\" + app.profilename());
}

TEST_F(DeskTest, TheCoresInformationBoxIsTheProgramsMessageBox) {
  std::vector<messageboxcall> boxes;
  setmessageboxhook([&](const messageboxcall& c) {
    boxes.push_back(c);
    return kAnswerOk;
  });
  {
    // The inner block ends the application's life before the checks, since the last of them looks
    // at what its destruction leaves behind.
    Application app;
    showmessagebox("现有层已锁.", "PlenorCAD Message", messageicon::information);
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "PlenorCAD Message");
  EXPECT_EQ(boxes[0].text, "现有层已锁.");
  EXPECT_EQ(boxes[0].flags, kBoxOk | kBoxIconInformation);
  // Without the application the hook is gone again.
  EXPECT_EQ(messageboxhookof(), nullptr);
}

class ShortcutView : public View {
 public:
  static const MessageMap* classmap() {
    static const MessageEntry entries[] = {
        oncmd<&ShortcutView::escape>(28537),
        oncmd<&ShortcutView::fit>(27791),
    };
    static const MessageMap map{View::classmap(), entries};
    return &map;
  }
  // Lets dispatch start from this class's map; without the override the two commands above would
  // not be found.
  const MessageMap* messagemap() const override { return classmap(); }
  void escape() { seen.push_back("escape"); }
  void fit() { seen.push_back("fit"); }
  std::vector<std::string> seen;
};

TEST_F(DeskTest, FramesTranslateAcceleratorsAndUpdateTheirMenus) {
  FrameWindow frame;
  createparams p;
  p.style = kStyleOverlappedWindow | kStyleVisible;
  p.rect = {0, 0, 300, 200};
  ASSERT_TRUE(frame.create(p));
  ShortcutView view;
  createparams v;
  v.style = kStyleChild | kStyleVisible;
  v.parent = &frame;
  ASSERT_TRUE(view.create(v));
  // The command handlers are in the view, not the frame, so the frame needs its active view to
  // pass commands on to.
  frame.setactiveview(&view);
  // The view fills the frame below its menu bar.
  menubar bar;
  menuitem tools;
  tools.kind = menuitemkind::popup;
  tools.text = "(&T)工具";
  tools.items = res::menu(902)->items[0].items;
  bar.items.push_back(tools);
  frame.setmenu(bar);
  EXPECT_GT(frame.layoutrect().top, 0);
  EXPECT_EQ(view.windowrect().top, frame.clienttoscreen({0, frame.layoutrect().top}).y);
  // The bottom stays at client height 200, so the menu bar's height is taken from the view: it is
  // 200 minus the layout top high.
  EXPECT_EQ(view.windowrect().bottom, frame.clienttoscreen({0, 200}).y);

  frame.setaccelerators({{kAccelVirtKey, kKeyEscape, 28537}, {kAccelVirtKey | kAccelControl, 'D', 27791}});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.widget()));
  view.setfocus();
  QTest::keyClick(view.widget(), Qt::Key_Escape);
  QTest::keyClick(view.widget(), Qt::Key_D);  // without Ctrl: no shortcut
  QTest::keyClick(view.widget(), Qt::Key_D, Qt::ControlModifier);
  // Lets anything the keys posted arrive before the record is read; three key presses must leave
  // just two entries.
  pumpmessages();
  EXPECT_EQ(view.seen, (std::vector<std::string>{"escape", "fit"}));

  // Menu items run their update handlers along the frame's route.
  std::vector<menuitem> items = frame.menu()->items;
  // Works on a copy of the items, so the enabled states set here are read from the copy.
  updatemenu(items, &frame);
  for (const menuitem& m : items[0].items) {
    // Entries of other kinds carry no command of their own to enable.
    if (m.kind != menuitemkind::command) continue;
    // Only 27791 has a handler in the view's map, so it alone ends up enabled.
    EXPECT_EQ(m.enabled, m.id == 27791) << m.id;
  }
  // Locals are destroyed in reverse order, so without this call the view would go first, while its
  // parent window still existed.
  frame.destroywindow();
}

}  // namespace
