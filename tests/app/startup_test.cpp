/*
 * Runs the application's start and exit with the core calls, companions and message boxes replaced
 * by recorders, then compares what was recorded. The fixture's single trace takes the core's and
 * the companions' entries alike, so order across both can be checked. The single-instance tests
 * need the real program: they claim the instance name in this process, launch the program as a
 * child and serve its request from the event loop while waiting for it. Other tests cover the
 * handover record, the fitting of rectangles and the splash, which is timed by a hand-driven
 * clock. Hooks, registry values and environment variables are process-wide, so tests put back what
 * they change.
 */
#include "buildpaths.h"
#include "app/kmapp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/companions.h"
#include "app/mainframe.h"
#include "core/model/work.h"
#include "iface/items.h"
#include "korvid/palette.h"
#include "korvid/startup.h"
#include "platform/base/registry.h"
#include "platform/base/winstyles.h"
#include "platform/qt/dialog.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "platform/qt/singleinstance.h"

namespace {

// Start-up with the core calls and the companions recorded.
class Startup : public ::testing::Test {
 protected:
  // The init stub answers 1, which lets InitInstance go on without a real core. The stored
  // revision flag is deleted because a leftover "1" would lengthen the window title that the first
  // test compares exactly.
  void SetUp() override {
    setcompaniontrace(&trace_);
    corestart().init = [this](const char* v) {
      trace_.push_back(std::string("iinit ") + v);
      return 1;
    };
    corestart().setversioninfo = [this](const char* v, const char* b) {
      trace_.push_back(std::string("isetversioninfo ") + v + " " + b);
    };
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c);
      return qb::kAnswerOk;
    });
    qb::regDeleteValue(qb::RegRoot::LocalMachine, "Software\\Plenor\\PlenorCad", "SHOWREVINTITLE");
  }
  // The hooks hold this fixture or its trace, so they have to go before it is destroyed. Messages
  // still queued are run here and not in the next test.
  void TearDown() override {
    setcompaniontrace(nullptr);
    resetcorestart();
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::pumpmessages();
  }
  // Puts the program name in front, as in argv, so that the tests list only the real arguments.
  static void start(CKMApp& app, std::vector<std::string> args) {
    args.insert(args.begin(), "quorbyx");
    app.setarguments(args);
  }
  // Matches a whole entry at any position. Tests that care about order compare trace_ itself.
  bool traced(const std::string& call) const {
    for (const std::string& t : trace_)
      if (t == call) return true;
    return false;
  }
  std::vector<std::string> trace_;
  std::vector<qb::desk::messageboxcall> boxes_;
};

TEST_F(Startup, StartsTheCoreOpensTheFrameAndEndsInOrder) {
  {
    // A region that writes a decimal comma (installed by the set-up).
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    // Without the German locale setlocale gives null and this check is skipped; the one after the
    // start then runs in the locale already set.
    if (comma) {
      char before[16];
      std::snprintf(before, sizeof before, "%g", 2.5);
      EXPECT_STREQ(before, "2,5");
    }
    CKMApp app;
    start(app, {});
    ASSERT_TRUE(app.InitInstance());
    // Stops here if an entry is missing, since the next lines index the first two.
    ASSERT_GE(trace_.size(), 2u);
    EXPECT_EQ(trace_[0], "iinit 12.1.4en");
    EXPECT_EQ(trace_[1], "isetversioninfo 12.1.4en 997");
    ASSERT_NE(app.MainFrame(), nullptr);
    EXPECT_EQ(app.mainwindow(), app.MainFrame());
    EXPECT_EQ(app.MainFrame()->text(), "Ruxo Quorbyx");
    EXPECT_EQ(app.MainFrame()->classname(), "PlenorCAD_Application_Class");
    EXPECT_TRUE(app.Initialised());
    EXPECT_TRUE(Bulletor::Daemon::GetInstance().Running());
    EXPECT_TRUE(traced("StartRecord"));
    EXPECT_TRUE(boxes_.empty());
    // Numbers keep their decimal point whatever the region says.
    char text[16];
    std::snprintf(text, sizeof text, "%g", 2.5);
    EXPECT_STREQ(text, "2.5");
    // Emptied so that the exit can be compared as a complete list: an extra, missing or swapped
    // step fails.
    trace_.clear();
    app.ExitInstance();
    const std::vector<std::string> order = {"Localert Terminate 1", "StopRecord", "SaveWindowSettings"};
    EXPECT_EQ(trace_, order);
    EXPECT_FALSE(Bulletor::Daemon::GetInstance().Running());
  }
}

TEST_F(Startup, TheCoreTakesItsPaletteModeFromTheDisplay) {
  // 0: a display of more colours than a palette holds.
  const std::pair<int, int> cases[] = {{16, 1}, {256, 1}, {0, 2}};
  for (const auto& [colours, mode] : cases) {
    // The hook is handed an address. The name refers to an element of cases, which outlives the
    // loop, and the hook is taken off before cases goes.
    qb::desk::setdisplaycolourshook(&colours);
    CKMApp app;
    start(app, {});
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(gdisplaycolours, colours);
    EXPECT_EQ(gpalettemode, mode) << colours;
    app.ExitInstance();
  }
  // The hook goes first, so that the call below no longer runs against a faked colour count.
  qb::desk::setdisplaycolourshook(nullptr);
  gdisplaycolours = 0;
  displayhaspalette();
}

TEST_F(Startup, RegisterServerRunEndsWithoutCoreOrWindow) {
  CKMApp app;
  start(app, {"-REGSERVER"});
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(app.MainFrame(), nullptr);
  EXPECT_FALSE(traced("iinit 12.1.4en"));
  // ExitInstance still runs after a refused start. It stops the recorder but saves no window
  // settings, as no frame was made.
  trace_.clear();
  app.ExitInstance();
  EXPECT_FALSE(traced("SaveWindowSettings"));
  EXPECT_TRUE(traced("StopRecord"));
}

TEST_F(Startup, AFileThatDoesNotOpenEndsTheRun) {
  const std::string missing = std::string(QB_TEST_OUTPUT_DIR) + "/startup-missing/NONE.QRD";
  CKMApp app;
  start(app, {"nosplash", missing});
  EXPECT_FALSE(app.InitInstance());
  // It ended before the companions started, with the document's reason.
  EXPECT_FALSE(traced("StartRecord"));
  EXPECT_FALSE(Bulletor::Daemon::GetInstance().Running());
  EXPECT_FALSE(boxes_.empty());
  app.ExitInstance();
}

// A drawing from elsewhere whose preview cannot be made (a DXF cut off in
// its first line) is told in words, and the program goes on without it.
TEST_F(Startup, ADrawingThatCannotBePreviewedLeavesTheProgramRunning) {
  const std::filesystem::path dir = std::filesystem::path(QB_TEST_OUTPUT_DIR) / "startup-baddrawing";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string cut = (dir / "CUT.DXF").string();
  // The text ends after group code 10, where the coordinate should follow. The stream is a
  // temporary, so the file is flushed and closed at the end of this statement, before the program
  // opens it.
  std::ofstream(cut, std::ios::binary) << "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\nCUT\n 10\n";
  int dialogs = 0;
  // Answers every modal dialog with Cancel, so that none waits for a user, and counts them.
  qb::desk::setmodalhook([&](qb::desk::Dialog&) {
    ++dialogs;
    return int(qb::kAnswerCancel);
  });
  CKMApp app;
  start(app, {"nosplash", cut});
  const bool started = app.InitInstance();
  // Taken off before the first ASSERT: a failing ASSERT leaves the function at once, and the hook
  // would keep a reference to the dead local counter.
  qb::desk::setmodalhook(nullptr);
  ASSERT_TRUE(started);
  EXPECT_EQ(dialogs, 1);
  ASSERT_FALSE(boxes_.empty()) << "the failed preview is not told";
  EXPECT_FALSE(boxes_.front().text.empty());
  EXPECT_EQ(boxes_.front().text.find("UFANEX"), std::string::npos) << boxes_.front().text;
  EXPECT_TRUE(app.MainFrame()->exists());
  app.ExitInstance();
}

TEST_F(Startup, ShowRevisionFlagReadsAndWrites) {
  // An empty value reads as 0, like "0", while a word such as "yes" reads as 1.
  const struct {
    const char* stored;
    int value;
  } cases[] = {{"1", 1}, {"0", 0}, {"", 0}, {"yes", 1}};
  for (const auto& c : cases) {
    qb::regSetString(qb::RegRoot::LocalMachine, "Software\\Plenor\\PlenorCad", "SHOWREVINTITLE", c.stored);
    // Starts at a value no case expects, so a call that leaves it untouched fails.
    int v = -5;
    ShowRevisionFlag(false, v);
    EXPECT_EQ(v, c.value) << c.stored;
  }
  qb::regDeleteValue(qb::RegRoot::LocalMachine, "Software\\Plenor\\PlenorCad", "SHOWREVINTITLE");
  // The second half goes the other way: the argument makes the start store "1", and the title and
  // the caption then carry version and build.
  CKMApp app;
  start(app, {"showrev"});
  ASSERT_TRUE(app.InitInstance());
  std::string stored;
  qb::regGetString(qb::RegRoot::LocalMachine, "Software\\Plenor\\PlenorCad", "SHOWREVINTITLE", stored);
  EXPECT_EQ(stored, "1");
  EXPECT_EQ(app.MainFrame()->text(), "Ruxo Quorbyx 12.1.4en ALPHA Build  997");
  EXPECT_EQ(ProductCaption(), "Ruxo Quorbyx 12.1.4en ALPHA Build  997") << "message boxes carry it too";
  app.ExitInstance();
  qb::regDeleteValue(qb::RegRoot::LocalMachine, "Software\\Plenor\\PlenorCad", "SHOWREVINTITLE");
}

TEST_F(Startup, WithoutGuiRootOneErrorBoxAndNoStart) {
  // The core is started again below: the test program's search entries go
  // first and come back with it.
  for (int list = 0; list < 3; ++list) iremovesearch(QB_DATA_DIR "/start", list);
  // Drops the init stub from SetUp, which would report success whatever the environment holds.
  resetcorestart();
  // Copied into a string before unsetenv, because the pointer from getenv may not outlive the
  // change. An empty result counts as not set and is not written back.
  const std::string root = std::getenv("GUIROOTDIR") != nullptr ? std::getenv("GUIROOTDIR") : "";
  unsetenv("GUIROOTDIR");
  {
    CKMApp app;
    start(app, {});
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.MainFrame(), nullptr);
  }
  int errors = 0;
  for (const auto& b : boxes_) {
    // The mask isolates the icon bits, so other flags don't matter; boxes with another icon are
    // passed over.
    if ((b.flags & qb::kBoxIconMask) != qb::kBoxIconError) continue;
    ++errors;
    EXPECT_EQ(b.caption, "Ruxo Quorbyx");
    EXPECT_EQ(b.text.rfind("PlenorCAD 命令错误:错误: ", 0), 0u) << b.text;
  }
  EXPECT_EQ(errors, 1);
  if (!root.empty()) setenv("GUIROOTDIR", root.c_str(), 1);
  // The test program's core comes back for the tests after this one.
  if (gwork != nullptr) iend_impl();
  // The order matters: the environment is back and the old core ended before the new one starts,
  // and the search entries for lists 0 to 2 are added last, since they were taken out at the top.
  initcore();
  latedefaults();
  for (int list = 0; list < 3; ++list) iaddsearch(QB_DATA_DIR "/start", "", list, false);
}

TEST(Handover, OnlyWellFormedRecordsAreRead) {
  InstanceHandoverRecord r;
  r.tickcount = 7;
  std::strcpy(r.path, "/tmp/A.QRD");
  qb::copydata good{kHandoverTag, sizeof r, &r};
  InstanceHandoverRecord out;
  EXPECT_TRUE(ReadHandoverRecord(good, &out));
  EXPECT_STREQ(out.path, "/tmp/A.QRD");
  // Tag and contents are right and the size is one byte short: the size must match exactly.
  qb::copydata shorter{kHandoverTag, sizeof r - 1, &r};
  EXPECT_FALSE(ReadHandoverRecord(shorter, &out));
  qb::copydata other{2014, sizeof r, &r};
  EXPECT_FALSE(ReadHandoverRecord(other, &out));
  InstanceHandoverRecord full;
  // Fills the path to its last byte, leaving no terminator. Tag and size are right, so the open
  // string alone causes the refusal.
  std::memset(full.path, 'a', sizeof full.path);
  qb::copydata unended{kHandoverTag, sizeof full, &full};
  EXPECT_FALSE(ReadHandoverRecord(unended, &out));
  CMainFrame frame;
  // The frame answers 0 for a well-formed record too.
  EXPECT_EQ(frame.OnCopyData(good), 0);
}

// A first instance that notes what later starts hand it.
class FirstInstance : public qb::desk::Window {
 public:
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    if (message == qb::kMsgCopyData) {
      const auto* d = reinterpret_cast<const qb::copydata*>(lparam);
      tags.push_back(d->data);
      sizes.push_back(d->size);
      const auto* r = static_cast<const InstanceHandoverRecord*>(d->bytes);
      // The path is read only from a block of exactly the record's size; a shorter one could end
      // before it. Any other size is noted as an empty path, which keeps the lists in step.
      paths.push_back(d->size == sizeof(InstanceHandoverRecord) ? r->path : "");
      return 0;
    }
    return Window::windowproc(message, wparam, lparam);
  }
  // The three lists run in parallel: each copy-data message adds one entry to each, so equal
  // indexes belong together.
  std::vector<uintptr_t> tags;
  std::vector<uint32_t> sizes;
  std::vector<std::string> paths;
};

// Runs the program as a later start; its exit status, -1 when it did not
// end by itself in time. Events of this (the first) instance are served
// meanwhile.
int laterstart(const QStringList& args) {
  QProcess p;
  p.setProgram(QB_QUORBYX_PROGRAM);
  p.setArguments(args);
  // Drops the last component of the output folder, so "/a/b/out" gives "/a/b". Relative file
  // arguments are resolved from there.
  p.setWorkingDirectory(QString::fromStdString(QB_TEST_OUTPUT_DIR).section('/', 0, -2));
  p.start();
  QElapsedTimer t;
  t.start();
  // The child's request is answered by this very process, so the loop alternates between short
  // turns of events and short waits. After 20 seconds it gives up.
  while (p.state() != QProcess::NotRunning && t.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    p.waitForFinished(10);
  }
  if (p.state() != QProcess::NotRunning) {
    // Waits again after the kill so that the QProcess is not destroyed with its child still
    // running.
    p.kill();
    p.waitForFinished();
    return -1;
  }
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(OneInstance, ALaterStartRaisesTheFirstAndEnds) {
  qb::desk::Application app;
  FirstInstance main;
  qb::desk::createparams cp;
  cp.style = qb::kStyleOverlappedWindow;
  ASSERT_TRUE(main.create(cp));
  app.setmainwindow(&main);
  qb::desk::SingleInstance first("quorbyx");
  // Claimed before any child starts; otherwise the child would find no first instance and run on
  // as one.
  ASSERT_TRUE(first.claim());
  EXPECT_EQ(laterstart({}), 0);
  EXPECT_TRUE(main.tags.empty());  // nothing sent without a file
  EXPECT_EQ(laterstart({"nosplash", "B.QRD"}), 0);
  ASSERT_EQ(main.tags.size(), 1u);
  EXPECT_EQ(main.tags[0], kHandoverTag);
  EXPECT_EQ(main.sizes[0], 264u);
  const std::string path = main.paths[0];
  // The child was given only "B.QRD", but an absolute path arrives: the first instance may have
  // another working directory.
  EXPECT_EQ(path.substr(path.size() - 6), "/B.QRD");
  EXPECT_EQ(path[0], '/');
  // A path that does not fit the record is not cut into another name: the
  // first instance is only raised.
  EXPECT_EQ(laterstart({QString("/tmp/") + QString(300, 'a') + ".QRD"}), 0);
  // That path has 5 + 300 + 4 = 309 characters, more than the whole 264-byte record. The count
  // stays at 1, so nothing was sent.
  EXPECT_EQ(main.tags.size(), 1u);
  // The application must let go of the window before it is destroyed, as main is a local.
  app.setmainwindow(nullptr);
  main.destroywindow();
}

TEST(OneInstance, ASocketLeftByADeadInstanceIsTakenOver) {
  std::string path;
  {
    qb::desk::SingleInstance dead("quorbyx-stale");
    path = dead.socketpath();
  }
  // A file where the socket was, nobody listening.
  if (FILE* f = std::fopen(path.c_str(), "w")) std::fclose(f);
  // The same name leads to the same socket path, where a plain file now lies. Finding the path
  // occupied must not count as another instance running.
  qb::desk::SingleInstance next("quorbyx-stale");
  EXPECT_FALSE(next.otherrunning());
  EXPECT_TRUE(next.claim());
  EXPECT_TRUE(next.owner());
}

}  // namespace

#include "app/splash.h"

namespace {

TEST(Monitors, RectanglesAreFittedIntoTheWorkArea) {
  const qb::winrect area{0, 0, 1000, 700};
  // A rectangle that fits is moved, not resized: 900..1100 is 200 wide and passes the right edge
  // by 100, so it becomes 800..1000. Only one larger than the area is cut to it.
  const struct {
    qb::winrect in, out;
  } cases[] = {
      {{-50, -50, 1200, 900}, {0, 0, 1000, 700}},    // larger: the work area
      {{900, 100, 1100, 200}, {800, 100, 1000, 200}},  // off the right edge
      {{-30, 650, 70, 750}, {0, 600, 100, 700}},       // off the left and bottom
      {{10, 10, 20, 20}, {10, 10, 20, 20}},
  };
  for (const auto& c : cases) {
    qb::winrect r = c.in;
    FitRectToArea(r, area);
    EXPECT_EQ(r.left, c.out.left);
    EXPECT_EQ(r.top, c.out.top);
    EXPECT_EQ(r.right, c.out.right);
    EXPECT_EQ(r.bottom, c.out.bottom);
  }
}

TEST_F(Startup, TheSplashGoesHalfASecondAfterTheFrame) {
  HideSplashScreen(0);  // nothing to take down
  // Time moves only through advance(), so the half second is tested to the millisecond without
  // waiting.
  qb::desk::ManualClock clock;
  qb::desk::setclock(&clock);
  {
    CKMApp app;
    start(app, {});
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(CurrentSplashScreen(), nullptr);
    EXPECT_TRUE(CurrentSplashScreen()->isvisible());
    // The splash shows its picture: the frame of it at the edge, the
    // background inside.
    const QImage shown = CurrentSplashScreen()->picture();
    EXPECT_EQ(shown.width(), 420);
    // The mask drops the alpha byte of the pixel.
    EXPECT_EQ(shown.pixel(1, 1) & 0xFFFFFF, 0xE6BE5Au);
    EXPECT_EQ(shown.pixel(20, 20) & 0xFFFFFF, 0x163F5Eu);
    qb::desk::pumpmessages();
    // At 499 ms the splash must still be there; one more millisecond takes it down. Messages are
    // pumped after each step, because moving the clock alone does not run what has become due.
    clock.advance(499);
    qb::desk::pumpmessages();
    EXPECT_NE(CurrentSplashScreen(), nullptr);
    clock.advance(1);
    qb::desk::pumpmessages();
    EXPECT_EQ(CurrentSplashScreen(), nullptr);
    app.ExitInstance();
  }
  {
    CKMApp app;
    start(app, {"nosplash"});
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(CurrentSplashScreen(), nullptr);
    app.ExitInstance();
  }
  // The clock is a local, so it is unhooked before it goes out of scope.
  qb::desk::setclock(nullptr);
}

}  // namespace

#include <QLocalSocket>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

// Serves the first instance's events until the socket is gone or a while
// has passed.
void serveuntil(QLocalSocket& s) {
  QElapsedTimer t;
  t.start();
  // Gives up after 3 seconds without reporting it; the caller tells the cases apart by the
  // socket's state.
  while (s.state() != QLocalSocket::UnconnectedState && t.elapsed() < 3000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    s.waitForDisconnected(10);
  }
}

TEST(OneInstance, MalformedRequestsAreDroppedAndServingGoesOn) {
  qb::desk::Application app;
  FirstInstance main;
  qb::desk::createparams cp;
  cp.style = qb::kStyleOverlappedWindow;
  ASSERT_TRUE(main.create(cp));
  app.setmainwindow(&main);
  qb::desk::SingleInstance first("quorbyx");
  ASSERT_TRUE(first.claim());
  const QByteArray garbage("not a request at all, just bytes");
  // Builds a 20-byte header: four opening bytes, then fields of 8, 4 and 4 bytes. The last one
  // announces 50 MiB (52,428,800 bytes), of which none follow, so a server that waited for them
  // would hold the connection open.
  QByteArray huge("QBI1", 4);
  const uint64_t tag = 2013;
  const uint32_t has = 1, size = 50u * 1024 * 1024;
  huge.append(reinterpret_cast<const char*>(&tag), 8);
  huge.append(reinterpret_cast<const char*>(&has), 4);
  huge.append(reinterpret_cast<const char*>(&size), 4);
  for (const QByteArray& bytes : {garbage, huge}) {
    QLocalSocket s;
    s.connectToServer(QString::fromStdString(first.socketpath()));
    ASSERT_TRUE(s.waitForConnected(1000));
    s.write(bytes);
    s.flush();
    serveuntil(s);
    // A dropped request shows as the server closing the connection, since the test never closes
    // its own end.
    EXPECT_EQ(s.state(), QLocalSocket::UnconnectedState);
  }
  EXPECT_TRUE(main.tags.empty());
  // The first instance still serves a later start.
  EXPECT_EQ(laterstart({"D.QRD"}), 0);
  EXPECT_EQ(main.tags.size(), 1u);
  // A block of another size reaches the frame, which refuses it.
  InstanceHandoverRecord r;
  std::strcpy(r.path, "/tmp/C.QRD");
  CMainFrame frame;
  // Only the stated size is 100; the record behind it is complete.
  qb::copydata shortblock{kHandoverTag, 100, &r};
  EXPECT_EQ(frame.OnCopyData(shortblock), 0);
  app.setmainwindow(nullptr);
  main.destroywindow();
}

TEST(OneInstance, AnotherUserCannotReachTheSocket) {
  // Changing to another user and group needs root, so the test is skipped for everyone else.
  if (getuid() != 0) GTEST_SKIP() << "needs to become another user";
  // A folder anybody may enter: only the socket itself keeps others out.
  char folder[] = "/tmp/quorbyx-users-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so the template is a writable array. It creates
  // the folder for its owner only, which would hide what the socket's own rights do; hence the
  // chmod.
  ASSERT_NE(mkdtemp(folder), nullptr);
  chmod(folder, 0755);
  const std::string saved = std::getenv("XDG_RUNTIME_DIR") != nullptr ? std::getenv("XDG_RUNTIME_DIR") : "";
  // Set only while the instance is constructed. The check of the path below confirms that it took
  // this folder.
  setenv("XDG_RUNTIME_DIR", folder, 1);
  qb::desk::SingleInstance first("quorbyx-users");
  setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  ASSERT_TRUE(first.claim());
  const std::string path = first.socketpath();
  ASSERT_EQ(path.rfind(folder, 0), 0u);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves by _exit, so it runs neither the parent's destructors nor the rest of the
  // tests. Its status is 0 when the connection failed, 1 when it succeeded and 3 when the user
  // could not be changed.
  if (child == 0) {
    // The group goes first: once the user is no longer root, the process may not change its group.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The address was zeroed and the last byte is never written, so the path stays terminated.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const int r = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    _exit(r == 0 ? 1 : 0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::error_code ec;
  // The error code overload keeps a failed clean-up from throwing out of the test.
  std::filesystem::remove_all(folder, ec);
}

}  // namespace
