// The frame around the exports: the context each way of calling leaves, the
// interface message buffer and its texts, the guard of filtered calls, and
// the exports that run command lines and fit window transforms.
#include "iface/frame.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "core/geom/transform.h"
#include "core/lang/msgfile.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "iface/docplots.h"
#include "iface/documents.h"
#include "iface/geometry.h"
#include "iface/runcommand.h"
#include "korvid/crashlog.h"
#include "korvid/screendraw.h"
#include "korvid/settings.h"

namespace {

class Frame : public ::testing::Test {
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
  }
  void TearDown() override {
    setdefaultdocview(nullptr, nullptr);
    isetcurrdocview(nullptr, nullptr);
    clearmsg();
    gwork->stopflag = 0;
    freeview(&view_);
    freedoc(&doc_);
  }
  static std::string code() { return std::string(igetlasterror(), 6); }
  static std::string text(const char* c) {
    char buffer[kMsgTextSize];
    int16_t length = 0;
    getinterrmsg_impl(c, buffer, &length);
    return std::string(buffer, static_cast<size_t>(length));
  }

  zdoc_tag doc_{};
  zview_tag view_{};
};

struct seen {
  zdoc_tag* doc;
  zview_tag* view;
  z3dstate* state;
};
seen now() { return {getcurdoc(), getcurview(), getcur3dstate()}; }

TEST_F(Frame, BracketsAndTheSavedPair) {
  // Nothing saved: a bracket of two nulls runs with no context at all.
  seen in = frbracket(nullptr, nullptr, now);
  EXPECT_EQ(in.doc, nullptr);
  EXPECT_EQ(in.view, nullptr);
  EXPECT_EQ(in.state, nullptr);
  // A document alone: the view is null during the body whatever was current.
  setcurview(&view_);
  in = frbracket(&doc_, nullptr, now);
  EXPECT_EQ(in.doc, &doc_);
  EXPECT_EQ(in.view, nullptr);
  EXPECT_EQ(getcurdoc(), nullptr);
  // Half a pair saved counts as none.
  setdefaultdocview(&doc_, nullptr);
  in = frbracket(nullptr, nullptr, now);
  EXPECT_EQ(in.doc, nullptr);
  // The half pair is still handed out as it was saved.
  zdoc_tag* saveddoc = nullptr;
  zview_tag* savedview = &view_;
  EXPECT_FALSE(defaultdocview(&saveddoc, &savedview));
  EXPECT_EQ(saveddoc, &doc_);
  EXPECT_EQ(savedview, nullptr);
  // A saved pair is used by null brackets and made current after each one.
  zdoc_tag other{};
  iSetKorvidDocView(&doc_, &view_);
  EXPECT_EQ(getcurdoc(), &doc_);
  in = frbracket(nullptr, nullptr, now);
  EXPECT_EQ(in.doc, &doc_);
  EXPECT_EQ(in.view, &view_);
  in = frbracket(&other, nullptr, now);
  EXPECT_EQ(in.doc, &other);
  EXPECT_EQ(getcurdoc(), &doc_);
  EXPECT_EQ(getcurview(), &view_);
  // A nested call gives back what was current, the saved pair aside.
  setcurdoc(&other);
  setcurview(nullptr);
  in = frnested(&doc_, &view_, now);
  EXPECT_EQ(in.doc, &doc_);
  EXPECT_EQ(getcurdoc(), &other);
  EXPECT_EQ(getcurview(), nullptr);
  // A context call leaves its pair.
  frcontext(&other, &view_, now);
  EXPECT_EQ(getcurdoc(), &other);
}

TEST_F(Frame, MessageFetches) {
  setmsg("UILCON");
  fetchmessagecode();
  EXPECT_EQ(code(), "UILCON");
  EXPECT_TRUE(msgok());
  // Nothing pending: only the first character is blanked.
  fetchmessagecode();
  EXPECT_EQ(code(), " ILCON");
  // A deferred code wins over a pending one; both are blanked.
  setmsg("UIDVAL");
  std::memcpy(gwork->pendingcode, "UIFEOF", 6);
  fetchmessagecode();
  EXPECT_EQ(code(), "UIFEOF");
  EXPECT_TRUE(msgok());
  EXPECT_EQ(gwork->pendingcode[0], ' ');
  // The message word fetches after the body and the quiet word drops it.
  frmessage([] { setmsg("UIDMIS"); });
  EXPECT_EQ(code(), "UIDMIS");
  frmessage([] { frquiet([] { setmsg("UIDINT"); }); });
  EXPECT_EQ(code()[0], ' ');
  EXPECT_EQ(isetlasterror("WXYZAB-more"), 1);
  EXPECT_EQ(code(), "WXYZAB");
}

TEST_F(Frame, RunningACommandLine) {
  setcurdoc(&doc_);
  setcurview(&view_);
  view_.lastpoint = {0, 0};
  setcurdoc(nullptr);
  setcurview(nullptr);
  EXPECT_EQ(iruncommand(&doc_, &view_, nullptr, "TO 100,0"), 1);
  EXPECT_EQ(code()[0], ' ');
  zitem* copy = nullptr;
  copysectionitem(&view_.workenv, 100, &copy);
  ASSERT_NE(copy, nullptr);
  const zgeomline g = asline(copy)->geom;
  ideleteitem_impl(&copy);
  EXPECT_FLOAT_EQ(g.startx, 0);
  EXPECT_FLOAT_EQ(g.endx, 100);
  EXPECT_FLOAT_EQ(g.endy, 0);
  EXPECT_FLOAT_EQ(view_.lastpoint.x, 100);
  EXPECT_FLOAT_EQ(view_.lastangle, 0);

  EXPECT_EQ(iruncommand(&doc_, &view_, nullptr, "AT 90 TOX 5"), 0);
  EXPECT_EQ(code(), "UILCON");
  EXPECT_EQ(std::string(igeterrormsg("UILCON")), text("UILCON") + " ( AT 90 TOX 5 )");
  EXPECT_EQ(std::string(igeterrormsgshort("UILCON")), text("UILCON"));
  char copied[1024];
  igetcopylasterrormsg(copied);
  EXPECT_STREQ(copied, igeterrormsg("UILCON"));

  // A long failing command: the text is cut to the buffer, terminated.
  std::string longline = "TO 1,1 TO 2,2";
  longline.resize(4000, ' ');
  longline += "X";
  EXPECT_EQ(iruncommand(&doc_, &view_, nullptr, longline.c_str()), 0);
  const std::string composed = igeterrormsg(code().c_str());
  EXPECT_EQ(composed.size(), 1023u);
  EXPECT_EQ(composed.substr(0, text(code().c_str()).size() + 3), text(code().c_str()) + " ( ");
}

TEST_F(Frame, AFilteredCallThatThrowsGivesItsFallbackAndOneLogEntry) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / ("frame_" + std::to_string(::getpid()));
  fs::create_directories(dir / "Common" / "logs");
  resetcrashlogpath();
  setsettingoverride("PLENORDIR", dir.string().c_str());
  const int r = frbracket(&doc_, nullptr, [] {
    return frfilter("iIntersect3DDesign", 16278, -3, []() -> int { throw std::runtime_error("boom"); });
  });
  EXPECT_EQ(r, -3);
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(frfilter("iTestExport", 1, -1, [] { return 7; }), 7);
  std::ifstream in(dir / "Common" / "logs" / "QXPExceptionLog.txt");
  std::stringstream all;
  all << in.rdbuf();
  const std::string log = all.str();
  size_t entries = 0;
  for (size_t p = log.find("Exception*"); p != std::string::npos; p = log.find("Exception*", p + 1)) ++entries;
  EXPECT_EQ(entries, 1u) << log;
  EXPECT_NE(log.find("Caught In: iIntersect3DDesign() at line: 16278"), std::string::npos) << log;
  clearsettingoverrides();
  resetcrashlogpath();
  fs::remove_all(dir);
}

TEST_F(Frame, WindowFitsAndZooms) {
  zwnddata_tag w{};
  w.width = 800;
  w.height = 600;
  // A rectangle of no size: each side gives 1e11, the scale stops at 1e4.
  iscaletofitrect(&w, 5, 5, 5, 5);
  EXPECT_FLOAT_EQ(w.transform.m11, 1e4f);
  EXPECT_FLOAT_EQ(w.transform.m22, 1e4f);
  // The centre lands on the window's centre, less two pixels across.
  EXPECT_NEAR(w.transform.tx + 1e4f * 5, 798 * 0.29f / 2, 0.5);
  iscaletofitrect(&w, 0, 100, 0, 50);
  EXPECT_NEAR(w.transform.m11, (792 * 0.29f - 2) / 100, 1e-4);
  // Zooming out below 1e-4 gives exactly 1e-4 times the identity.
  w.transform = {0, 0, 0, 1, -1, 0};  // turned
  izoominout(&doc_, &view_, &w, 1e-6f, nullptr);
  EXPECT_EQ(w.transform.m11, 1e-4f);
  EXPECT_EQ(w.transform.m12, 0.0f);
  EXPECT_EQ(w.transform.m21, 0.0f);
  EXPECT_EQ(w.transform.m22, 1e-4f);
  const zcoord_tag p{10, 20};
  w.transform = {0, 0, 1, 0, 0, 1};
  izoominout(&doc_, &view_, &w, 2, &p);
  EXPECT_NEAR(w.transform.tx + 2 * 10, 800 * 0.29f / 2, 1e-3);
  ztransform_tag t{1, 2, 1, 0, 0, 1};
  irepcopy_settrans(5, &t);
  EXPECT_FLOAT_EQ(t.tx, 1);
  EXPECT_FLOAT_EQ(t.m11, 1);
  irepcopy_settrans(2, &t);
  EXPECT_FLOAT_EQ(t.m11, -1);
  EXPECT_FLOAT_EQ(t.m22, -1);
}

TEST_F(Frame, CopyTurnsAndSquareFitsKeepTheirSense) {
  // Where (1, 2) goes under each copy kind.
  struct Case {
    int kind;
    float x, y;
  };
  const Case cases[] = {{0, 2, -1}, {1, -2, 1}, {2, -1, -2}, {3, 1, -2}, {4, -1, 2}, {7, 1, 2}};
  for (const Case& c : cases) {
    ztransform_tag t{0, 0, 1, 0, 0, 1};
    irepcopy_settrans(c.kind, &t);
    zcoord_tag q{};
    transpoint(1, 2, &t, &q);
    EXPECT_NEAR(q.x, c.x, 1e-5) << "kind " << c.kind;
    EXPECT_NEAR(q.y, c.y, 1e-5) << "kind " << c.kind;
  }
  // The square fit rescales a turned and mirrored window without losing
  // either, and centres the rectangle in the full window.
  zwnddata_tag w{};
  w.width = 1000;
  w.height = 400;
  w.transform = {3, 4, 0, 2, 2, 0};
  iscaletofitrect2(&w, 0, 10, 0, 20);
  const float side = 400 * 0.29f;
  const float s = (side - 2) / 20;
  EXPECT_NEAR(w.transform.m11, 0, 1e-6);
  EXPECT_NEAR(w.transform.m12, s, 1e-4);
  EXPECT_NEAR(w.transform.m21, s, 1e-4);
  EXPECT_NEAR(w.transform.m22, 0, 1e-6);
  zcoord_tag centre{};
  transpoint(5, 10, &w.transform, &centre);
  EXPECT_NEAR(centre.x, 1000 * 0.29f / 2, 1e-3);
  EXPECT_NEAR(centre.y, 400 * 0.29f / 2, 1e-3);
  // Fitting into another rectangle is not clamped and has no margin.
  ztransform_tag out{};
  EXPECT_FLOAT_EQ(iscaletofitrect4(0, 1e-3f, 0, 1e-3f, 0, 100, 0, 50, &out), 1e11f);
  EXPECT_FLOAT_EQ(iscaletofitrect4(0, 10, 0, 10, 0, 100, 0, 50, &out), 5);
  EXPECT_FLOAT_EQ(out.tx, 25);
  EXPECT_FLOAT_EQ(out.ty, 0);
}

TEST_F(Frame, ProjectionsOfItemsAndTheStopOfAPlot) {
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  zcoord_tag nearest{7, 7};
  float position = 3, distance = 4;
  EXPECT_EQ(iprojpoint1({1, 1}, text, &nearest, &position, &distance), 0);
  EXPECT_FLOAT_EQ(nearest.x, 7);
  ideleteitem_impl(&text);
  zitem* line = nullptr;
  allocitem(&line, ITEM_LINE);
  asline(line)->geom = {10, -1, 0, 0, 10, 0, 0, 0, 0};
  EXPECT_EQ(iprojpoint1({4, 3}, line, &nearest, &position, &distance), 1);
  EXPECT_FLOAT_EQ(nearest.x, 4);
  EXPECT_FLOAT_EQ(nearest.y, 0);
  zcoord_tag mid{};
  EXPECT_EQ(ievalmidoffset(asline(line)->geom, 2, &mid), 1);
  EXPECT_FLOAT_EQ(mid.x, 5);
  EXPECT_FLOAT_EQ(std::fabs(mid.y), 2);
  ideleteitem_impl(&line);

  // The step count is the answer: none for a degenerate ellipse, one for a
  // circle, several for a flat ellipse.
  float step = 0;
  int count = -1;
  EXPECT_EQ(iellipsedt(1, 6.2831855f, 0.001f, 0.001f, 0.2f, &step, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(iellipsedt(1, 6.2831855f, 5, 5, 0.2f, &step, &count), 1);
  EXPECT_EQ(iellipsedt(1, 6.2831855f, 50, 10, 0.2f, &step, &count), count);
  EXPECT_GT(count, 1);

  istopdocplot(nullptr);
  EXPECT_EQ(iruncommand(&doc_, &view_, nullptr, "SET A = 1"), 0);
  EXPECT_EQ(code(), "ZZSTOP");
}

}  // namespace
