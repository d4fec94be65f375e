// A manufacturing layout open in a view of the desktop program, offscreen,
// with message boxes and modal dialogs answered by the test, and a folder
// of macro fixtures as the current folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/valueedit.h"

#include "buildpaths.h"
#include "app/companions.h"
#include "app/designwindow.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/mfgdoc.h"
#include "app/mfgview.h"
#include "app/stage.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/lang/varstore.h"
#include "iface/docvars.h"
#include "iface/items.h"
#include "platform/base/registry.h"
#include "platform/qt/dialog.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "tests/mfg/settings/settingsfixture.h"

// The one Qt application of the program, made on first use.
inline void ensureqt() {
  // The rest runs once per process: later calls find the instance here and leave the environment
  // and search lists alone.
  if (QApplication::instance() != nullptr) return;
  // The platform is chosen while QApplication is constructed, so the variables must be set before
  // that. A value already in the environment wins.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (std::getenv("QT_ENABLE_HIGHDPI_SCALING") == nullptr) setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  // The program's one-instance socket lives in a folder of this process.
  static std::string runtime =
      (std::filesystem::temp_directory_path() / ("qbmfg-run-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(runtime);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // atexit takes a plain function, so the lambda can capture nothing and uses the static string.
  // That string was constructed before this registration and is therefore destroyed only after the
  // handler has run. The error_code form keeps a failed removal from throwing during exit.
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(runtime, ec);
  });
  static char name[] = "mfg_tests";
  static char* argv[] = {name, nullptr};
  // QApplication keeps a reference to argc and uses argv for its whole life, so both must be
  // static rather than locals of this function.
  static int argc = 1;
  new QApplication(argc, argv);
  if (std::getenv("GUIROOTDIR") == nullptr) setenv("GUIROOTDIR", QB_DATA_DIR, 1);
  // The installation's command files on the search lists, as the program's
  // start-up puts them there.
  for (int list = 0; list < 3; ++list) iaddsearch(QB_DATA_DIR "/start", "", list, false);
}

// A document that notes each manufacturing command and reports success without running it.
// RecordingView differs in that it passes its commands on after noting them.
class QuietLayout : public CMfgDoc {
 public:
  std::vector<std::string> lines;
  bool RunMfgCommand(const std::string& text) override {
    lines.push_back(text);
    return true;
  }
};

// Every command the dialogs run through the view is recorded, then run.
class RecordingView : public CMfgView {
 public:
  std::vector<std::string> lines;
  int RunCommand(const std::string& text, int* failed) override {
    lines.push_back(text);
    return CMfgView::RunCommand(text, failed);
  }
  int RunPlain(const std::string& text, int* failed) override {
    lines.push_back(text);
    return CMfgView::RunPlain(text, failed);
  }
  // Compares the whole text, so one different space or decimal makes it false.
  bool ran(const std::string& text) const {
    for (const std::string& l : lines)
      if (l == text) return true;
    return false;
  }
};

// Base of the dialog tests. SetUp starts the application, then the document, then the frame that
// joins the view to it, and TearDown takes them down in reverse. A test scripts the user through
// answers for message boxes and onmodal for dialogs, and must set both before the call that opens
// them.
class MfgFrontendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureqt();
    clearoptionstore();
    old_ = std::filesystem::current_path();
    // Process id and test name keep parallel runs apart, and anything an earlier run left under
    // the same name is removed first.
    dir_ = std::filesystem::temp_directory_path() /
           ("qbmfgui-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    // Files written by macro land in this folder, and the search lists let commands find them by
    // bare name. TearDown must remove the same three entries, since the lists outlive the test.
    for (int list = 0; list < 3; ++list) iaddsearch(dir_.c_str(), "", list, true);
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes.push_back(c.text);
      // Scripted answers are used up in order; once they run out, each box is answered with OK.
      // The text is kept either way.
      return answers.empty() ? qb::kAnswerOk : next();
    });
    qb::desk::setmodalhook([this](qb::desk::Dialog& d) {
      ++dialogsrun;
      // Without a handler a dialog is cancelled at once, so an unexpected one cannot block the
      // run, yet it still counts in dialogsrun.
      return onmodal ? onmodal(d) : qb::kAnswerCancel;
    });
    setcompaniontrace(&trace_);
    // The start functions have to be replaced before InitInstance is called; resetcorestart undoes
    // this in TearDown.
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    ResetStageRecords();
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    ASSERT_TRUE(app_->InitInstance());
    ASSERT_TRUE(doc.OnNewDocument());
    child_ = std::make_unique<CChildFrame>(&doc);
    ASSERT_TRUE(child_->createchild(app_->MainFrame(), &view, &doc, "LAYOUT", qb::winrect{0, 0, 600, 400}));
    qb::desk::pumpmessages();
    z = view.GetZDoc();
    // At scale 1 a typed length and the stored one are the same number. A test that wants inches
    // sets 25.4 itself.
    z->unitscale = 1.0f;
    clearmsg();
  }
  void TearDown() override {
    // The document is closed and the view detached while the frame still exists; the frame goes
    // before the application that owns its main window.
    doc.OnCloseDocument();
    view.setdocument(nullptr);
    if (child_->exists()) child_->destroywindow();
    child_.reset();
    app_->ExitInstance();
    app_.reset();
    setcompaniontrace(nullptr);
    resetcorestart();
    // Both hooks captured this, so they must be gone before the fixture object is destroyed.
    qb::desk::setmodalhook(nullptr);
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::pumpmessages();
    ResetStageRecords();
    for (int list = 0; list < 3; ++list) iremovesearch(dir_.c_str(), list);
    // Leaves the folder before deleting it, so the process does not stay in a directory that no
    // longer exists.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
    clearmsg();
  }
  // A section of the parent, made when it is missing.
  zitemtree* section(zitemtree* parent, const char* name) {
    zitemtree* s = findsubsection(parent, name);
    // Not finding the section is a normal case here, so any message from the search is dropped.
    clearmsg();
    if (s != nullptr) return s;
    s = newnamedtreenode(name);
    // Numbers the new section 100 past the parent's last item, so after 200 it gets 300.
    s->firstnum = s->lastnum = static_cast<int16_t>(lastitemnum(parent) + 100);
    ijointree_impl(s, parent);
    return s;
  }
  void box(zitemtree* s, float x0, float y0, float x1, float y1, int16_t rule) {
    // Five points give four lines: the last repeats the first and closes the outline.
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int k = 0; k < 4; ++k) {
      zlineitem* l = newlinexy(c[k][0], c[k][1], c[k + 1][0], c[k + 1][1]);
      l->itemnum = static_cast<uint16_t>(lastitemnum(s) + 10);
      l->typecode = rule;
      additemnode(z, l, s, nullptr);
    }
  }
  // A one-up of ":L1" at (dx, dy): the 100 x 50 box design "BOXUP", placed
  // as the layout places its designs.
  void oneup(float dx, float dy) {
    zitemtree* l1 = section(z->rootsection, "L1");
    zitemtree* n = newnamedtreenode("N");
    n->kind = TREE_INCLUDE;
    n->firstnum = n->lastnum = static_cast<int16_t>(lastitemnum(l1) + 10);
    // An offset followed by the identity matrix: the design is moved, but neither turned nor
    // scaled.
    const ztransform_tag t{dx, dy, 1, 0, 0, 1};
    makeincludeplacement(n, "BOXUP", &t, z);
    zdoc_tag* d = n->header->placement->document;
    // The design's geometry is built only while its document has no root, so placing BOXUP again
    // does not double its lines.
    if (d->rootsection == nullptr) {
      d->rootsection = newnamedtreenode("");
      zitemtree* g = newnamedtreenode("GEOM");
      g->firstnum = g->lastnum = 100;
      ijointree_impl(g, d->rootsection);
      const float c[5][2] = {{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}};
      for (int k = 0; k < 4; ++k) {
        zlineitem* l = newlinexy(c[k][0], c[k][1], c[k + 1][0], c[k + 1][1]);
        l->itemnum = static_cast<uint16_t>(100 + 10 * k);
        l->typecode = 1;
        additemnode(d, l, g, nullptr);
      }
    }
    // Placed, the one-up keeps its design's extent, as a read layout does.
    n->extent = zsize_tag{dx, dx + 100, dy, dy + 50};
    ijointree_impl(n, l1);
    clearmsg();
  }
  // One one-up on a sheet 20 wider all round.
  void layout() {
    oneup(0, 0);
    box(section(section(z->rootsection, "SHEET"), "EDGE"), -20, -20, 120, 70, 98);
  }
  int next() {
    // front needs a non-empty list; the message box hook checks that before it calls this.
    const int a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  // The temporary stream closes at the end of the statement, so the file is complete before any
  // command reads it.
  void macro(const std::string& name, const std::string& body) { std::ofstream(dir_ / name) << body; }
  void put(const char* name, float v) {
    std::string path = name;
    // Defines each enclosing section from the outside in: "mfg.dprs.name" defines "mfg." and then
    // "mfg.dprs.". A name without a dot skips the loop.
    for (size_t at = path.find('.'); at != std::string::npos && at + 1 < path.size(); at = path.find('.', at + 1))
      idefinevariable(z, path.substr(0, at + 1).c_str());
    if (icheckvarexists(z, name) == 0) idefinevariable(z, name);
    // A failed assertion leaves only this helper; the test goes on, already marked as failed.
    ASSERT_EQ(isetirealvar(z, name, v), 1) << name;
  }
  float real(const char* name) {
    // Starts from a number that no test expects, so a read that sets nothing is not taken for a
    // real 0.
    float v = -12345;
    igetirealvar(z, name, &v);
    return v;
  }
  bool has(const char* name) { return icheckvarexists(z, name) != 0; }
  std::string text(const char* name) {
    char buf[kVarTextSize + 1] = {};
    igetitextvar(z, name, buf);
    return buf;
  }
  // Clicks a dialog button the way a user does (its notification reaches
  // the dialog).
  static void click(qb::desk::Dialog& d, uint32_t id) {
    // The mark is set before the notification because handlers read the state of the box. This can
    // only check a box, never clear it.
    d.checkdlgbutton(id, qb::kChecked);
    // The notification code travels in the upper 16 bits and the control's id in the lower ones.
    d.sendmessage(qb::kMsgCommand, (static_cast<uintptr_t>(qb::kNotifyButtonClicked) << 16) | id,
                  static_cast<intptr_t>(d.getdlgitem(id)->handle()));
  }
  // A value edit takes typed text as its user's, so OK reads it again.
  static void type(qb::desk::Dialog& d, uint32_t id, const std::string& t) {
    if (auto* e = dynamic_cast<CValueEdit*>(d.getdlgitem(id))) e->SetText(t);
    else d.getdlgitem(id)->settext(t);
  }
  static bool checked(qb::desk::Dialog& d, uint32_t id) { return d.isdlgbuttonchecked(id) == qb::kChecked; }

  std::vector<std::string> boxes;
  std::vector<int> answers;
  std::function<int(qb::desk::Dialog&)> onmodal;
  int dialogsrun = 0;
  QuietLayout doc;
  RecordingView view;
  // Borrowed from the view: set at the end of SetUp and usable until the document is closed.
  zdoc_tag* z = nullptr;
  std::filesystem::path dir_, old_;

 private:
  std::vector<std::string> trace_;
  std::unique_ptr<CKMApp> app_;
  std::unique_ptr<CChildFrame> child_;
};
