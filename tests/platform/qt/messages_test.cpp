// Messages through message maps: parameters cracked for handlers, commands
// along the route view, document, child frame, main frame, application,
// update handlers, posting order, registered messages, timers, capture,
// focus and key state.
#include <QTest>
#include <string>
#include <vector>

#include "platform/qt/application.h"
#include "platform/qt/docview.h"
#include "qt_fixture.h"

namespace {

using namespace qb;
using namespace qb::desk;
using qbtest::DeskTest;

// The log shared by the test classes below. Their handlers append one line as "target:id" plus any
// parameters, so a test can check who answered, in which order and how often. It outlives a single
// test, so it has to be emptied before each step whose exact contents are compared.
std::vector<std::string> notes;
// The message map of TestView holds the address of this variable, not its value. The number can
// therefore be assigned at run time, but that must happen before the message is sent.
uint32_t gPdfDone = 0;

// The last stop of the command route. It also answers 26001, which the main frame answers too, so
// a note "app:26001" would mean that the main frame had been passed over.
class TestApp : public Application {
 public:
  // The entries and the map are function statics, built on the first call and kept for the whole
  // run, so the returned pointer stays valid. The map names the base class's map as its parent,
  // which links this class's handlers to the inherited ones.
  static const MessageMap* classmap() {
    static const MessageEntry entries[] = {
        oncmd<&TestApp::open>(57601),
        oncmd<&TestApp::mainframecommand>(26001),
    };
    static const MessageMap map{Application::classmap(), entries};
    return &map;
  }
  // The virtual call yields the map of the object's real class, where classmap() alone is bound to
  // the class it is called on. A class that adds entries needs both.
  const MessageMap* messagemap() const override { return classmap(); }
  void open() { notes.push_back("app:57601"); }
  void mainframecommand() { notes.push_back("app:26001"); }
};

// Shares 57603 with the child frame, and 26000 with the child frame and the main frame. A note
// from either of those for these ids would mean the document was not asked first.
class TestDoc : public Document {
 public:
  static const MessageMap* classmap() {
    static const MessageEntry entries[] = {
        oncmd<&TestDoc::save>(57603),
        oncmd<&TestDoc::childcommand>(26000),
    };
    static const MessageMap map{Document::classmap(), entries};
    return &map;
  }
  const MessageMap* messagemap() const override { return classmap(); }
  void save() { notes.push_back("doc:57603"); }
  void childcommand() { notes.push_back("doc:26000"); }
};

class TestView : public View {
 public:
  // One entry for each kind of handler under test. Id 26169 has both an update handler and a
  // command handler, while 26170 has a command handler only; the update test relies on that
  // difference.
  static const MessageMap* classmap() {
    static const MessageEntry entries[] = {
        onmouse<&TestView::lbuttondown>(kMsgLButtonDown),
        oncmdrange<&TestView::tool>(25500, 25929),
        onupdateui<&TestView::updatecopy>(26169),
        oncmd<&TestView::copy>(26169),
        oncmd<&TestView::nothing>(26170),
        onmessage<&TestView::valueedited>(kMsgUser + 101),
        onregistered<&TestView::pdfdone>(&gPdfDone),
        ontimer<&TestView::timer>(),
        onkey<&TestView::keydown>(kMsgKeyDown),
        onfocus<&TestView::gotfocus>(kMsgSetFocus),
        onfocus<&TestView::lostfocus>(kMsgKillFocus),
    };
    static const MessageMap map{View::classmap(), entries};
    return &map;
  }
  const MessageMap* messagemap() const override { return classmap(); }
  void lbuttondown(uint32_t flags, winpoint p) {
    notes.push_back("view:down " + std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(flags));
  }
  void tool(uint32_t id) { notes.push_back("view:" + std::to_string(id)); }
  void updatecopy(CommandUI& ui) { ui.enable(!copydisabled); }
  void copy() { notes.push_back("view:26169"); }
  void nothing() {}
  // The answer 2, like the 7 of pdfdone, is there to be seen by the sender: it shows that a
  // handler's result comes back through sendmessage.
  intptr_t valueedited(uintptr_t control, intptr_t) {
    notes.push_back("view:1125 " + std::to_string(control));
    return 2;
  }
  intptr_t pdfdone(uintptr_t, intptr_t) {
    notes.push_back("view:pdf");
    return 7;
  }
  void timer(uintptr_t id) { notes.push_back("view:timer " + std::to_string(id)); }
  // Reads the shift state while the key message is being handled, so the note shows the state as
  // of this message and not as of the end of the queue.
  void keydown(uint32_t key, uint32_t repeat, uint32_t) {
    notes.push_back("view:key " + std::to_string(key) + " " + std::to_string(repeat) + " shift " +
                    std::to_string((getkeystate(kKeyShift) & kKeyStateDown) != 0));
  }
  void onactivateview(bool activate, View*, View*) override {
    notes.push_back(std::string(activate ? "activate " : "deactivate ") + name);
  }
  // Tells two views apart in the activation notes. A second view must be renamed before its child
  // frame is created, since creation already activates it.
  const char* name = "view";
  void gotfocus(windowid) { notes.push_back("view:setfocus"); }
  void lostfocus(windowid) { notes.push_back("view:killfocus"); }
  bool copydisabled = true;
};

class TestChild : public MdiChild {
 public:
  static const MessageMap* classmap() {
    static const MessageEntry entries[] = {
        oncmd<&TestChild::save>(57603),
        oncmd<&TestChild::childcommand>(26000),
    };
    static const MessageMap map{MdiChild::classmap(), entries};
    return &map;
  }
  const MessageMap* messagemap() const override { return classmap(); }
  void save() { notes.push_back("child:57603"); }
  void childcommand() { notes.push_back("child:26000"); }
};

// Handles the same range 25500 to 25929 as the view, so it shows who takes a tool command when a
// view is active and when none is.
class TestMain : public MdiFrame {
 public:
  static const MessageMap* classmap() {
    static const MessageEntry entries[] = {
        oncmdrange<&TestMain::tool>(25500, 25929),
        oncmd<&TestMain::childcommand>(26000),
        oncmd<&TestMain::mainframecommand>(26001),
    };
    static const MessageMap map{MdiFrame::classmap(), entries};
    return &map;
  }
  const MessageMap* messagemap() const override { return classmap(); }
  void tool(uint32_t id) { notes.push_back("main:" + std::to_string(id)); }
  void childcommand() { notes.push_back("main:26000"); }
  void mainframecommand() { notes.push_back("main:26001"); }
};

class Routing : public DeskTest {
 protected:
  // The order matters: the registered number exists before any window can receive it, and the main
  // frame exists before the child that is created inside it. createchild ties the view and the
  // document to the child frame.
  void SetUp() override {
    notes.clear();
    gPdfDone = registerwindowmessage("PDFWriter Done");
    createparams p;
    p.style = kStyleOverlappedWindow | kStyleVisible;
    p.rect = {0, 0, 640, 480};
    ASSERT_TRUE(main_.create(p));
    app_.setmainwindow(&main_);
    ASSERT_TRUE(child_.createchild(&main_, &view_, &doc_, "design", {0, 0, 400, 300}));
    // Delivers what creating the windows left in the queue. The notes this causes are dropped
    // next, so each test starts with an empty log and an empty queue.
    pumpmessages();
    notes.clear();
  }
  void TearDown() override {
    // The main window's quit message is taken before the next test.
    main_.destroywindow();
    resethooks();
  }
  // Members are destroyed in reverse order: the main frame first, then the child, the view and the
  // document, and the application last.
  TestApp app_;
  TestDoc doc_;
  TestView view_;
  TestChild child_;
  TestMain main_;
};

TEST_F(Routing, SentMessagesReachTheirHandlersWithCrackedParameters) {
  // The table is an ordinary local, filled each time the test runs, so gPdfDone already has the
  // number that SetUp gave it.
  struct Case {
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
    intptr_t answer;
    const char* note;
  } cases[] = {
      {kMsgLButtonDown, kButtonLeft, makelparam(100, 300), 0, "view:down 100,300 1"},
      {kMsgLButtonDown, kButtonLeft | kModShift, makelparam(-4, 7), 0, "view:down -4,7 5"},
      {kMsgUser + 101, 2289, 0, 2, "view:1125 2289"},
      {gPdfDone, 0, 0, 7, "view:pdf"},
  };
  for (const Case& c : cases) {
    notes.clear();
    // Sending is synchronous: the handler has run and its answer is back when the call returns, so
    // no pumping is needed. In the second case -4 travels as the low word 0xFFFC and must come out
    // signed again, and the flags 1 and 4 add up to 5.
    EXPECT_EQ(sendmessage(view_.handle(), c.message, c.wparam, c.lparam), c.answer) << c.note;
    ASSERT_EQ(notes.size(), 1u) << c.note;
    EXPECT_EQ(notes[0], c.note);
  }
  // A window that is gone answers 0 and runs nothing.
  notes.clear();
  EXPECT_EQ(sendmessage(windowid(987654), kMsgUser + 101, 0, 0), 0);
  EXPECT_TRUE(notes.empty());
}

TEST_F(Routing, CommandsTravelViewDocumentChildFrameMainFrameApplication) {
  struct Case {
    uint32_t id;
    const char* taker;  // each id is also answered by every target after the taker
  } cases[] = {
      {25528, "view:25528"}, {57603, "doc:57603"}, {26000, "doc:26000"},
      {26001, "main:26001"}, {57601, "app:57601"},  {9999, nullptr},
  };
  for (const Case& c : cases) {
    notes.clear();
    // The command goes to the main frame even when the view or the document is to take it; the
    // frame passes it along the route.
    main_.sendmessage(kMsgCommand, c.id, 0);
    if (c.taker == nullptr) {
      EXPECT_TRUE(notes.empty()) << c.id;
      continue;
    }
    // Exactly one note shows that the route ends at the first taker. For 26000 the document
    // answers, and neither the child frame nor the main frame may run its own handler.
    ASSERT_EQ(notes.size(), 1u) << c.id;
    EXPECT_EQ(notes[0], c.taker);
  }
  // Without an active child the main frame takes the range itself.
  main_.activate(nullptr);
  // A change of activation writes notes of its own, so the log is emptied before the command is
  // sent.
  notes.clear();
  main_.sendmessage(kMsgCommand, 25528, 0);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "main:25528");
}

TEST_F(Routing, AChildFramesAcceleratorsTakeTheWholeRoute) {
  // Keys of the view's, the document's, the main frame's and the
  // application's commands, all in the child frame's table.
  child_.setaccelerators({{kAccelVirtKey | kAccelControl, 'L', 25528},
                          {kAccelVirtKey | kAccelControl, 'S', 57603},
                          {kAccelVirtKey | kAccelControl, 'M', 26001},
                          {kAccelVirtKey | kAccelControl, 'O', 57601}});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.widget()));
  view_.setfocus();
  // The keys go to the view's widget while the table belongs to the child frame, so the lookup has
  // to reach beyond the window that has the focus.
  for (Qt::Key key : {Qt::Key_L, Qt::Key_S, Qt::Key_M, Qt::Key_O}) QTest::keyClick(view_.widget(), key, Qt::ControlModifier);
  pumpmessages();
  std::vector<std::string> commands;
  // Key and focus messages reach the view as well and leave notes such as "view:setfocus". They
  // are filtered out, because only the commands and their order count here.
  for (const std::string& n : notes)
    if (n.find("key") == std::string::npos && n.find("focus") == std::string::npos) commands.push_back(n);
  EXPECT_EQ(commands, (std::vector<std::string>{"view:25528", "doc:57603", "main:26001", "app:57601"}));
}

TEST_F(Routing, UpdateHandlersDecideWhatIsEnabled) {
  struct Case {
    uint32_t id;
    bool enabled;
  } cases[] = {
      {26169, false},  // the update handler disables it
      {26170, true},   // an empty command handler keeps it enabled
      {25600, true},   // a range handler
      {57601, true},   // the application's
      {31000, false},  // nobody's
  };
  for (const Case& c : cases) {
    CommandUI ui(c.id);
    // Takes the same route as a command, starting at the main frame, but runs update handlers. The
    // result is left in ui; an id without any handler, such as 31000, ends up disabled.
    updatecommand(&main_, ui);
    EXPECT_EQ(ui.enabled(), c.enabled) << c.id;
  }
  // A disabled command is not carried out from a menu or accelerator.
  main_.sendmessage(kMsgCommand, 26169, 0);
  EXPECT_TRUE(notes.empty());
  view_.copydisabled = false;
  // The low word is the command id and the high word says that it came from an accelerator. The id
  // must still be found as 26169.
  main_.sendmessage(kMsgCommand, makewparam(26169, kNotifyAccelerator), 0);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "view:26169");
}

TEST_F(Routing, PostedMessagesArriveInOrderAfterTheSenderReturns) {
  view_.postmessage(kMsgUser + 101, 1, 0);
  view_.postmessage(kMsgUser + 101, 2, 0);
  view_.postmessage(kMsgUser + 101, 3, 0);
  EXPECT_TRUE(notes.empty());
  // The count is exact only because SetUp drained the queue.
  EXPECT_EQ(pendingmessages(), 3u);
  pumpmessages();
  EXPECT_EQ(notes, (std::vector<std::string>{"view:1125 1", "view:1125 2", "view:1125 3"}));
  // Posting to a window that is gone fails.
  EXPECT_FALSE(postmessage(windowid(987654), kMsgUser, 0, 0));
}

TEST_F(Routing, RegisteredMessagesHaveOneNumberPerName) {
  const uint32_t a = registerwindowmessage("PDFWriter Done");
  const uint32_t b = registerwindowmessage("pdfwriter done");
  EXPECT_GE(a, 0xC000u);
  // The two spellings differ only in case and must share one number.
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, gPdfDone);
  const uint32_t other = registerwindowmessage("Another");
  EXPECT_GE(other, 0xC000u);
  EXPECT_NE(other, a);
  EXPECT_EQ(registerwindowmessage(""), 0u);
}

TEST_F(Routing, TimersTickByTheClockAndStopWhenKilled) {
  ManualClock& clock = clock_;
  // Set before the timer is started, so that its period is measured on the clock the test moves by
  // hand.
  setclock(&clock);
  view_.settimer(5, 250);
  for (int step = 1; step <= 3; ++step) {
    clock.advance(250);
    pumpmessages();
    EXPECT_EQ(notes.size(), static_cast<size_t>(step));
  }
  EXPECT_EQ(notes.back(), "view:timer 5");
  // A late loop gets one message, not one per missed period.
  clock.advance(1000);
  // 1000 is four periods of 250, yet the log grows only from 3 to 4 notes.
  pumpmessages();
  EXPECT_EQ(notes.size(), 4u);
  // Not yet due: nothing.
  clock.advance(100);
  pumpmessages();
  EXPECT_EQ(notes.size(), 4u);
  EXPECT_TRUE(view_.killtimer(5));
  // The first call removed the timer, so the second finds none and reports false.
  EXPECT_FALSE(view_.killtimer(5));
  clock.advance(1000);
  pumpmessages();
  EXPECT_EQ(notes.size(), 4u);
}

TEST_F(Routing, TimersOfTheSystemClockFireFromTheEventLoop) {
  view_.settimer(9, 5);
  // No manual clock here: real time passes while qWaitFor runs Qt's events and polls the
  // condition, for at most 2000 ms. More than one tick may arrive, so only the first note is
  // compared.
  EXPECT_TRUE(QTest::qWaitFor([] { pumpmessages(); return !notes.empty(); }, 2000));
  view_.killtimer(9);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes[0], "view:timer 9");
}

// A window that takes itself down when its timer fires, its object going
// with it, as the start-up splash does.
class SelfClosing : public Window {
 public:
  // The flag belongs to the test and must outlive the window, since it is the only thing that can
  // be read once the object has deleted itself.
  explicit SelfClosing(bool* gone) : gone_(gone) {}
  ~SelfClosing() override { *gone_ = true; }
  // destroywindow() can end in postncdestroy and so delete this object. The timer branch therefore
  // returns at once, touching no member and not calling the base class.
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    if (message == kMsgTimer) {
      destroywindow();
      return 0;
    }
    return Window::windowproc(message, wparam, lparam);
  }
  // The object frees itself, so it must be created with new and must not be deleted by its
  // creator.
  void postncdestroy() override { delete this; }

 private:
  bool* gone_;
};

TEST_F(Routing, AWindowGoneWhileWaitingForTheScreenIsNotReadAgain) {
  bool gone = false;
  auto* w = new SelfClosing(&gone);
  createparams p;
  p.style = kStylePopup | kStyleVisible;
  p.rect = {0, 0, 50, 50};
  ASSERT_TRUE(w->create(p));
  w->showwindow(kShow);
  w->settimer(1, 5);
  // The timer fires after 5 ms, well inside the wait of up to 1000 ms, and the window goes. The
  // call must then report false without using the object; w dangles from here on, so only the flag
  // is checked.
  EXPECT_FALSE(w->showonscreen(1000));
  EXPECT_TRUE(gone);
}

TEST_F(Routing, ChildFramesHandTheActivationOverOnce) {
  TestDoc doc2;
  TestView view2;
  view2.name = "view2";
  TestChild child2;
  ASSERT_TRUE(child2.createchild(&main_, &view2, &doc2, "second", {20, 20, 300, 200}));
  // The old view is told before the new one, and each exactly once.
  EXPECT_EQ(notes, (std::vector<std::string>{"deactivate view", "activate view2"}));
  EXPECT_EQ(main_.activechild(), &child2);
  // Commands now go to the second view's route.
  notes.clear();
  main_.sendmessage(kMsgCommand, 57603, 0);
  EXPECT_EQ(notes, std::vector<std::string>{"doc:57603"});
  notes.clear();
  // Destroying the active child hands the activation back to the remaining one, again as one pair
  // of notes.
  child2.destroywindow();
  EXPECT_EQ(main_.activechild(), &child_);
  EXPECT_EQ(notes, (std::vector<std::string>{"deactivate view2", "activate view"}));
}

TEST_F(Routing, ClosingTheMainWindowEndsTheLoop) {
  main_.sendmessage(kMsgClose);
  // Only the windows are gone. The C++ objects are members of the fixture and live on, so they can
  // still be asked.
  EXPECT_FALSE(main_.exists());
  EXPECT_FALSE(child_.exists());
  EXPECT_FALSE(view_.exists());
  EXPECT_EQ(app_.mainwindow(), nullptr);
  pumpmessages();
  EXPECT_EQ(app_.exitcode(), 0);
  EXPECT_EQ(pendingmessages(), 0u);
}

TEST_F(Routing, CaptureFocusAndKeyStateFollowTheMessages) {
  qbtest::Recorder other;
  ASSERT_TRUE(qbtest::makewindow(other, 50, 50));
  EXPECT_EQ(view_.setcapture(), kNoWindow);
  EXPECT_EQ(getcapture(), view_.handle());
  // setcapture answers the previous holder: none for the first call, the view for this one.
  EXPECT_EQ(other.setcapture(), view_.handle());
  releasecapture();
  EXPECT_EQ(getcapture(), kNoWindow);
  EXPECT_EQ(other.only({kMsgCaptureChanged}).size(), 1u);

  view_.setfocus();
  other.setfocus();
  EXPECT_EQ(getfocus(), other.handle());
  EXPECT_EQ(notes, (std::vector<std::string>{"view:setfocus", "view:killfocus"}));

  // Key state comes from the messages taken from the queue, not from sends.
  notes.clear();
  // A sent message runs the handler but skips the queue, so the key state stays 0.
  view_.sendmessage(kMsgKeyDown, kKeyShift, 1);
  EXPECT_EQ(getkeystate(kKeyShift), 0);
  view_.postmessage(kMsgKeyDown, kKeyShift, 1);
  view_.postmessage(kMsgKeyDown, kKeyA, 1);
  pumpmessages();
  EXPECT_EQ(notes.back(), "view:key 65 1 shift 1");
  // A press sets the down bit and flips the toggle bit. The release below clears only the down
  // bit, so the toggle bit stays until the next press.
  EXPECT_EQ(getkeystate(kKeyShift), kKeyStateDown | kKeyStateToggled);
  view_.postmessage(kMsgKeyUp, kKeyShift, 1);
  pumpmessages();
  EXPECT_EQ(getkeystate(kKeyShift), kKeyStateToggled);
  other.destroywindow();
  // The window still held the focus when it was destroyed, and the focus does not pass to another
  // one.
  EXPECT_EQ(getfocus(), kNoWindow);
}

}  // namespace
