// The 3D exports on their frames: the guarded ones after a fault of their
// body, the answers they give from the 3D state themselves, and bad input.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "3d/render/basefaceplot.h"
#include "core/fold/bentface.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldscene.h"
#include "core/fold/rangefault.h"
#include "core/lang/message.h"
#include "iface/viewpaint.h"
#include "core/model/environ.h"
#include "core/model/sectiontree.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/sectionpath.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "iface/display3d.h"
#include "iface/documents.h"
#include "iface/fold3d.h"
#include "iface/frame.h"
#include "iface/guard3d.h"
#include "iface/model3d.h"
#include "iface/select3d.h"
#include "korvid/context.h"
#include "korvid/crashlog.h"
#include "korvid/runcommand.h"
#include "korvid/screendraw.h"
#include "korvid/settings.h"
#include "../core/fold/foldfixture.h"

namespace {

namespace fs = std::filesystem;

// The code a probe leaves before it throws (blank: none).
char gprobecode[7] = "      ";

bool throwingprobe(const char*) {
  if (gprobecode[0] != ' ') setmsg(gprobecode);
  throw std::runtime_error("fault in the body");
}

class Exports3d : public ::testing::Test {
 protected:
  void SetUp() override {
    setdefaultdocview(nullptr, nullptr);
    isetcurrdocview(nullptr, nullptr);
    clearmsg();
    gwork->pendingcode[0] = ' ';
    iinitdoc(&doc_);
    iinitview_impl(&view_);
    setcurdoc(&doc_);
    setcurview(&view_);
    newemptydoc(&doc_, "");
    resetdocworksection(&doc_, &view_);
    setcurdoc(nullptr);
    setcurview(nullptr);
    wnd_.width = 640;
    wnd_.height = 480;
    wnd_.transform = {5, 6, 2, 0, 0, 2};
  }
  void TearDown() override {
    gguard3dprobe = nullptr;
    std::memcpy(gprobecode, "      ", 6);
    setdefaultdocview(nullptr, nullptr);
    isetcurrdocview(nullptr, nullptr);
    clearmsg();
    gwork->pendingcode[0] = ' ';
    isetlasterror(" ");
    freeview(&view_);
    freedoc(&doc_);
    if (!logdir_.empty()) {
      clearsettingoverrides();
      resetcrashlogpath();
      fs::remove_all(logdir_);
    }
  }
  void uselog() {
    logdir_ = fs::path(::testing::TempDir()) / ("exports3d_" + std::to_string(::getpid()));
    fs::create_directories(logdir_ / "Common" / "logs");
    resetcrashlogpath();
    setsettingoverride("PLENORDIR", logdir_.string().c_str());
  }
  std::string log() const {
    std::ifstream in(logdir_ / "Common" / "logs" / "QXPExceptionLog.txt");
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  static size_t entries(const std::string& text) {
    size_t n = 0;
    for (size_t p = text.find("Exception*"); p != std::string::npos; p = text.find("Exception*", p + 1)) ++n;
    return n;
  }
  z3dstate* state() { return foldstate(&doc_); }
  static std::string buffer() { return std::string(igetlasterror(), 6); }

  zdoc_tag doc_{};
  zview_tag view_{};
  zwnddata_tag wnd_{};
  fs::path logdir_;
};

TEST_F(Exports3d, AFaultInAGuardedBodyGivesItsFallbackEntryAndContext) {
  uselog();
  state();
  z3dtestdata test{"BOXDESIGN", 0, 0};
  struct row {
    const char* name;
    std::function<double()> call;
    double fallback;
    const char* entry;    // "Caught In" operation and line; null: no entry
    const char* message;  // debug message of the entry
    bool doccurrent;      // the document is current afterwards
  };
  int status = 0;
  zitem* lines = reinterpret_cast<zitem*>(&status);
  char text[8] = "abc";
  int last = 0;
  const row rows[] = {
      {"convert", [&] { return iCheckConvertTo3D(&test); }, 105, "iCheckConvertTo3D() at line: 17440", "BOXDESIGN",
       false},
      {"glue", [&] { return iGlueFaces(&doc_, &view_, &wnd_, 1, 2, 3); }, 99, "iGlueFaces() at line: 17180",
       "Trying to do a Mate", false},
      {"unglue", [&] { return iUnGlueFaces(&doc_, &view_, &wnd_, 1, 2, 3); }, 99, "iUnGlueFaces() at line: 17198",
       "Trying to do an undoMate", false},
      {"mate all", [&] { return imateall(&doc_, &view_); }, 99, "imateall() at line: 17250", "Trying to do a MateAll",
       false},
      {"intersect",
       [&] { return iIntersect3DDesign(&doc_, &view_, &wnd_, 1, 2, 3, 4, 5, 6, nullptr); },
       -3, "iIntersect3DDesign() at line: 16278", "Trying to Intersect Design", false},
      {"base face", [&] { return isetbaseface(&doc_, &view_, nullptr, nullptr, 1, 2, 3, 4, 5); }, 2,
       "isetbaseface() at line: 1210", "Trying to set the base face", false},
      {"add unfolded",
       [&] {
         zfolddesign* d = iaddunfolded(&doc_, &view_, nullptr, 1, 2, nullptr, 3, 4, nullptr, &status, &lines, nullptr,
                                       nullptr, text, &last);
         return d == nullptr ? 0.0 : 1.0;
       },
       0, "iaddunfolded() at line: 1111", "Trying to add an unfolded design", false},
      {"restore folded", [&] { return irestorefolded(&doc_); }, 0, "irestorefolded() at line: 974",
       "Trying to restore an Q3D", false},
      {"vrml",
       [&] { return ioutputvrml(&doc_, &view_, "scene.wrl", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 1.0f); }, 0,
       nullptr, nullptr, true},
      {"fit", [&] {
         iscaleToFit3D2(&doc_, &view_, &wnd_, 0.3f);
         return 0.0;
       }, 0, nullptr, nullptr, true},
      {"destroy document", [&] {
         setcurdoc(&doc_);
         return idestroydoc(&doc_);
       }, 0, nullptr, nullptr, false},
  };
  gguard3dprobe = throwingprobe;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    isetcurrdocview(nullptr, nullptr);
    const size_t before = entries(log());
    EXPECT_EQ(r.call(), r.fallback);
    const std::string after = log();
    if (r.entry == nullptr) {
      EXPECT_EQ(entries(after), before);
    } else {
      EXPECT_EQ(entries(after), before + 1);
      const std::string tail = after.substr(after.rfind("Caught In: "));
      EXPECT_EQ(tail.rfind(std::string("Caught In: ") + r.entry, 0), 0u) << tail;
      EXPECT_NE(tail.find(std::string("Debug Message: ") + r.message + "\n"), std::string::npos) << tail;
    }
    EXPECT_EQ(getcurdoc(), r.doccurrent ? &doc_ : nullptr);
  }
  {
    SCOPED_TRACE("destroy view");
    const size_t before = entries(log());
    setcurview(&view_);
    EXPECT_EQ(idestroyview(&view_), 0);
    EXPECT_EQ(entries(log()), before);
    EXPECT_EQ(getcurview(), nullptr);
  }
  // The body's code reaches the buffer after the fault as on the normal path.
  std::memcpy(gprobecode, "NOTIMP", 6);
  EXPECT_EQ(isetbaseface(&doc_, &view_, nullptr, nullptr, 1, 2, 3, 4, 5), 2);
  EXPECT_EQ(buffer(), "NOTIMP");
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

// A limit exceeded inside a guarded body is logged under the limit
// exception's own code, a plain C++ exception under the C++ code; the
// export gives its failure value either way.
TEST_F(Exports3d, AnExceededLimitIsLoggedWithItsOwnCode) {
  uselog();
  state();
  struct row {
    bool (*probe)(const char*);
    const char* code;
  };
  const row rows[] = {
      {[](const char*) -> bool {
         limitcheck(false, "ndoms");
         return true;
       },
       "Exception Code: E0000001\n"},
      {[](const char*) -> bool {
         indexcheck(0, 0, "nedgefold");
         return true;
       },
       "Exception Code: E0000001\n"},
      {throwingprobe, "Exception Code: E06D7363\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    gguard3dprobe = r.probe;
    EXPECT_EQ(isetbaseface(&doc_, &view_, nullptr, nullptr, 1, 2, 3, 4, 5), 2);
    const std::string after = log();
    const std::string tail = after.substr(after.rfind("Caught In: "));
    EXPECT_EQ(tail.rfind("Caught In: isetbaseface() at line: 1210", 0), 0u) << tail;
    EXPECT_NE(tail.find(r.code), std::string::npos) << tail;
    EXPECT_NE(tail.find("Debug Message: Trying to set the base face\n"), std::string::npos) << tail;
  }
}

// An export without a guard of its own whose work meets a failed limit
// check ends in order: logged under its name with the limit code, FOLDLM,
// a zero result; the design and the program stay. Inside an export the
// exception passes on to the outer one.
TEST_F(Exports3d, AnUnguardedExportEndsAFailedLimitCheckInOrder) {
  uselog();
  newfolddocument(&doc_, false);
  z3dstate* s = state();
  zfolddesign* d = newfolddesign();
  d->facelist = newfoldface();
  // A face whose outline cannot be meshed: its display node fails a check.
  const float bad = std::nanf("");
  d->facelist->outlineitems = foldtest::outline({{0, 0}, {bad, 0}, {30, 40}, {0, 40}});
  appenddesign(s, d);
  countfoldsfaces(d);
  const size_t before = entries(log());
  EXPECT_EQ(iRecomputeBoundingBox(&doc_), 0);
  const std::string after = log();
  ASSERT_EQ(entries(after), before + 1);
  const std::string tail = after.substr(after.rfind("Caught In: "));
  EXPECT_EQ(tail.rfind("Caught In: iRecomputeBoundingBox()", 0), 0u) << tail;
  EXPECT_NE(tail.find("Exception Code: E0000001\n"), std::string::npos) << tail;
  EXPECT_EQ(std::string(gwork->messagecode, 6), "FOLDLM");
  clearmsg();
  EXPECT_EQ(s->designlist, d);
  // Through an export that fetches its message, the front end sees it.
  auto inner = [] {
    return frforward([] {
      limitcheck(false, "t");
      return 5;
    });
  };
  EXPECT_EQ(frmessage([&] { return frbracket(&doc_, &view_, [&] { return inner() + 7; }); }), 0);
  EXPECT_EQ(buffer(), "FOLDLM");
  EXPECT_EQ(getcurdoc(), nullptr);
  const std::string last = log();
  EXPECT_EQ(entries(last), before + 2);
  // One entry, under the outermost frame's caller: the inner result never
  // came back (the sum would not be zero).
  EXPECT_EQ(last.substr(last.rfind("Caught In: ")).rfind("Caught In: TestBody()", 0), 0u);
  EXPECT_EQ(frbracket(&doc_, &view_, [] { return 3; }), 3);
}

// Export frames are counted per thread: an export of another thread still
// in progress (the preview worker's plot) does not make this thread's
// outermost frame an inner one. Only the limit exception is ended there;
// any other exception leaves the frame as it came.
TEST_F(Exports3d, TheOutermostFrameOfEachThreadEndsOnlyTheLimitException) {
  uselog();
  std::atomic<int> step{0};
  int otherresult = -1;
  std::thread other([&] {
    otherresult = frforward([&] {
      step = 1;
      while (step.load() != 2) std::this_thread::yield();
      return 4;
    });
  });
  while (step.load() != 1) std::this_thread::yield();
  const size_t before = entries(log());
  EXPECT_EQ(frmessage([] {
              return frforward([] {
                limitcheck(false, "t");
                return 5;
              });
            }),
            0);
  EXPECT_EQ(buffer(), "FOLDLM");
  EXPECT_EQ(entries(log()), before + 1);
  EXPECT_THROW(frmessage([]() -> int { throw std::runtime_error("not a limit"); }), std::runtime_error);
  EXPECT_EQ(entries(log()), before + 1);
  step = 2;
  other.join();
  EXPECT_EQ(otherresult, 4);
  // The frames left behind nothing: a later failure is still ended.
  EXPECT_EQ(frforward([] {
              indexcheck(-1, 3, "t");
              return 9;
            }),
            0);
  EXPECT_EQ(entries(log()), before + 2);
  clearmsg();
}

TEST_F(Exports3d, AHardwareFaultInAGuardedBodyIsLoggedAndEndsTheProcess) {
  uselog();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    installfaulthandlers();
    preparecrashlog();
    gguard3dprobe = [](const char*) -> bool {
      raise(SIGSEGV);
      return true;
    };
    imateall(&doc_, &view_);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGSEGV) << status;
  EXPECT_NE(log().find("Caught In: imateall() at line: 17250\n"), std::string::npos) << log();
}

// A fault while designs are added leaves the design list as the call found
// it, less the pending preview it discards: the half-built designs after it
// are cut off and no pending marker names one of them.
TEST_F(Exports3d, AFaultWhileAddingCutsTheNewDesignsOffTheList) {
  z3dstate* s = state();
  zfolddesign* kept = newfolddesign();
  appenddesign(s, kept);
  zfolddesign* preview = newfolddesign();
  appenddesign(s, preview);
  s->newdesigns = preview;
  static z3dstate* target = nullptr;
  static zfolddesign* fresh = nullptr;
  target = s;
  fresh = nullptr;
  gguard3dprobe = [](const char*) -> bool {
    fresh = newfolddesign();
    appenddesign(target, fresh);
    target->newdesigns = fresh;
    throw std::runtime_error("fault");
  };
  int status = 0;
  EXPECT_EQ(iaddunfolded(&doc_, &view_, nullptr, 1, 2, nullptr, 3, 4, nullptr, &status, nullptr, nullptr, nullptr,
                         nullptr, nullptr),
            nullptr);
  EXPECT_EQ(status, 99);
  EXPECT_EQ(s->designlist, kept);
  EXPECT_EQ(kept->next, nullptr);
  EXPECT_EQ(s->newdesigns, nullptr);
  // The document releases them with the rest.
  kept->next = preview;
  preview->next = fresh;
  fresh->next = nullptr;
}

// The set-base-face dialog works on the designs of the last add only: a
// new add, whether it makes designs or not, lets go of the earlier ones,
// which it may discard.
TEST_F(Exports3d, AddingLetsTheBaseFaceDialogGoOfTheEarlierAdd) {
  z3dstate* s = state();
  zfolddesign* earlier = newfolddesign();
  appenddesign(s, earlier);
  setbasefacedialoglist(earlier);
  gguard3dprobe = [](const char*) -> bool { return true; };
  int status = 0;
  EXPECT_EQ(iaddunfolded(&doc_, &view_, nullptr, 1, 2, nullptr, 3, 4, nullptr, &status, nullptr, nullptr, nullptr,
                         nullptr, nullptr),
            nullptr);
  EXPECT_EQ(basefacedialoglist(), nullptr);
  // A fault of the body leaves none either.
  setbasefacedialoglist(earlier);
  gguard3dprobe = [](const char*) -> bool { throw std::runtime_error("fault"); };
  iaddunfolded(&doc_, &view_, nullptr, 1, 2, nullptr, 3, 4, nullptr, &status, nullptr, nullptr, nullptr, nullptr,
               nullptr);
  EXPECT_EQ(basefacedialoglist(), nullptr);
}

TEST_F(Exports3d, FaultRepairsOfAddingRestoringAndThePlotTransform) {
  uselog();
  z3dstate* s = state();
  s->scene.designs.resize(2);
  s->curdesign = 2;
  int status = 0, last = 0;
  zitem* lines = reinterpret_cast<zitem*>(&status);
  zitem* faces1 = reinterpret_cast<zitem*>(&status);
  zitem* faces2 = faces1;
  char text[8] = "abc";
  // A body that added a design and moved the current one before its fault.
  static z3dstate* target = nullptr;
  target = s;
  gguard3dprobe = [](const char*) -> bool {
    target->scene.designs.emplace_back();
    target->curdesign = 3;
    throw std::runtime_error("fault");
  };
  EXPECT_EQ(iaddunfolded(&doc_, &view_, nullptr, 1, 2, nullptr, 3, 4, nullptr, &status, &lines, &faces1, &faces2,
                         text, &last),
            nullptr);
  EXPECT_EQ(s->scene.designs.size(), 2u);
  EXPECT_EQ(s->curdesign, 2);
  EXPECT_EQ(status, 99);
  EXPECT_EQ(lines, nullptr);
  EXPECT_EQ(faces1, nullptr);
  EXPECT_EQ(faces2, nullptr);
  EXPECT_EQ(text[0], '\0');
  EXPECT_EQ(last, 1);
  // Null out-values are left alone.
  EXPECT_EQ(iaddunfolded(&doc_, &view_, nullptr, 1, 2, nullptr, 3, 4, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr),
            nullptr);

  gguard3dprobe = throwingprobe;
  EXPECT_EQ(irestorefolded(&doc_), 0);
  EXPECT_EQ(buffer(), "NICODW");
  EXPECT_EQ(gwork->messagecode[0], ' ');
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_NE(doc_.foldmodel, nullptr);

  view_.disptrans1 = {9, 9, 9, 9, 9, 9};
  iget3dplottrans(&doc_, &view_, &wnd_);
  const ztransform_tag& t = view_.disptrans1;
  EXPECT_EQ((std::array<float, 6>{t.tx, t.ty, t.m11, t.m12, t.m21, t.m22}),
            (std::array<float, 6>{0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(getcurview(), nullptr);
}

TEST_F(Exports3d, RestoringAFoldedDocumentCountsWarningsAsSuccess) {
  // A rebuild that ends with a warning.
  gguard3dprobe = [](const char*) -> bool {
    setmsg("WILNUM");
    return true;
  };
  EXPECT_EQ(irestorefolded(&doc_), 1);
  EXPECT_EQ(buffer(), "      ");
  EXPECT_EQ(gwork->messagecode[0], ' ');
  EXPECT_EQ(getcurdoc(), nullptr);
  gguard3dprobe = [](const char*) -> bool {
    setmsg("NOTIMP");
    return true;
  };
  EXPECT_EQ(irestorefolded(&doc_), 0);
  EXPECT_EQ(buffer(), "NOTIMP");
}

TEST_F(Exports3d, WithoutA3dStateTheyAnswerZeroAndClearTheContext) {
  ASSERT_EQ(doc_.foldmodel, nullptr);
  const struct {
    const char* name;
    std::function<double()> call;
    bool clears;  // the export clears the context (the others leave it alone)
  } rows[] = {
      {"recalc normals", [&] { return iRecalcNormals(&doc_); }, true},
      {"solid parts", [&] { return iSolidPartsSelected(&doc_); }, true},
      {"can undo", [&] { return icanundo3d(&doc_); }, true},
      {"can redo", [&] { return icanredo3d(&doc_); }, true},
      {"dim sel empty", [&] { return i3dDimSelIsEmpty(&doc_); }, true},
      {"fold sel empty", [&] { return iFoldSelIsEmpty(&doc_); }, true},
      {"delete frame", [&] { return ideleteFrame(&doc_, &view_); }, true},
      {"graphic res", [&] { return iGet3DGraphicRes(&doc_); }, true},
      {"play", [&] { return iStartPlayAnimation(&doc_, &view_, 0, 0, 0, 0, 1, 5); }, false},
      {"fold angle", [&] { return iGetFoldAngle(&doc_, &view_); }, true},
      {"bend radius", [&] { return iGetBendRadius(&doc_); }, false},
      {"with edges", [&] { return iget3DViewWithEdges(&doc_); }, false},
      {"brightness", [&] { return iGetBrightness(&doc_); }, false},
      {"set lights", [&] { return iSetNumberLights(&doc_, 3); }, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    isetcurrdocview(&doc_, &view_);
    EXPECT_EQ(r.call(), 0);
    EXPECT_EQ(getcurdoc(), r.clears ? nullptr : &doc_);
    EXPECT_EQ(doc_.foldmodel, nullptr);
  }
  int count = 77;
  EXPECT_EQ(iGetLightNum(&doc_, &count), 0);
  EXPECT_EQ(count, 77);
  // The construction-line query leaves the document current.
  EXPECT_EQ(i3dConSelIsEmpty(&doc_), 0);
  EXPECT_EQ(getcurdoc(), &doc_);
}

TEST_F(Exports3d, SelectionsUndoAndViewModeFromTheState) {
  z3dstate* s = state();
  EXPECT_EQ(icanundo3d(&doc_), 0);
  EXPECT_EQ(i3dDimSelIsEmpty(&doc_), 1);
  EXPECT_EQ(iFoldSelIsEmpty(&doc_), 1);
  EXPECT_EQ(i3dConSelIsEmpty(&doc_), 1);
  s->undohead = reinterpret_cast<z3dundostep*>(s);
  s->dimselection = 1;
  // A selected crease fold, then a selected construction line.
  zselnode3d crease{};
  s->foldselection = &crease;
  EXPECT_EQ(icanundo3d(&doc_), 1);
  EXPECT_EQ(icanredo3d(&doc_), 0);
  EXPECT_EQ(i3dDimSelIsEmpty(&doc_), 0);
  EXPECT_EQ(iFoldSelIsEmpty(&doc_), 0);
  EXPECT_EQ(i3dConSelIsEmpty(&doc_), 0);
  EXPECT_EQ(getcurdoc(), &doc_);  // the construction-line query leaves it current
  s->foldselection = nullptr;
  zselnode3d line{};
  s->conlinesel[1] = &line;
  EXPECT_EQ(i3dConSelIsEmpty(&doc_), 0);
  EXPECT_EQ(iFoldSelIsEmpty(&doc_), 1);
  s->conlinesel[1] = nullptr;
  s->selbend.design = 1;
  EXPECT_EQ(iFoldSelIsEmpty(&doc_), 0);
  s->undohead = nullptr;
  isetcurrdocview(nullptr, nullptr);

  s->viewmode = 1;
  EXPECT_EQ(iget3DViewWithEdges(&doc_), 0);
  s->viewmode = 2;
  EXPECT_EQ(iget3DViewWithEdges(&doc_), 1);
  s->graphicres = 0x1234;
  EXPECT_EQ(iGet3DGraphicRes(&doc_), 0x1234);
  EXPECT_EQ(iMaxDirect3DImageSize(), 6000);
}

TEST_F(Exports3d, BendRadiusAndFoldAngleOfTheSelectedBend) {
  z3dstate* s = state();
  EXPECT_EQ(iGetBendRadius(&doc_), 0.0f);
  // A bend whose fold has face data but no bend data turns a half turn: no
  // radius rather than a division by zero.
  s->selbend = z3dbendsel{1, 1, 1, 0, 1};
  EXPECT_EQ(iGetBendRadius(&doc_), 0.0f);
  // Without face data nothing is measured.
  s->selbend.hasfaces = 0;
  EXPECT_EQ(iGetBendRadius(&doc_), 0.0f);
  // No side bit: no angle.
  s->selbend = z3dbendsel{1, 1, 1, 1, 0};
  EXPECT_EQ(iGetFoldAngle(&doc_, &view_), 0.0f);
  EXPECT_EQ(getcurdoc(), nullptr);
  // A bend zone of width 2 whose first segment is the whole width: flat it
  // has no radius, folded to 0.5 radians it has 2 / (pi - 0.5).
  zbentface bent;
  bent.width = -2.0f;
  float segments[5] = {0.0f, 0.0f, 3.14159265f, 3.14159265f, 3.14159265f};
  zfoldface face;
  face.benddata = &bent;
  face.bendrecord = segments;
  s->bendselection.push_back({&face, nullptr, 1});
  s->selbend = z3dbendsel{1, 1, 1, 1, 1};
  EXPECT_EQ(iGetBendRadius(&doc_), 0.0f);
  segments[2] = 0.5f;
  EXPECT_NEAR(iGetBendRadius(&doc_), 2.0f / (3.14159265f - 0.5f), 1e-5f);
  EXPECT_NEAR(iGetFoldAngle(&doc_, &view_), 0.5f / 0.01745329f, 1e-3f);
  // The third segment runs from the second's end to the whole width.
  segments[0] = 0.5f;
  segments[1] = 1.5f;
  segments[4] = -1.0f;
  s->selbend.sides = 4;
  EXPECT_NEAR(iGetBendRadius(&doc_), 0.5f / (-3.14159265f + 1.0f), 1e-5f);
  s->bendselection.clear();
  // A selected crease answers before the bend, its sign flag turning it.
  zfold crease;
  crease.angle = 2.0f;
  crease.reversedangle = 1;
  zselnode3d node{};
  node.fold = &crease;
  s->foldselection = &node;
  EXPECT_NEAR(iGetFoldAngle(&doc_, &view_), -2.0f / 0.01745329f, 1e-3f);
  s->foldselection = nullptr;
  EXPECT_EQ(iStartPlayAnimation(&doc_, &view_, 0, 0, 0, 0, 2, 2), 0);
}

// A bend picked on a panel lives in the segment selection alone: it is a
// selection all the same, and its segment gives the angle and the radius.
TEST_F(Exports3d, ABendPickedOnAPanelIsTheSelectedBend) {
  z3dstate* s = state();
  s->selbend = z3dbendsel{};
  EXPECT_EQ(iFoldSelIsEmpty(&doc_), 1);
  zbentface bent;
  bent.width = -2.0f;
  float segments[5] = {0.5f, 1.5f, 3.14159265f, 0.5f, 3.14159265f};
  zfoldface face;
  face.benddata = &bent;
  face.bendrecord = segments;
  s->bendselection.push_back({&face, nullptr, 2});
  EXPECT_EQ(iFoldSelIsEmpty(&doc_), 0);
  EXPECT_NEAR(iGetFoldAngle(&doc_, &view_), 0.5f / 0.01745329f, 1e-3f);
  EXPECT_NEAR(iGetBendRadius(&doc_), 1.0f / (3.14159265f - 0.5f), 1e-5f);
  s->bendselection.clear();
  EXPECT_EQ(iFoldSelIsEmpty(&doc_), 1);
  EXPECT_EQ(iGetFoldAngle(&doc_, &view_), 0.0f);
}

TEST_F(Exports3d, LightsAndBrightness) {
  z3dstate* s = state();
  s->lightcount = 2;
  s->curlight = 1;
  s->lightcolour[0] = 0x0000FFu;  // red 255
  s->lightcolour[1] = 0x204080u;
  int count = 0;
  EXPECT_EQ(iGetLightNum(&doc_, &count), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_FLOAT_EQ(iGetBrightness(&doc_), 100.0f);
  EXPECT_EQ(s->savedcolour[0], 0x0000FFu);
  EXPECT_EQ(s->savedcolour[1], 0x204080u);
  // Half the brightness scales every channel, cut to whole values; 100
  // percent restores them.
  EXPECT_EQ(iSetBrightness(&doc_, 50), 1);
  EXPECT_EQ(s->lightcolour[0], 0x00007Fu);
  EXPECT_EQ(s->lightcolour[1], 0x102040u);
  EXPECT_EQ(iSetBrightness(&doc_, 100), 1);
  EXPECT_EQ(s->lightcolour[0], 0x0000FFu);
  EXPECT_EQ(s->lightcolour[1], 0x204080u);
  // Counts outside the eight slots are refused, the count kept.
  for (int bad : {-1, 9, 1000}) {
    EXPECT_EQ(iSetNumberLights(&doc_, bad), 2);
    EXPECT_EQ(s->lightcount, 2);
  }
  EXPECT_EQ(iSetNumberLights(&doc_, 8), 8);
  EXPECT_EQ(iSetNumberLights(&doc_, 0), 0);
  EXPECT_FLOAT_EQ(iGetBrightness(&doc_), 0.0f);
  // A damaged count never walks past the slots.
  s->lightcount = 1 << 20;
  EXPECT_FLOAT_EQ(iGetBrightness(&doc_), 100.0f);
}

TEST_F(Exports3d, FixedAnswersAndBadInput) {
  // Switching the drawing path answers what releasing the old one did; the
  // same path again answers 0 and releases nothing.
  const int path = iGetUseOpenGL();
  EXPECT_EQ(iSetUseOpenGL(path), 0);
  EXPECT_EQ(iSetUseOpenGL(path == 0 ? 1 : 0), 1);
  EXPECT_EQ(iGetUseOpenGL(), path == 0 ? 1 : 0);
  EXPECT_EQ(iSetUseOpenGL(path), 1);
  EXPECT_EQ(iGetUseOpenGL(), path);
  int a = 5, b = 6;
  EXPECT_EQ(iImportSolid(&doc_, &view_, 1, 2, 3, 4, 5, 6, &a, &b), 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  a = b = 7;
  EXPECT_EQ(iRestoreSolid(&doc_, &view_, 1, 2, 3, 4, 5, 6, &a, &b, nullptr), 0);
  EXPECT_EQ(a + b, 0);
  EXPECT_EQ(getcurdoc(), nullptr);
  // Null documents, views and window records.
  EXPECT_EQ(iCheckConvertTo3D(nullptr), 7);
  EXPECT_EQ(iImportSolid(nullptr, nullptr, 0, 0, 0, 0, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(irestorefolded(nullptr), 0);
  EXPECT_EQ(inew3ddoc(nullptr), 0);
  EXPECT_EQ(iRecalcNormals(nullptr), 0);
  EXPECT_EQ(icanundo3d(nullptr), 0);
  EXPECT_EQ(iGetBendRadius(nullptr), 0.0f);
  EXPECT_EQ(iGetBrightness(nullptr), 0.0f);
  EXPECT_EQ(iSetBrightness(nullptr, 50), 0);
  EXPECT_EQ(iSetNumberLights(nullptr, 2), 0);
  EXPECT_EQ(iGetLightNum(nullptr, nullptr), 0);
  EXPECT_EQ(iStartPlayAnimation(nullptr, nullptr, 0, 0, 0, 0, 1, 1), 0);
  EXPECT_EQ(ideleteFrame(nullptr, nullptr), 0);
  iget3dplottrans(&doc_, nullptr, &wnd_);
  iget3dplottrans(nullptr, &view_, nullptr);
  iscaleToFit3D2(&doc_, &view_, nullptr, 0.3f);
  EXPECT_EQ(iaddunfolded(nullptr, nullptr, nullptr, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr),
            nullptr);
  EXPECT_EQ(getcurdoc(), nullptr);
  clearmsg();
  // A new 3D document.
  EXPECT_EQ(inew3ddoc(&doc_), 1);
  EXPECT_TRUE(is3ddocument(&doc_));
  EXPECT_NE(findsection(&doc_, doc_.rootsection, ":FOLDED"), nullptr);
  EXPECT_EQ(findsection(&doc_, doc_.rootsection, ":UNFOLDED:D1"), nullptr);
}

TEST_F(Exports3d, TheUnfoldedDesignBecomesWhatTheViewPlots) {
  zfolddesign design;
  design.facesection = newnamedtreenode("D1");
  zlineitem* line = newlinexy(0, 0, 10, 5);
  line->itemnum = 100;
  additemnode(&doc_, line, design.facesection, nullptr);
  EXPECT_EQ(iplotunfolded(&doc_, &view_, nullptr, &design), design.facesection);
  EXPECT_EQ(view_.workenv.node, design.facesection);
  // A thumbnail fitted to the view is fitted to the flat design.
  zsize_tag e{};
  EXPECT_EQ(igetplotsize(&doc_, &view_, &e), 1);
  EXPECT_FLOAT_EQ(e.xmax, 10.0f);
  EXPECT_FLOAT_EQ(e.ymax, 5.0f);
  view_.workenv = doc_.workenv;
  ideletetree_impl(&design.facesection);
  clearmsg();
}

}  // namespace

namespace {

TEST_F(Exports3d, PanelToolExportsBracketTheirBodyWithTheirDocument) {
  zview_tag other{};
  const struct {
    const char* name;
    std::function<double()> call;
  } rows[] = {
      {"panel angle", [&] { iSetPanelAngle(&doc_, 0, 1.0f); return 0.0; }},
      {"width vars", [&] { iSetPanelWidthVars(&doc_, "W", "L"); return 0.0; }},
      {"geom tool", [&] { iSetPanelGeomTool(&doc_, &view_, nullptr); return 0.0; }},
      {"panel line", [&] { return iSelectPanelLine(&doc_, &view_, &wnd_, 1, 1, 3.0f, 0, 7); }},
      {"panel length", [&] { return iSetPanelLength(&doc_, &view_, 10.0f, static_cast<zpaneltoolstate>(1), 0); }},
      {"priority", [&] { return iSetPanelPriority(&doc_, &view_, &wnd_, 1, 1, 3.0f); }},
      {"copy panel", [&] { return iSetCopyPanel(&doc_, &view_, &wnd_, 3, 0, 1, 1, 3.0f); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Whatever pair was current before, the body runs on the export's
    // document and the pair is cleared after.
    isetcurrdocview(nullptr, &other);
    EXPECT_EQ(r.call(), 0);
    EXPECT_EQ(getcurdoc(), nullptr);
    EXPECT_EQ(getcurview(), nullptr);
  }
}

}  // namespace
