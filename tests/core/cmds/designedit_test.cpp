// The design-editing verbs on small designs: what each leaves in the
// section tree, the view's numbering and the console.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>
#include <unistd.h>

#include "core/cmds/includecmd.h"
#include "core/cmds/measure.h"
#include "core/geom/primitives.h"
#include "core/geom/toolgeom.h"
#include "core/geom/transform.h"
#include "core/graphics/images.h"
#include "core/lang/consoleline.h"
#include "core/lang/consoleprompt.h"
#include "core/model/consoleask.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/undo.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/dimfields.h"
#include "core/style/dimfit.h"
#include "core/style/dimsettings.h"
#include "core/ws/tempdocs.h"
#include "core/ws/wssave.h"
#include "core/model/selitems.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"

namespace {

std::string gout;
void capture(const uint8_t* bytes, int length) { gout.append(reinterpret_cast<const char*>(bytes), length); }

constexpr const char* kOk = "      ";
// The text of "WILNON" (its code when the message file is not bound).
const char* const kNone = "WILNON";

class DesignEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    clearmsg();
    gwork->execlevel = 0;
    iinitdoc_impl(&doc_);
    iinitview_impl(&view_);
    setcurdoc(&doc_);
    setcurview(&view_);
    newemptydoc(&doc_, "");
    resetdocworksection(&doc_, &view_);
    gout.clear();
    saved_ = setconsolesink(capture);
  }
  void TearDown() override {
    flushoutline();
    setconsolesink(saved_);
    clearcmdstate();
    clearmsg();
    setcurdoc(nullptr);
    setcurview(nullptr);
    freeview(&view_);
    freedoc(&doc_);
  }
  std::string run(const std::string& text) {
    char code[7] = "      ";
    iruncommand_impl(&doc_, &view_, nullptr, text.c_str(), code);
    setcurdoc(&doc_);
    setcurview(&view_);
    flushoutline();
    return std::string(code, 6);
  }
  void lines(std::initializer_list<const char*> texts) {
    for (const char* t : texts) ASSERT_EQ(run(t), kOk) << t;
  }
  zitemtree* section(const char* path) {
    zenviron root{}, env{};
    initenviron(&doc_, doc_.rootsection, &root);
    char code[7] = "      ";
    lookupsection(static_cast<int>(std::strlen(path)), path, &root, &env, code);
    clearmsg();
    return code[0] == ' ' ? env.node : nullptr;
  }
  // The line numbered n of a section (root when none): start and end.
  bool line(int n, float* sx, float* sy, float* ex, float* ey, zitemtree* in = nullptr) {
    zitemtree* node = nullptr;
    finditembynum(in != nullptr ? in : doc_.rootsection, n, &node);
    if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr || node->item->type != ITEM_LINE)
      return false;
    const zgeomline& g = asline(node->item)->geom;
    *sx = g.startx;
    *sy = g.starty;
    *ex = g.endx;
    *ey = g.endy;
    return true;
  }
  int count(zitemtree* in = nullptr) {
    int c = 0;
    zitemtree* s = in != nullptr ? in : doc_.rootsection;
    for (int n = nextitemnum(s, 1, nullptr); n <= kMaxItemNumber; n = nextitemnum(s, n + 1, nullptr)) ++c;
    return c;
  }
  float var(const char* name) {
    float v = -1;
    getrealvarbyname(&doc_, name, &v);
    clearmsg();
    return v;
  }

  zdoc_tag doc_{};
  zview_tag view_{};
  consolesink saved_ = nullptr;
};

#define EXPECT_LINE(n, a, b, c, d)                          \
  do {                                                      \
    float sx, sy, ex, ey;                                   \
    ASSERT_TRUE(line((n), &sx, &sy, &ex, &ey)) << "item " << (n); \
    EXPECT_NEAR(sx, (a), 1e-3);                             \
    EXPECT_NEAR(sy, (b), 1e-3);                             \
    EXPECT_NEAR(ex, (c), 1e-3);                             \
    EXPECT_NEAR(ey, (d), 1e-3);                             \
  } while (0)

TEST_F(DesignEdit, CopiesRepeatTheMoveAndReportTheirCount) {
  lines({"FROM 0,0 TO 10,0"});
  gout.clear();
  ASSERT_EQ(run("COPY 1 BY 10 0 TIMES 3"), kOk);
  EXPECT_LINE(200, 10, 0, 20, 0);
  EXPECT_LINE(300, 20, 0, 30, 0);
  EXPECT_LINE(400, 30, 0, 40, 0);
  EXPECT_NE(gout.find("  3 items copied."), std::string::npos) << gout;
  EXPECT_EQ(view_.curitem, 500);
  gout.clear();
  ASSERT_EQ(run("COPY 1 BY 0 1"), kOk);
  EXPECT_NE(gout.find("  1 item copied."), std::string::npos) << gout;
  gout.clear();
  ASSERT_EQ(run("COPY 1 TIMES 0"), kOk);
  EXPECT_NE(gout.find(kNone), std::string::npos) << gout;
  EXPECT_EQ(count(), 5);
}

// Copies placed by a reference go into a new section found through the
// view's working section; the view stays in the section the command started
// in, so the rest of the design is still picked and numbered there.
TEST_F(DesignEdit, CopiesByReferenceLeaveTheViewInItsSection) {
  lines({"FROM 0,0 TO 10,0", "TO 10,10"});
  zitemtree* const root = view_.workenv.node;
  const int next = view_.curitem;
  ASSERT_EQ(run("dup (:,1..2) group by (20) (0) ITEMREF (:U1,1)"), kOk);
  EXPECT_EQ(view_.workenv.node, root);
  EXPECT_EQ(view_.curitem, next);
  ASSERT_EQ(run("dup (:,1..2) group by (40) (0) ITEMREF (:U1,2)"), kOk);
  EXPECT_EQ(view_.workenv.node, root);
  zpickresult pick{};
  iprompt_select_impl(zcoord_tag{5.0f, 0.0f}, 0, 1, 0, &pick);
  ASSERT_NE(pick.item, nullptr) << "the design's own line is picked";
  EXPECT_EQ(ashdr(pick.item)->itemnum, 100);
  EXPECT_EQ(pick.pathlen, 0);
  clearpickresult(&pick);
  // The copies lie where they were sent.
  iprompt_select_impl(zcoord_tag{45.0f, 0.0f}, 0, 1, 0, &pick);
  EXPECT_NE(pick.item, nullptr);
  clearpickresult(&pick);
  ASSERT_EQ(run("FROM 0,20 TO 10,20"), kOk);
  zitemtree* drawn = nullptr;
  finditembynum(root, next, &drawn);
  EXPECT_NE(drawn, nullptr) << "new items go on in the design's own numbering";
}

TEST_F(DesignEdit, CopyFailuresPlaceNothing) {
  lines({"FROM 0,0 TO 10,0", "FROM 0,5 TO 10,5"});
  EXPECT_EQ(run("COPY 1 STRETCH 2 1 TIMES 2"), "UIKCON");
  EXPECT_EQ(run("COPY 1 PIPE A PROCESS B"), "UIKDUP");
  EXPECT_EQ(count(), 2);
  // The current item at 30000 leaves no room to go on from.
  lines({"FROM 0,0 TO 1,0 ITEM 299"});
  view_.curitem = 30000;
  EXPECT_EQ(run("COPY 1 BY 1 0"), "UILFUL");
  EXPECT_EQ(count(), 3);
  // A stretch is applied once.
  ASSERT_EQ(run("DL 299"), kOk);
  ASSERT_EQ(run("COPY 1 STRETCH 2 1"), kOk);
  EXPECT_LINE(29900, 0, 0, 20, 0);
}

TEST_F(DesignEdit, OffsetAndPathCopiesReshapeWhatIsCopied) {
  lines({"FROM 0,0 TO 10,0", "TO 10,10", "TO 0,10", "TO 0,0"});
  gout.clear();
  // The closed outline grows by 1 with rounded corners: four sides, four arcs.
  ASSERT_EQ(run("COPY 1..4 OFFSET 1"), kOk);
  EXPECT_EQ(count(), 12);
  EXPECT_NE(gout.find("  8 items copied."), std::string::npos) << gout;
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  int arcs = 0;
  for (int n = 500; n <= 1200; n += 100) {
    zitemtree* node = nullptr;
    finditembynum(doc_.rootsection, n, &node);
    ASSERT_NE(node, nullptr) << n;
    ASSERT_EQ(node->item->type, ITEM_LINE) << n;
    const zgeomline& g = asline(node->item)->geom;
    if (g.radius > 0) ++arcs;
    box.xmin = std::min({box.xmin, g.startx, g.endx});
    box.xmax = std::max({box.xmax, g.startx, g.endx});
    box.ymin = std::min({box.ymin, g.starty, g.endy});
    box.ymax = std::max({box.ymax, g.starty, g.endy});
  }
  EXPECT_EQ(arcs, 4);
  EXPECT_NEAR(box.xmin, -1, 1e-3);
  EXPECT_NEAR(box.xmax, 11, 1e-3);
  EXPECT_NEAR(box.ymin, -1, 1e-3);
  EXPECT_NEAR(box.ymax, 11, 1e-3);
  // A distance within the tolerance copies unchanged; inward by 6 leaves
  // nothing to place.
  ASSERT_EQ(run("COPY 1..4 OFFSET 0.004"), kOk);
  EXPECT_EQ(count(), 16);
  run("COPY 1..4 OFFSET -6");
  EXPECT_EQ(count(), 16);
  // Only lines, arcs and Beziers can be offset; path words are checked.
  lines({"TEXT 'A' POSITION 50,50 SIZE 3"});
  const int before = count();
  EXPECT_EQ(run("COPY ALL OFFSET 1"), "UILDAT");
  EXPECT_EQ(run("COPY 1 OFFSET 2000000"), "UILSIZ");
  // A word that names no step and no tool code is refused.
  EXPECT_EQ(run("COPY 1 PIPE NOSUCHWORD"), "UIDINV");
  EXPECT_EQ(count(), before);
  ASSERT_EQ(run("COPY 1 PIPE BRIDGES BY 0 -5"), kOk);
  EXPECT_EQ(count(), before + 1);
}

TEST_F(DesignEdit, ReversedCopiesAlternate) {
  lines({"FROM 0,0 TO 10,0"});
  ASSERT_EQ(run("COPY 1 REVERSE TIMES 2 BY 0 5"), kOk);
  EXPECT_LINE(200, 10, 5, 0, 5);
  EXPECT_LINE(300, 0, 10, 10, 10);
}

TEST_F(DesignEdit, DuplicateKeepsTheNumberSpacingWhenThereIsRoom) {
  lines({"FROM 0,0 TO 1,0 ITEM 2", "FROM 0,0 TO 1,0 ITEM 3", "FROM 0,0 TO 1,0 ITEM 5", "FROM 0,0 TO 1,0 ITEM 9"});
  ASSERT_EQ(view_.curitem, 1000);
  ASSERT_EQ(run("DUPLICATE 2..5 BY 0 1"), kOk);
  for (int n : {1000, 1100, 1300}) {
    float a, b, c, d;
    EXPECT_TRUE(line(n, &a, &b, &c, &d)) << n;
  }
  EXPECT_EQ(count(), 7);
  // No room before item 16: plain steps that fit.
  lines({"FROM 0,0 TO 1,0 ITEM 14", "FROM 0,0 TO 1,0 ITEM 16"});
  lines({"FROM 0,0 TO 1,0 ITEM 14.5"});
  ASSERT_EQ(run("DL 14.5"), kOk);
  ASSERT_EQ(view_.curitem, 1450);
  ASSERT_EQ(run("DUPLICATE 2..5 BY 0 1"), kOk);
  EXPECT_EQ(count(), 12);
  for (int n : {1450, 1460, 1470}) {
    float a, b, c, d;
    EXPECT_TRUE(line(n, &a, &b, &c, &d)) << n;
  }
}

// A rebuilt sub-section keeps its numbers while they ascend; under step
// numbering one whose first number lies high starts again at 1.
TEST_F(DesignEdit, DuplicatedSubSectionsKeepOrRestartTheirNumbers) {
  lines({"NEW A", "FROM 0,0 TO 1,0 ITEM 150", "FROM 0,0 TO 1,0 ITEM 160", "OLD :", "NEW B",
         "FROM 0,0 TO 1,0 ITEM 3", "FROM 0,0 TO 1,0 ITEM 7", "OLD :", "FROM 0,0 TO 1,0 ITEM 50"});
  // Two ranges: step numbering.
  ASSERT_EQ(run("DUPLICATE 1..2 50 BY 0 1"), kOk);
  std::vector<zitemtree*> made;
  for (int n = nextitemnum(doc_.rootsection, 5001, nullptr); n <= kMaxItemNumber;
       n = nextitemnum(doc_.rootsection, n + 1, nullptr)) {
    zitemtree* node = nullptr;
    finditembynum(doc_.rootsection, n, &node);
    if (node != nullptr && node->kind != TREE_LEAF) made.push_back(node);
  }
  ASSERT_EQ(made.size(), 2u);
  float a, b, c, d;
  EXPECT_TRUE(line(100, &a, &b, &c, &d, made[0]));
  EXPECT_TRUE(line(16000, &a, &b, &c, &d, made[0]));
  EXPECT_EQ(count(made[0]), 2);
  EXPECT_TRUE(line(300, &a, &b, &c, &d, made[1]));
  EXPECT_TRUE(line(700, &a, &b, &c, &d, made[1]));
}

// A reversed sub-section that would follow its last number past the top is
// refused whole: no two items of it share the last number.
TEST_F(DesignEdit, ReversedSubSectionWithoutRoomIsNotPlaced) {
  lines({"NEW A", "FROM 0,0 TO 1,0 ITEM 299", "FROM 0,0 TO 1,0 ITEM 300", "OLD :"});
  ASSERT_EQ(count(), 1);
  EXPECT_EQ(run("DUPLICATE 1 REVERSE BY 0 1"), "UILFUL");
  EXPECT_EQ(count(), 1);
}

TEST_F(DesignEdit, ItemrefCopiesAndGroupsGoIntoNewSubSections) {
  lines({"FROM 0,0 TO 10,0", "FROM 20,0 TO 30,0", "FROM 40,0 TO 50,0"});
  // A place that is taken loses nothing.
  EXPECT_EQ(run("GROUP 1..2 ITEMREF (3)"), "UILEXT");
  EXPECT_EQ(count(), 3);
  ASSERT_EQ(run("COPY 1 ITEMREF (5)"), kOk);
  zitemtree* c5 = section("C5");
  ASSERT_NE(c5, nullptr);
  EXPECT_EQ(count(c5), 1);
  ASSERT_EQ(run("GROUP 2..3 ITEMREF (6)"), kOk);
  zitemtree* g6 = section("G6");
  ASSERT_NE(g6, nullptr);
  EXPECT_EQ(g6->header->classcode, 1000);
  EXPECT_EQ(count(g6), 2);
  // Split into its unconnected chains: G1 and G2 of class 1000, the outer
  // group loses its class.
  lines({"FROM 0,9 TO 1,9", "FROM 5,9 TO 6,9", "FROM 9,9 TO 10,9"});
  ASSERT_EQ(run("GROUP 7..9 ITEMREF (12) SC"), kOk);
  zitemtree* g12 = section("G12");
  ASSERT_NE(g12, nullptr);
  EXPECT_EQ(g12->header->classcode, 0);
  for (const char* name : {"G12:G1", "G12:G2", "G12:G3"}) {
    zitemtree* g = section(name);
    ASSERT_NE(g, nullptr) << name;
    EXPECT_EQ(g->header->classcode, 1000) << name;
  }
}

// The desktop groups a selection into the next place of its layer; in a
// design whose items lie in the root that place is a new layer section
// numbered after them, inside the range the group takes its items from.
TEST_F(DesignEdit, AGroupSentToANewLayerSectionKeepsItsItems) {
  lines({"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50"});
  ASSERT_EQ(run("group (:,1..) sname SG class 0 ITEMREF (:U1,1)"), kOk);
  zitemtree* u1 = section("U1");
  ASSERT_NE(u1, nullptr) << "the layer section outlives the range it lies in";
  zitemtree* g1 = section("U1:G1");
  ASSERT_NE(g1, nullptr);
  EXPECT_EQ(count(g1), 3);
  EXPECT_EQ(g1->header->classcode, 0) << "the class goes to the group, not to the layer holding it";
  EXPECT_EQ(u1->header->classcode, 0);
  ASSERT_EQ(run("group (:U1,1) sname G ITEMREF (:U1,2)"), kOk);
  zitemtree* inner = section("U1:G2:G1");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(count(inner), 3);
  EXPECT_EQ(section("U1")->header->classcode, 0);
  EXPECT_EQ(section("U1:G2")->header->classcode, 1000);
}

TEST_F(DesignEdit, ChainsOfOneRunStayOneGroup) {
  lines({"FROM 0,0 TO 10,0", "FROM 10,0 TO 10,10"});
  ASSERT_EQ(run("GROUP 1..2 ITEMREF (5) SC"), kOk);
  zitemtree* g = section("G5");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->header->classcode, 1000);
  EXPECT_EQ(count(g), 2);
  // Lists selected apart arrive wrapped: the chain runs through them all.
  lines({"FROM 0,5 TO 10,5", "FROM 10,5 TO 10,15"});
  ASSERT_EQ(run("GROUP (:,6) (:,7) ITEMREF (8) SC"), kOk);
  g = section("G8");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->header->classcode, 1000);
  EXPECT_EQ(count(g), 2);
  EXPECT_EQ(section("G8:I1"), nullptr);
}

// Two perforations alike under different codes: chains of them meeting in
// line join under the lower code, at a right angle they stay apart.
TEST_F(DesignEdit, ChainsOfLikeRuleTypesJoinWhenTheyRunOn) {
  lines({"DEFINE TYPES. TYPES.NTYPE TYPES.TP1. TYPES.TP2.",
         "DEFINE TYPES.TP1.TCODE TYPES.TP1.GENTP TYPES.TP1.CUT TYPES.TP1.GAP TYPES.TP1.LAND TYPES.TP1.NAME$",
         "DEFINE TYPES.TP2.TCODE TYPES.TP2.GENTP TYPES.TP2.CUT TYPES.TP2.GAP TYPES.TP2.LAND TYPES.TP2.NAME$",
         "SET TYPES.NTYPE = 2", "SET TYPES.TP1.TCODE = 41", "SET TYPES.TP1.GENTP = 3", "SET TYPES.TP1.CUT = 1",
         "SET TYPES.TP1.GAP = 1", "SET TYPES.TP1.LAND = 0", "SET TYPES.TP1.NAME$ = 'PerfA'",
         "SET TYPES.TP2.TCODE = 42", "SET TYPES.TP2.GENTP = 3", "SET TYPES.TP2.CUT = 1", "SET TYPES.TP2.GAP = 1",
         "SET TYPES.TP2.LAND = 0", "SET TYPES.TP2.NAME$ = 'PerfB'", "RECOLOR"});
  lines({"FROM 0,0 TO 10,0 TYPE 42", "FROM 10,0 TO 20,0 TYPE 41"});
  ASSERT_EQ(run("GROUP 1..2 ITEMREF (5) SC"), kOk);
  zitemtree* g = section("G5");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->header->classcode, 1000);
  for (int n : {100, 200}) {
    zitemtree* leaf = nullptr;
    finditembynum(g, n, &leaf);
    ASSERT_NE(leaf, nullptr) << n;
    EXPECT_EQ(ashdr(leaf->item)->typecode, 41) << n;
  }
  lines({"FROM 0,9 TO 10,9 TYPE 42", "FROM 10,9 TO 10,19 TYPE 41"});
  ASSERT_EQ(run("GROUP 6..7 ITEMREF (8) SC"), kOk);
  g = section("G8");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->header->classcode, 0);
  EXPECT_NE(section("G8:G2"), nullptr);
}

// Ends a little apart meet unless a positive SC value asks for exact ends;
// a chain longer than 300 items still numbers inside its section.
TEST_F(DesignEdit, ChainSplitsCloseSmallGapsAndNumberLongChains) {
  lines({"FROM 0,0 TO 10,0", "FROM 10.1,0 TO 20,0"});
  ASSERT_EQ(run("GROUP 1..2 ITEMREF (5) SC"), kOk);
  ASSERT_NE(section("G5"), nullptr);
  EXPECT_EQ(section("G5")->header->classcode, 1000) << "one chain across the small gap";
  EXPECT_EQ(count(section("G5")), 2);
  lines({"FROM 0,5 TO 10,5", "FROM 10.1,5 TO 20,5"});
  ASSERT_EQ(run("GROUP 6..7 ITEMREF (8) SC 1"), kOk);
  ASSERT_NE(section("G8"), nullptr);
  EXPECT_EQ(section("G8")->header->classcode, 0) << "exact ends: two chains";
  EXPECT_NE(section("G8:G2"), nullptr);

  ASSERT_EQ(run("DS G5"), kOk);
  ASSERT_EQ(run("DS G8"), kOk);
  view_.curitem = 10;
  view_.itemstep = 10;
  lines({"FROM 0,20 TO 1,20"});
  for (int i = 2; i <= 400; ++i) ASSERT_EQ(run("TO " + std::to_string(i) + ",20"), kOk) << i;
  ASSERT_EQ(count(), 400);
  ASSERT_EQ(run("GROUP 0.1..40 ITEMREF (50) SC"), kOk);
  zitemtree* g = section("G50");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(count(g), 400);
  int last = 0;
  for (int n = nextitemnum(g, 1, nullptr); n <= kMaxItemNumber; n = nextitemnum(g, n + 1, nullptr)) last = n;
  EXPECT_LE(last, 29900);
  EXPECT_EQ(nextitemnum(g, last + 1, nullptr), kMaxItemNumber + 1);
}

TEST_F(DesignEdit, GroupOfOneSectionKeepsIt) {
  lines({"NEW A", "FROM 0,0 TO 10,0", "OLD :"});
  ASSERT_NE(section("A"), nullptr);
  ASSERT_EQ(run("GROUP 1"), kOk);
  EXPECT_NE(section("A"), nullptr);
  EXPECT_EQ(count(), 1);
  // Plain items go into a new group section, named and classed.
  lines({"FROM 0,0 TO 1,0", "FROM 0,1 TO 1,1"});
  ASSERT_EQ(run("GROUP 2..3 SNAME KK CLASS 5"), kOk);
  zitemtree* kk = section("KK");
  ASSERT_NE(kk, nullptr);
  EXPECT_EQ(kk->header->classcode, 1005);
  EXPECT_EQ(count(kk), 2);
  EXPECT_EQ(count(), 2);
  // A name already taken in the working section gets a suffix.
  lines({"FROM 0,2 TO 1,2"});
  ASSERT_EQ(run("GROUP 4 SNAME KK"), kOk);
  EXPECT_EQ(count(section("KK")), 2);
  ASSERT_NE(section("KK1"), nullptr);
  EXPECT_EQ(count(section("KK1")), 1);
}

TEST_F(DesignEdit, GroupingTheSectionTheViewWorksInFallsBackToTheRoot) {
  lines({"NEW A", "FROM 0,0 TO 10,0", "OLD :", "FROM 0,1 TO 10,1", "OLD A"});
  ASSERT_EQ(view_.workenv.node, section("A"));
  ASSERT_EQ(run("GROUP (:,1..2) SNAME KK"), kOk);
  EXPECT_EQ(view_.workenv.node, doc_.rootsection);
  zitemtree* kk = section("KK");
  ASSERT_NE(kk, nullptr);
  EXPECT_EQ(count(kk), 2);
  EXPECT_NE(section("KK:A"), nullptr);
  EXPECT_EQ(run("FROM 0,5 TO 1,5"), kOk);
}

TEST_F(DesignEdit, MoveLayerLooksTheDesignUpBeforeMovingAnything) {
  lines({"FROM 0,0 TO 1,0", "FROM 0,1 TO 1,1"});
  EXPECT_EQ(run("MOVELAYER 1"), "UIDMIS");
  EXPECT_EQ(run("MOVELAYER 1 ITEMREF (5) OUTPUT \"NOPE.QRD\""), "NEMBED");
  EXPECT_EQ(run("MOVELAYER 1 ITEMREF (5) OUTPUT '" + std::string(132, 'A') + "'"), "UITBUF");
  EXPECT_EQ(count(), 2);
  ASSERT_EQ(run("MOVELAYER 1 ITEMREF (5) TYPE 7"), kOk);
  zitemtree* ml = section("ML5");
  ASSERT_NE(ml, nullptr);
  zitemtree* leaf = nullptr;
  finditembynum(ml, 100, &leaf);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(ashdr(leaf->item)->typecode, 7);
  EXPECT_EQ(count(), 2);
  // A layer made before later items: the layer's items change, not the
  // section's last item.
  lines({"FROM 0,3 TO 1,3 ITEM 9"});
  zitemtree* later = nullptr;
  finditembynum(doc_.rootsection, 900, &later);
  ASSERT_NE(later, nullptr);
  const int16_t before = ashdr(later->item)->typecode;
  ASSERT_NE(before, 8);
  ASSERT_EQ(run("MOVELAYER 2 ITEMREF (6) TYPE 8"), kOk);
  zitemtree* ml6 = section("ML6");
  ASSERT_NE(ml6, nullptr);
  leaf = nullptr;
  finditembynum(ml6, 100, &leaf);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(ashdr(leaf->item)->typecode, 8);
  later = nullptr;
  finditembynum(doc_.rootsection, 900, &later);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(ashdr(later->item)->typecode, before);
}

// The moved entries are numbered afresh in the new layer and its plain
// sub-sections named as a series, whatever they were called before.
TEST_F(DesignEdit, MoveLayerNamesItsSubSectionsAsASeries) {
  lines({"NEW A", "FROM 0,0 TO 10,0", "OLD :", "NEW B", "FROM 0,2 TO 10,2", "OLD :", "FROM 0,1 TO 1,1"});
  ASSERT_EQ(count(), 3);
  ASSERT_EQ(run("MOVELAYER 1..3 ITEMREF (5)"), kOk);
  zitemtree* ml = section("ML5");
  ASSERT_NE(ml, nullptr);
  EXPECT_EQ(count(ml), 3);
  EXPECT_NE(section("ML5:S1"), nullptr);
  EXPECT_NE(section("ML5:S2"), nullptr);
  EXPECT_EQ(section("ML5:A"), nullptr);
  zitemtree* first = nullptr;
  finditembynum(ml, 100, &first);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->header, nullptr);
  EXPECT_EQ(std::string(first->header->name, 2), "S1");
  EXPECT_EQ(count(section("ML5:S1")), 1);
}

// Items moved out of a design placed in this one land where they were drawn.
TEST_F(DesignEdit, MoveLayerTakesItemsOutOfAPlacedDesignThroughItsPlacement) {
  zdoc_tag placed{};
  iinitdoc_impl(&placed);
  std::strcpy(placed.docfilename, "INNER.DES");
  placed.rootsection = newnamedtreenode("");
  zlineitem* l = newlinexy(0, 5, 10, 5);
  l->itemnum = 100;
  l->typecode = 1;
  additemnode(&placed, l, placed.rootsection, nullptr);
  zitem* item = newsectionitem();
  zsectionitem* inc = assection(item);
  inc->itemnum = 200;
  std::memset(inc->name, ' ', sizeof inc->name);
  std::memcpy(inc->name, "INNER", 5);
  inc->include = 1;
  std::strcpy(inc->u.filename, placed.docfilename);
  inc->placement = identitytrans;
  inc->placement.tx = 100;
  inc->placement.ty = 50;
  addincludenode(item, &placed, doc_.rootsection);
  ideleteitem_impl(&item);
  ASSERT_EQ(run("MOVELAYER (INNER,1) ITEMREF (5)"), kOk);
  zitemtree* ml = section("ML5");
  ASSERT_NE(ml, nullptr);
  zitemtree* leaf = nullptr;
  finditembynum(ml, 100, &leaf);
  ASSERT_NE(leaf, nullptr);
  ASSERT_EQ(leaf->item->type, ITEM_LINE);
  EXPECT_NEAR(asline(leaf->item)->geom.startx, 100.0f, 1e-4f);
  EXPECT_NEAR(asline(leaf->item)->geom.starty, 55.0f, 1e-4f);
  EXPECT_EQ(nextitemnum(placed.rootsection, 1, nullptr), kNoItemAbove);
  zitemtree* held = nullptr;
  unlinkitembynum(doc_.rootsection, 200, &held);
  ideletetree_impl(&held);
  freedoc(&placed);
}

// A group of more entries than fit the view's step takes a smaller step
// rather than numbers past the top.
TEST_F(DesignEdit, AGroupOfManyEntriesFitsItsSection) {
  const struct {
    const char* verb;
    int number;
  } cases[] = {{"GROUP 0..100 ITEMREF (299.5)", 29950}, {"MOVELAYER 0..100 ITEMREF (299.6)", 29960}};
  int made = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verb);
    view_.itemstep = 10;
    view_.curitem = 100;
    ASSERT_EQ(run("FROM 0,0 TO 1,0"), kOk);
    for (int i = 2; i <= 400; ++i) ASSERT_EQ(run("TO " + std::to_string(i) + ",0"), kOk) << i;
    ASSERT_EQ(count(), made + 400);
    view_.itemstep = 100;
    ASSERT_EQ(run(c.verb), kOk);
    ++made;
    zitemtree* group = nullptr;
    finditembynum(doc_.rootsection, c.number, &group);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(count(group), 400);
    EXPECT_LE(group->lastnum, kMaxItemNumber);
    EXPECT_EQ(count(), made);
  }
}

TEST_F(DesignEdit, DeletingNumbersMovesTheCurrentItem) {
  lines({"FROM 0,0 TO 1,0", "TO 2,0", "TO 3,0", "TO 4,0", "TO 5,0", "TO 6,0"});
  gout.clear();
  ASSERT_EQ(run("DL 3..5"), kOk);
  EXPECT_EQ(count(), 3);
  EXPECT_EQ(view_.curitem, 300);
  EXPECT_EQ(view_.itemstep, 100);
  EXPECT_NE(gout.find("  Current position: "), std::string::npos) << gout;
  lines({"FROM 0,0 TO 1,0 TYPE 7"});
  struct {
    const char* text;
    const char* said;
  } cases[] = {
      {"DL TYPES 77", "  0 items deleted."},
      {"DL TYPES 7", "  1 item deleted."},
      {"DL TYPES 1", "  3 items deleted."},
  };
  for (const auto& c : cases) {
    gout.clear();
    ASSERT_EQ(run(c.text), kOk) << c.text;
    EXPECT_NE(gout.find(c.said), std::string::npos) << c.text << ": " << gout;
  }
  EXPECT_EQ(run("DL"), "UIKMSL");
  // Numbers and something more: counted, the current item stays.
  lines({"FROM 0,0 TO 1,0 ITEM 20 TYPE 7", "FROM 0,0 TO 1,0 ITEM 21"});
  const uint16_t cur = view_.curitem;
  gout.clear();
  ASSERT_EQ(run("DL 20..21 TYPES 7"), kOk);
  EXPECT_NE(gout.find("  1 item deleted."), std::string::npos) << gout;
  EXPECT_EQ(view_.curitem, cur);
  // A range given by ITEms names its first number as well.
  lines({"FROM 0,0 TO 1,0 ITEM 30", "FROM 0,0 TO 1,0 ITEM 31"});
  ASSERT_EQ(run("DL ITEMS 30..31"), kOk);
  EXPECT_EQ(view_.curitem, 3000);
}

// A sub-section met inside named numbers stops the deletion, whether the
// numbers follow the verb or come with ITEms.
TEST_F(DesignEdit, DeletingNumbersOverASubSectionIsRefused) {
  for (const char* cmd : {"DL 1..3", "DL ITEMS 1..3"}) {
    lines({"FROM 0,0 TO 1,0 ITEM 1", "NEW A", "FROM 0,0 TO 1,0", "OLD :", "FROM 0,0 TO 1,0 ITEM 3"});
    ASSERT_EQ(count(), 3) << cmd;
    EXPECT_EQ(run(cmd), "UISWRT") << cmd;
    EXPECT_EQ(count(), 3) << cmd;
    ASSERT_EQ(run("DS A"), kOk);
    ASSERT_EQ(run("DL ALL"), kOk);
  }
}

// Deleted items and sections come back with UNDO.
TEST_F(DesignEdit, DeletionsAreUndone) {
  lines({"FROM 0,0 TO 1,0", "TO 2,0", "NEW A", "FROM 0,0 TO 1,0", "OLD :"});
  for (const char* deletion : {"DL 1..2", "DS A"}) {
    const int before = count();
    ASSERT_EQ(run("ENDUNDO"), kOk);
    ASSERT_EQ(run("BEGINUNDO"), kOk);
    ASSERT_EQ(run(deletion), kOk) << deletion;
    ASSERT_EQ(run("ENDUNDO"), kOk);
    EXPECT_LT(count(), before) << deletion;
    ASSERT_EQ(run("UNDO"), kOk) << deletion;
    EXPECT_EQ(count(), before) << deletion;
  }
  EXPECT_NE(section("A"), nullptr);
  clearundoredo(&doc_);
}

TEST_F(DesignEdit, DeletingSections) {
  lines({"NEW A", "FROM 0,0 TO 1,0", "OLD :", "NEW B", "OLD :", "NEW C", "FROM 0,0 TO 1,0", "OLD :"});
  ASSERT_EQ(run("DS A"), kOk);
  EXPECT_EQ(section("A"), nullptr);
  EXPECT_NE(section("B"), nullptr);
  // One name deletes that section alone, not those before it.
  ASSERT_EQ(run("DS C"), kOk);
  EXPECT_EQ(section("C"), nullptr);
  EXPECT_NE(section("B"), nullptr);
  EXPECT_NE(run("DS Q"), kOk);
  // EMPTY alone takes the empty ones without asking.
  lines({"NEW D", "OLD :"});
  gout.clear();
  ASSERT_EQ(run("DS EMPTY"), kOk);
  EXPECT_EQ(section("B"), nullptr);
  EXPECT_EQ(section("D"), nullptr);
  EXPECT_EQ(gout.find("Delete this section"), std::string::npos) << gout;
}

std::string gkeys;
int scriptedkey() {
  if (gkeys.empty()) return ' ';
  const int k = static_cast<unsigned char>(gkeys.front());
  gkeys.erase(gkeys.begin());
  return k;
}

// Each section of a span is confirmed by one key: Y or y deletes it; N, a
// blank or the interrupt key spares it; any other key asks again.
TEST_F(DesignEdit, DeletingASpanOfSectionsAsksForEach) {
  lines({"NEW A", "OLD :", "NEW B", "OLD :", "NEW C", "OLD :", "NEW D", "OLD :", "NEW E", "OLD :"});
  const int16_t mode = consoleprompt->inputmode;
  consoleprompt->inputmode = 2;
  const consolekeysource previous = setconsolekeysource(scriptedkey);
  gkeys = std::string("YNqy") + char(3);
  const std::string code = run("DS A..E");
  setconsolekeysource(previous);
  consoleprompt->inputmode = mode;
  ASSERT_EQ(code, kOk);
  EXPECT_TRUE(gkeys.empty());
  EXPECT_NE(gout.find("Section B"), std::string::npos) << gout;
  EXPECT_NE(gout.find(" Delete this section (Y/N) ? "), std::string::npos) << gout;
  EXPECT_NE(gout.find("  Hit \"Y\" or \"N\". "), std::string::npos) << gout;
  EXPECT_EQ(section("A"), nullptr);
  EXPECT_NE(section("B"), nullptr);
  EXPECT_EQ(section("C"), nullptr);
  EXPECT_NE(section("D"), nullptr);
  EXPECT_NE(section("E"), nullptr);
}

TEST_F(DesignEdit, DeletingEmptySectionsStaysInTheNamedSection) {
  lines({"NEW P", "FROM 5,5 TO 6,5", "OLD :", "NEW E", "OLD :", "NEW F", "FROM 0,0 TO 1,0", "OLD :"});
  // P holds no empty sub-section: the sections beside it are not P's.
  ASSERT_EQ(run("DS P EMPTY"), kOk);
  EXPECT_NE(section("E"), nullptr);
  ASSERT_EQ(run("DS EMPTY"), kOk);
  EXPECT_EQ(section("E"), nullptr);
  EXPECT_NE(section("F"), nullptr);
  EXPECT_NE(section("P"), nullptr);
}

TEST_F(DesignEdit, TransformsMoveItemsOrTheEndsInsideAWindow) {
  lines({"FROM 0,0 TO 10,0", "FROM 10,0 TO 10,10"});
  ASSERT_EQ(run("TRANSFORM 1 BY 0 5"), kOk);
  EXPECT_LINE(100, 0, 5, 10, 5);
  ASSERT_EQ(run("TRANSFORM WINDOW 5 -1 15 1 BY 100 0"), kOk);
  EXPECT_LINE(200, 110, 0, 10, 10);
  EXPECT_LINE(100, 0, 5, 10, 5);
  gout.clear();
  ASSERT_EQ(run("TRANSFORM 1 BY 0 0"), kOk);
  EXPECT_NE(gout.find(kNone), std::string::npos) << gout;
  EXPECT_EQ(run("TRANSFORM COORD BY 1 0"), "UIKCON");
  ASSERT_EQ(run("TRANSFORM 1 REVERSE"), kOk);
  EXPECT_LINE(100, 10, 5, 0, 5);
  // With no current position the replacing form places nothing.
  const uint16_t current = view_.curitem;
  view_.curitem = 0;
  EXPECT_EQ(run("TRANSFORM 1 REVERSE"), "UIDPOS");
  EXPECT_LINE(100, 10, 5, 0, 5);
  view_.curitem = current;
  // Regrouped ranges go back where they were, moved.
  ASSERT_EQ(run("TRANSFORM 1..2 GROUP BY 1 0"), kOk);
  EXPECT_LINE(100, 11, 5, 1, 5);
  EXPECT_LINE(200, 111, 0, 11, 10);
  EXPECT_EQ(count(), 2);
}

TEST_F(DesignEdit, TransformAtAPointMovesTheEndsOnIt) {
  lines({"FROM 0,0 TO 10,0", "FROM 10,0 TO 10,10", "FROM 1,1 TO 2,2"});
  ASSERT_EQ(run("TRANSFORM (10,0) BY 0 5"), kOk);
  EXPECT_LINE(100, 0, 0, 10, 5);
  EXPECT_LINE(200, 10, 5, 10, 10);
  EXPECT_LINE(300, 1, 1, 2, 2);
  // Without a pick-up point the point itself lands on the position.
  ASSERT_EQ(run("TRANSFORM (10,5) POSITION 12 6"), kOk);
  EXPECT_LINE(100, 0, 0, 12, 6);
  EXPECT_LINE(200, 12, 6, 10, 10);
  // Item references still select items; their marker is no item.
  ASSERT_EQ(run("TRANSFORM 3 BY 1 0"), kOk);
  EXPECT_LINE(300, 2, 1, 3, 2);
  EXPECT_EQ(run("TRANSFORM (1,1) TYPES 1 BY 1 0"), "UIKCON");
  EXPECT_LINE(300, 2, 1, 3, 2);
}

TEST_F(DesignEdit, TransformInALassoMovesTheEndsInsideIt) {
  lines({"FROM 0,0 TO 10,0", "FROM 10,0 TO 10,10", "FROM 20,0 TO 30,0", "NEW LL", "FROM 5,-5 TO 15,-5",
         "FROM 15,-5 TO 15,5", "FROM 15,5 TO 5,5", "FROM 5,5 TO 5,-5", "OLD :", "NEW HOLLOW", "OLD :"});
  ASSERT_EQ(run("TRANSFORM LASSO LL BY 0 3"), kOk);
  EXPECT_LINE(100, 0, 0, 10, 3);
  EXPECT_LINE(200, 10, 3, 10, 10);
  EXPECT_LINE(300, 20, 0, 30, 0);
  run("TRANSFORM LASSO HOLLOW BY 0 3");
  EXPECT_NE(run("TRANSFORM LASSO NOSUCH BY 0 3"), kOk);
  EXPECT_LINE(100, 0, 0, 10, 3);
}

// A slanted lasso over the right half of a box: ends inside the loop move,
// ends inside only the loop's extent do not.
TEST_F(DesignEdit, TransformInALassoFollowsTheLoopNotItsExtent) {
  lines({"FROM 0,0 TO 20,0", "FROM 20,0 TO 20,10", "FROM 20,10 TO 0,10", "FROM 0,10 TO 0,0", "FROM 10,0 TO 10,10",
         "FROM 18,1 TO 19,2", "NEW LT", "FROM 12,-5 TO 30,-5", "FROM 30,-5 TO 30,25", "FROM 30,25 TO 12,-5",
         "OLD :", "NEW HOLLOW", "OLD :"});
  ASSERT_EQ(run("TRANSFORM LASSO LT BY 0 -2"), kOk);
  EXPECT_LINE(100, 0, 0, 20, -2);
  EXPECT_LINE(200, 20, -2, 20, 10);
  EXPECT_LINE(300, 20, 10, 0, 10);
  EXPECT_LINE(400, 0, 10, 0, 0);
  EXPECT_LINE(500, 10, 0, 10, 10);
  EXPECT_LINE(600, 18, -1, 19, 0);
  // The loop itself stays where it is.
  float sx, sy, ex, ey;
  ASSERT_TRUE(line(100, &sx, &sy, &ex, &ey, section(":LT")));
  EXPECT_NEAR(sy, -5, 1e-3);
  // An empty lasso only warns, a missing one fails; neither moves anything.
  EXPECT_EQ(run("TRANSFORM LASSO HOLLOW BY 0 3"), kOk);
  EXPECT_NE(run("TRANSFORM LASSO NOSUCH BY 0 3"), kOk);
  EXPECT_LINE(100, 0, 0, 20, -2);
  EXPECT_LINE(600, 18, -1, 19, 0);
}

TEST_F(DesignEdit, MovePointTakesEndsWithinTheTolerance) {
  lines({"FROM 0,0 TO 10,0", "FROM -10,0 TO 0,0", "FROM 0.004,0 TO 0,7", "FROM 0.006,0 TO 0,-7"});
  ASSERT_EQ(run("MOVEPOINT FROM 0 0 BY 1 0"), kOk);
  EXPECT_LINE(100, 1, 0, 10, 0);
  EXPECT_LINE(200, -10, 0, 1, 0);
  EXPECT_LINE(300, 1.004f, 0, 0, 7);
  EXPECT_LINE(400, 0.006f, 0, 0, -7);
  EXPECT_EQ(run("MOVEPOINT BY 1 0"), "UIDMIS");
  EXPECT_EQ(run("MOVEPOINT FROM 0 0"), "UIDMIS");
  // The point is read before the move is asked for.
  EXPECT_EQ(run("MOVEPOINT FROM 2000000 0"), "UILSIZ");
}

TEST_F(DesignEdit, TransptMovesNamedEnds) {
  lines({"NEW A", "FROM 0,0 TO 10,0", "FROM 0,5 TO 10,5", "OLD :"});
  ASSERT_EQ(run("TRANSPT \"START(:A,1) END(:A,2)\" BY 5 0"), kOk);
  zitemtree* a = section("A");
  ASSERT_NE(a, nullptr);
  float sx, sy, ex, ey;
  ASSERT_TRUE(line(100, &sx, &sy, &ex, &ey, a));
  EXPECT_NEAR(sx, 5, 1e-3);
  EXPECT_NEAR(ex, 10, 1e-3);
  ASSERT_TRUE(line(200, &sx, &sy, &ex, &ey, a));
  EXPECT_NEAR(sx, 0, 1e-3);
  EXPECT_NEAR(ex, 15, 1e-3);
  EXPECT_EQ(run("TRANSPT \"MIDDLE(:A,1)\" BY 1 0"), "UIDINV");
  EXPECT_EQ(run("TRANSPT \"START(:A,301)\" BY 1 0"), "UILINV");
  EXPECT_EQ(run("TRANSPT \"START(:A,0)\" BY 1 0"), "UILINV");
}

TEST_F(DesignEdit, SplineArcsStartAtTheCurrentPosition) {
  lines({"FROM 0,0 TO 10,0"});
  ASSERT_EQ(run("SPLINEARC 10 10 20 10 30 0"), kOk);
  EXPECT_GT(count(), 1);
  float sx, sy, ex, ey;
  ASSERT_TRUE(line(200, &sx, &sy, &ex, &ey));
  EXPECT_NEAR(sx, 10, 1e-3);
  EXPECT_NEAR(sy, 0, 1e-3);
  EXPECT_EQ(run("SPLINEARC 1 2 3 4"), "UIDMIS");
  EXPECT_EQ(run("SPLINEARC 1 2 3 4 5 6 7 8 9 10"), "UIDSUR");
}

TEST_F(DesignEdit, SideAndGrainTurnLayersButNotPlainItems) {
  lines({"FROM 0,0 TO 10,0", "NEW A", "FROM 0,0 TO 10,0", "FROM 10,0 TO 10,5", "OLD :"});
  ASSERT_EQ(run("SIDE 1 2 NEGATE"), kOk);
  EXPECT_LINE(100, 0, 0, 10, 0);
  zitemtree* a = section("A");
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->extent.xmin, -10);
  EXPECT_FLOAT_EQ(a->extent.xmax, 0);
  EXPECT_TRUE(varexists(&doc_, "SIDE"));
  EXPECT_FLOAT_EQ(var("SIDE"), 1);
  EXPECT_FLOAT_EQ(var("DSIDE"), 2);
  ASSERT_EQ(run("GRAIN 1 ROTATE 90"), kOk);
  a = section("A");
  ASSERT_NE(a, nullptr);
  EXPECT_NEAR(a->extent.ymin, -10, 1e-4);
  EXPECT_NEAR(a->extent.ymax, 0, 1e-4);
  ASSERT_EQ(run("GRAIN 1 ROTATE -90"), kOk);
  a = section("A");
  EXPECT_NEAR(a->extent.xmin, -10, 1e-4);
  EXPECT_NEAR(a->extent.ymax, 5, 1e-4);
  EXPECT_EQ(run("GRAIN"), "UIDMIS");
}

// A measured dimension of 40 along x with its text at the angle given,
// numbered n in the section.
zdimitem* adddim(zdoc_tag* doc, zitemtree* section, int n, float angle) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_DIM1);
  auto* d = static_cast<zdimitem*>(item);
  d->itemnum = static_cast<uint16_t>(n);
  d->typecode = 20;
  d->pts.kind = ITEM_DIM1;
  d->pts.a = {0, 0};
  d->pts.b = {40, 0};
  d->pts.g = {0, -10};
  d->pts.h = {40, -10};
  d->value = 40;
  d->cell.size = 2.0f;
  setdimtextpos(d, zcoord_tag{20, 1});
  applydimformat(doc, 'D', 2, 0, d);
  remeasuredimtext(doc, d);
  textfitcheck(doc, d, 2, zcoord_tag{0, 0}, -1.0f, 0.0f, 0.0f);
  clearmsg();
  d->cell.angle = angle;
  additemnode(doc, d, section, nullptr);
  return d;
}

// A turn or a level transform lays out again, level, the dimensions whose
// text it leaves on the horizontal; others keep the turned angle.
TEST_F(DesignEdit, TurnsLayTheirLevelDimensionsOutAgain) {
  const float pi = 3.14159265f;
  auto angleof = [&](const char* path, int n) {
    zitemtree* s = path != nullptr ? section(path) : doc_.rootsection;
    zitemtree* found = nullptr;
    if (s != nullptr) finditembynum(s, n, &found);
    EXPECT_TRUE(found != nullptr && found->item != nullptr && found->item->type == ITEM_DIM1) << n;
    return found != nullptr && found->item != nullptr ? std::fabs(static_cast<zdimitem*>(found->item)->cell.angle)
                                                      : -1.0f;
  };
  lines({"NEW A", "NEW B", "OLD :"});
  zitemtree* b = section("B");
  adddim(&doc_, section("A"), 1000, pi);
  adddim(&doc_, section("A"), 1100, 0.0f);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->header, nullptr);
  adddim(&doc_, b, 100, pi);
  ASSERT_EQ(run("GRAIN 1 ROTATE 90"), kOk);
  EXPECT_NEAR(angleof("A", 1000), 0.0f, 1e-4);
  EXPECT_NEAR(angleof("B", 100), 0.0f, 1e-4);
  EXPECT_NEAR(angleof("A", 1100), pi / 2, 1e-3);

  // Plain TRAnsform keeps the turned text; HORizontal levels it.
  for (int n : {900, 1000, 1100}) adddim(&doc_, doc_.rootsection, n, pi);
  ASSERT_EQ(run("TRANSFORM 9 ROTATE 90"), kOk);
  EXPECT_GT(angleof(nullptr, 900), 1.0f);
  ASSERT_EQ(run("TRANSFORM 10 ROTATE 90 HORIZONTAL"), kOk);
  EXPECT_NEAR(angleof(nullptr, 1000), 0.0f, 1e-4);
  ASSERT_EQ(run("TRANSFORM 11 GROUP ROTATE 90 HORIZONTAL"), kOk);
  EXPECT_NEAR(angleof(nullptr, 1100), 0.0f, 1e-4);
}

TEST_F(DesignEdit, LengthSizeAndOrigin) {
  lines({"FROM 0,0 TO 10,0", "TO 10,10", "TO 0,10"});
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  astext(text)->itemnum = 900;
  astext(text)->cell.size = 5;
  additemnode(&doc_, text, doc_.rootsection, nullptr);
  gout.clear();
  ASSERT_EQ(run("LENGTH LN"), kOk);
  EXPECT_NE(gout.find("Number of items = 4"), std::string::npos) << gout;
  ASSERT_EQ(run("DL 9"), kOk);
  ASSERT_EQ(run("SIZE VARIABLE XA YA XB YB W H"), kOk);
  ASSERT_EQ(run("LENGTH VARIABLE LL"), kOk);
  const struct {
    const char* name;
    float value;
  } expected[] = {{"XA", 0}, {"YA", 0}, {"XB", 10}, {"YB", 10}, {"W", 10}, {"H", 10}, {"LL", 30}};
  for (const auto& e : expected) EXPECT_FLOAT_EQ(var(e.name), e.value) << e.name;
  zboxnode* area = allocboxnode();
  area->box = zsize_tag{2, 4, 0, 1};
  area->next = view_.overlayareas;
  view_.overlayareas = area;
  ASSERT_EQ(run("ORIGIN BY 1 0"), kOk);
  // An area still to repaint moves with the design.
  EXPECT_FLOAT_EQ(view_.overlayareas->box.xmin, 1);
  EXPECT_FLOAT_EQ(view_.overlayareas->box.xmax, 3);
  // An inch design measures in inches.
  doc_.unitscale = 25.4f;
  gout.clear();
  ASSERT_EQ(run("LENGTH 1"), kOk);
  EXPECT_NE(gout.find("Total length = 0.394"), std::string::npos) << gout;
  doc_.unitscale = 1.0f;
  EXPECT_LINE(100, -1, 0, 9, 0);
  gout.clear();
  ASSERT_EQ(run("SIZE 9"), kOk);
  EXPECT_NE(gout.find("X:     0.00     0.00      0.00"), std::string::npos) << gout;
}

// Path words reshape what LENgth and SIZe measure: a mask cuts the line
// through it, and a rule type filter still takes the pieces it lets through.
TEST_F(DesignEdit, LengthAndSizeMeasureWhatThePathWordsMake) {
  lines({"MASK POSITION 0,0 WIDTH 2 LENGTH 4", "FROM -10,0 TO 10,0", "FROM -1,0.5 TO 1,0.5"});
  const struct {
    const char* command;
    const char* code;
    float length;
  } cases[] = {
      {"LENGTH VARIABLE L", kOk, 22},
      {"LENGTH PIPE M VARIABLE L", kOk, 16},
      // Without the mask in what is searched nothing is cut.
      {"LENGTH LINES PIPE M VARIABLE L", kOk, 22},
      {"LENGTH PIPE NOSUCHWORD VARIABLE L", "UIDINV", -1},
      {"LENGTH PIPE M PROCESS M VARIABLE L", "UIKDUP", -1},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(run("SET L = -1"), kOk);
    EXPECT_EQ(run(c.command), c.code) << c.command;
    EXPECT_FLOAT_EQ(var("L"), c.length) << c.command;
  }
  // The short line lies inside the mask: cut away, the extent is that of
  // the long line's two pieces.
  ASSERT_EQ(run("SIZE VARIABLE A B C D"), kOk);
  EXPECT_GE(var("D"), 0.5f);
  ASSERT_EQ(run("SIZE PIPE M VARIABLE A B C D"), kOk);
  EXPECT_FLOAT_EQ(var("A"), -10.0f);
  EXPECT_FLOAT_EQ(var("C"), 10.0f);
  EXPECT_FLOAT_EQ(var("D"), 0.0f);
}

TEST(SpecialRuleRange, ARuleTypeBlockLetsTheSpecialRulesThrough) {
  const struct {
    const char* types;  // null: no rule type block
    bool widened;
  } cases[] = {{"1", true}, {"1..100", true}, {"50", false}, {"1,45..46", false}, {nullptr, false}};
  for (const auto& c : cases) {
    zseldata filter{};
    iinitseldata_impl(&filter);
    if (c.types != nullptr) filter.blocks = parserangetext(c.types, SELK_TYPES);
    zseldata out{};
    addspecialrulerange(&filter, &out);
    const zselblock* b = findselblock(&out, SELK_TYPES);
    EXPECT_EQ(b != nullptr, c.types != nullptr);
    bool special = false;
    for (const zselblock* r = b; r != nullptr; r = r->nextrange)
      special = special || (r->u.i.rangefrom == 41 && r->u.i.rangeto == 79);
    EXPECT_EQ(special, c.widened) << (c.types != nullptr ? c.types : "none");
    // The filter given stays as it was.
    EXPECT_EQ(findselblock(&filter, SELK_TYPES) != nullptr && findselblock(&filter, SELK_TYPES)->nextrange != nullptr,
              c.types != nullptr && std::strchr(c.types, ',') != nullptr);
    idelseldata_impl(&out);
    idelseldata_impl(&filter);
  }
}

// The extent of a whole section is the same whether the items are walked
// (a window around everything) or taken from the section's own record.
TEST_F(DesignEdit, WholeSectionSizeMatchesTheWalk) {
  lines({"FROM 0,0 TO 10,0", "NEW A", "FROM 3,-4 TO 7,12", "OLD :", "FROM -2,1 TO 1,1"});
  for (const char* transform : {"", " ROTATE 90", " SCALE 2", " ROTATE 180 BY 5 5"}) {
    ASSERT_EQ(run(std::string("SIZE") + transform + " VARIABLE A B C D"), kOk) << transform;
    ASSERT_EQ(run(std::string("SIZE WINDOW -1000 -1000 1000 1000") + transform + " VARIABLE E F G H"), kOk);
    EXPECT_NEAR(var("A"), var("E"), 1e-4) << transform;
    EXPECT_NEAR(var("B"), var("F"), 1e-4) << transform;
    EXPECT_NEAR(var("C"), var("G"), 1e-4) << transform;
    EXPECT_NEAR(var("D"), var("H"), 1e-4) << transform;
  }
  EXPECT_NEAR(var("A"), -5, 1e-4);
  EXPECT_NEAR(var("D"), 9, 1e-4);
}

// Sections nested deeper than the per-depth tables of the verbs are refused
// before anything changes.
TEST_F(DesignEdit, DeepNestingIsRefusedWithoutChanges) {
  zitemtree* s = doc_.rootsection;
  for (int depth = 1; depth <= 52; ++depth) {
    zitemtree* sub = newtreenode();
    addsectionnode(sub, ("N" + std::to_string(depth)).c_str(), 100, s);
    sub->header->parentnode = s;
    s = sub;
  }
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  asline(item)->itemnum = 100;
  asline(item)->typecode = 1;
  asline(item)->geom = {10, -1, 0, 0, 10, 0, 0, 0, 0};
  additemnode(&doc_, item, s, nullptr);
  resetdocworksection(&doc_, &view_);
  const std::string before = run("SIZE ALL VARIABLE A B C D") + std::to_string(doc_.rootsection->extent.xmax);
  for (const char* c : {"DL ALL", "DUPLICATE ALL BY 0 1", "ORIGIN BY 1 0", "TRANSFORM ALL WINDOW -1 -1 11 1 BY 1 0"})
    EXPECT_EQ(run(c), "UWSLEV") << c;
  EXPECT_EQ(run("SIZE ALL VARIABLE A B C D") + std::to_string(doc_.rootsection->extent.xmax), before);
  EXPECT_FLOAT_EQ(var("C"), 10);
}

// DL by rule type over big sections, sub-sections among the lines: every
// line of the type goes, every other stays, in runs and alternations alike.
TEST_F(DesignEdit, DeletingByTypeTakesExactlyTheTypedLines) {
  auto fill = [&](zitemtree* s, int lines, int (*type)(int)) {
    for (int i = 1; i <= lines; ++i) {
      zitem* item = nullptr;
      allocitem(&item, ITEM_LINE);
      asline(item)->itemnum = static_cast<uint16_t>(i * 100);
      asline(item)->typecode = static_cast<int16_t>(type(i));
      asline(item)->geom = {10, -1, 0, static_cast<float>(i), 10, static_cast<float>(i), 0, 0, 0};
      additemnode(&doc_, item, s, nullptr);
    }
  };
  auto sub = [&](zitemtree* parent, const char* name, int number) {
    zitemtree* n = newtreenode();
    addsectionnode(n, name, number, parent);
    n->header->parentnode = parent;
    return n;
  };
  zitemtree* p = sub(doc_.rootsection, "P", 100);
  zitemtree* q = sub(doc_.rootsection, "Q", 200);
  fill(p, 64, [](int i) { return 1 + i % 2; });
  fill(q, 64, [](int i) { return i % 3 == 0 ? 1 : 2; });
  zitemtree* r = sub(q, "R", 3250);
  fill(r, 10, [](int i) { return 1 + i % 2; });
  resetdocworksection(&doc_, &view_);
  ASSERT_EQ(run("DL TYPES 2 ALL"), kOk);
  struct {
    const char* path;
    int left;
  } cases[] = {{"P", 32}, {"Q", 21 + 1}, {"Q:R", 5}};
  for (const auto& c : cases) {
    zitemtree* s = section(c.path);
    ASSERT_NE(s, nullptr) << c.path;
    EXPECT_EQ(count(s), c.left) << c.path;
    for (int n = nextitemnum(s, 1, nullptr); n <= kMaxItemNumber; n = nextitemnum(s, n + 1, nullptr)) {
      zitemtree* node = nullptr;
      finditembynum(s, n, &node);
      ASSERT_NE(node, nullptr);
      if (node->header != nullptr) continue;
      EXPECT_EQ(ashdr(node->item)->typecode, 1) << c.path << " " << n;
    }
  }
}

// Checks the links and number spans of a section's tree and gathers the
// numbers of its plain items in order.
void checksubtree(const zitemtree* n, std::vector<int>* numbers, bool* sound) {
  if (n == nullptr) return;
  if (n->kind == TREE_LEAF || n->header != nullptr) {
    if (n->kind == TREE_LEAF) numbers->push_back(n->firstnum);
    return;
  }
  for (const zitemtree* c : {n->left, n->right}) {
    if (c == nullptr) continue;
    if (c->parent != n || c->firstnum < n->firstnum || c->lastnum > n->lastnum) *sound = false;
    checksubtree(c, numbers, sound);
  }
  if (n->left != nullptr && n->right != nullptr && n->left->lastnum >= n->right->firstnum) *sound = false;
}

// Deleting by rule type over designs of random shape (items added in random
// order, runs of doomed neighbours, a nested sub-section) leaves exactly the
// other lines, in a sound tree, and counts each deletion once.
TEST_F(DesignEdit, DeletingByTypeMatchesAPlainFilterOnRandomDesigns) {
  uint32_t seed = 12345;
  auto rnd = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
  };
  for (int round = 0; round < 12; ++round) {
    TearDown();
    SetUp();
    struct zsec {
      zitemtree* node;
      std::vector<int> kept;
    };
    std::vector<zsec> secs;
    auto sub = [&](zitemtree* parent, const char* name, int number) {
      zitemtree* n = newtreenode();
      addsectionnode(n, name, number, parent);
      n->header->parentnode = parent;
      return n;
    };
    secs.push_back({sub(doc_.rootsection, "P", 100), {}});
    secs.push_back({sub(secs[0].node, "R", 100 * (1 + rnd(3))), {}});
    int doomedcount = 0;
    // Every other round deletes long runs; the others scatter single lines.
    const int runs = round % 2 == 0 ? 6 : 1;
    for (zsec& sec : secs) {
      const int count = 20 + rnd(300);
      std::vector<int> order;
      for (int i = 1; i <= count; ++i) order.push_back(i);
      if (round % 3 != 0)
        for (int i = count - 1; i > 0; --i) std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(rnd(i + 1))]);
      std::vector<int> type(static_cast<size_t>(count + 1), 1);
      for (int i = 1; i <= count;) {
        const int length = 1 + rnd(runs * 2);
        const int t = rnd(3) == 0 ? 1 : 2;
        for (int k = 0; k < length && i <= count; ++k, ++i) type[static_cast<size_t>(i)] = t;
      }
      for (int i : order) {
        zitem* item = nullptr;
        allocitem(&item, ITEM_LINE);
        // Numbers from 400 up leave the sub-section's own number free.
        asline(item)->itemnum = static_cast<uint16_t>(400 + i * 5);
        asline(item)->typecode = static_cast<int16_t>(type[static_cast<size_t>(i)]);
        asline(item)->geom = {10, -1, 0, static_cast<float>(i), 10, static_cast<float>(i), 0, 0, 0};
        additemnode(&doc_, item, sec.node, nullptr);
      }
      for (int i = 1; i <= count; ++i) {
        if (type[static_cast<size_t>(i)] == 1)
          sec.kept.push_back(400 + i * 5);
        else
          ++doomedcount;
      }
    }
    resetdocworksection(&doc_, &view_);
    gout.clear();
    ASSERT_EQ(run("DL TYPES 2 ALL"), kOk) << round;
    const std::string said = "  " + std::to_string(doomedcount) + " items deleted.";
    EXPECT_NE(gout.find(said), std::string::npos) << round << ": " << gout;
    for (const zsec& sec : secs) {
      std::vector<int> numbers;
      bool sound = true;
      checksubtree(sec.node->left, &numbers, &sound);
      checksubtree(sec.node->right, &numbers, &sound);
      EXPECT_TRUE(sound) << round;
      EXPECT_EQ(numbers, sec.kept) << round;
    }
  }
}

// The nesting is found where each level's sub-section lies among plain
// items (below inner nodes of the level's own tree).
TEST_F(DesignEdit, DeepNestingAmongItemsIsRefused) {
  zitemtree* s = doc_.rootsection;
  for (int depth = 1; depth <= 52; ++depth) {
    for (int n = 1; n <= 5; ++n) {
      zitem* item = nullptr;
      allocitem(&item, ITEM_LINE);
      asline(item)->itemnum = static_cast<uint16_t>(n * 100);
      asline(item)->typecode = 1;
      asline(item)->geom = {10, -1, 0, static_cast<float>(n), 10, static_cast<float>(n), 0, 0, 0};
      additemnode(&doc_, item, s, nullptr);
    }
    zitemtree* sub = newtreenode();
    addsectionnode(sub, ("N" + std::to_string(depth)).c_str(), depth % 2 == 0 ? 50 : 700, s);
    sub->header->parentnode = s;
    s = sub;
  }
  resetdocworksection(&doc_, &view_);
  for (const char* c : {"DL ALL", "ORIGIN BY 1 0"}) EXPECT_EQ(run(c), "UWSLEV") << c;
}

TEST(IncludeNames, BaseNamesComeFromTheFileName) {
  clearcmdstate();
  struct {
    const char* file;
    int xdigits, ydigits;
    const char* name;  // 10 characters, or the code
  } cases[] = {
      {"C:\\DES\\LID.QRD", 1, 1, "LIDQRD    "},
      {"/x/12AB.QRD", 0, 0, "S12ABQRD  "},
      {"/x/VERYLONGNAME.QRD", 2, 2, "VERYL     "},
      {"/x/lower.qrd", 0, 0, "UFANAM"},
  };
  for (const auto& c : cases) {
    clearmsg();
    char name[10];
    includesectionname(c.file, c.xdigits, c.ydigits, name);
    const std::string got = msgok() ? std::string(name, 10) : std::string(gwork->messagecode, 6);
    EXPECT_EQ(got, c.name) << c.file;
  }
  clearmsg();
}

TEST(BestFit, IdenticalAndTurnedPointSets) {
  const zcoord_tag a[3] = {{0, 0}, {10, 0}, {0, 5}};
  ztransform_tag t;
  float error = -1;
  bestfittrans(a, a, 3, 1.0f, &t, &error);
  EXPECT_NEAR(t.m11, 1, 1e-6);
  EXPECT_NEAR(t.m12, 0, 1e-6);
  EXPECT_NEAR(t.tx, 0, 1e-5);
  EXPECT_NEAR(error, 0, 1e-5);
  const zcoord_tag b[3] = {{5, 5}, {5, 15}, {0, 5}};  // a turned a quarter and moved
  bestfittrans(a, b, 3, 0.0f, &t, &error);
  EXPECT_NEAR(t.m11, 0, 1e-5);
  EXPECT_NEAR(t.m21, 1, 1e-5);
  EXPECT_FLOAT_EQ(error, 1e20f);
  zcoord_tag p;
  transpoint(10, 0, &t, &p);
  EXPECT_NEAR(p.x, 5, 1e-4);
  EXPECT_NEAR(p.y, 15, 1e-4);
  zcoord_tag many[11] = {};
  clearmsg();
  EXPECT_EQ(igettrans_impl(many, many, 11, 1, &t, &error), 0);
  EXPECT_TRUE(msgis("UIDSUR"));
  clearmsg();
}

TEST_F(DesignEdit, IncludeArraysNameTheirSections) {
  char dir[] = "/tmp/designeditXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/LID.QRD";
  {
    zdoc_tag lid{};
    zview_tag v{};
    iinitdoc_impl(&lid);
    iinitview_impl(&v);
    setcurdoc(&lid);
    setcurview(&v);
    newemptydoc(&lid, "");
    resetdocworksection(&lid, &v);
    char code[7] = "      ";
    iruncommand_impl(&lid, &v, nullptr, "FROM 0,0 TO 10,0", code);
    ASSERT_EQ(savedesignfile(&lid, file.c_str(), 0), 1);
    setcurdoc(&doc_);
    setcurview(&view_);
    freeview(&v);
    freedoc(&lid);
  }
  ASSERT_EQ(run("INCLUDE " + file + " TIMES 3 2 STEP 100 50"), kOk);
  for (const char* name : {"LIDQRD11", "LIDQRD21", "LIDQRD31", "LIDQRD12", "LIDQRD22", "LIDQRD32"})
    EXPECT_NE(section(name), nullptr) << name;
  zitemtree* far = nullptr;
  finditembynum(doc_.rootsection, 600, &far);
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->kind, TREE_INCLUDE);
  EXPECT_NEAR(far->extent.xmin, 200, 1e-3);
  EXPECT_NEAR(far->extent.ymin, 50, 1e-3);
  ASSERT_EQ(run("INCLUDE " + file + " TIMES 12 1 STEP 20"), kOk);
  EXPECT_NE(section("LIDQRD01"), nullptr);
  EXPECT_NE(section("LIDQRD12"), nullptr);
  EXPECT_EQ(run("INCLUDE " + file + " TIMES 2 2 STEP 100"), "UIISTP");
  // Only the last point of the base goes; one left inside is no name.
  EXPECT_EQ(run("INCLUDE " + std::string(dir) + "/A.B.QRD"), "UISNAM");
  const int before = count();
  EXPECT_NE(run("INCLUDE " + std::string(dir) + "/MISSING.QRD"), kOk);
  EXPECT_EQ(count(), before);
  std::remove(file.c_str());
  rmdir(dir);
}

// A placed design is deleted by its name: its include goes from the working
// section (and comes back with UNDO); the design file stays as it was, and
// a section inside the placed design stays read-only.
TEST_F(DesignEdit, DeletingAPlacedDesignByItsName) {
  char dir[] = "/tmp/designeditXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/LID.QRD";
  {
    zdoc_tag lid{};
    zview_tag v{};
    iinitdoc_impl(&lid);
    iinitview_impl(&v);
    setcurdoc(&lid);
    setcurview(&v);
    newemptydoc(&lid, "");
    resetdocworksection(&lid, &v);
    char code[7] = "      ";
    for (const char* l : {"NEW INNER", "FROM 0,0 TO 10,0", "OLD :"}) iruncommand_impl(&lid, &v, nullptr, l, code);
    ASSERT_EQ(savedesignfile(&lid, file.c_str(), 0), 1);
    setcurdoc(&doc_);
    setcurview(&view_);
    freeview(&v);
    freedoc(&lid);
  }
  auto filebytes = [&] {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    std::string bytes;
    if (f == nullptr) return bytes;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
  };
  const std::string saved = filebytes();
  ASSERT_EQ(run("INCLUDE " + file), kOk);
  lines({"NEW KEEP", "OLD :"});
  ASSERT_NE(section("LIDQRD"), nullptr);
  EXPECT_EQ(run("DS INNER SECTION LIDQRD"), "UISWRT");
  EXPECT_NE(section("LIDQRD"), nullptr);
  ASSERT_EQ(run("ENDUNDO"), kOk);
  ASSERT_EQ(run("BEGINUNDO"), kOk);
  ASSERT_EQ(run("DS LIDQRD"), kOk);
  ASSERT_EQ(run("ENDUNDO"), kOk);
  EXPECT_EQ(section("LIDQRD"), nullptr);
  EXPECT_NE(section("KEEP"), nullptr);
  EXPECT_EQ(filebytes(), saved);
  ASSERT_EQ(run("UNDO"), kOk);
  EXPECT_NE(section("LIDQRD"), nullptr);
  zitemtree* back = nullptr;
  finditembynum(doc_.rootsection, 100, &back);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->kind, TREE_INCLUDE);
  clearundoredo(&doc_);
  std::remove(file.c_str());
  rmdir(dir);
}

// Items of a placed design picked by number move the placement; anything
// more selective stays refused, and the design file's items stay as they are.
TEST_F(DesignEdit, TransformingItemsOfAPlacedDesignMovesItsPlacement) {
  char dir[] = "/tmp/designeditXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/LID.QRD";
  {
    zdoc_tag d{};
    zview_tag v{};
    iinitdoc_impl(&d);
    iinitview_impl(&v);
    setcurdoc(&d);
    setcurview(&v);
    newemptydoc(&d, "");
    resetdocworksection(&d, &v);
    char code[7] = "      ";
    iruncommand_impl(&d, &v, nullptr, "FROM 0,0 TO 10,0", code);
    ASSERT_EQ(savedesignfile(&d, file.c_str(), 0), 1);
    setcurdoc(&doc_);
    setcurview(&view_);
    freeview(&v);
    freedoc(&d);
  }
  const int number = view_.curitem;
  ASSERT_EQ(run("INCLUDE " + file), kOk);
  zitemtree* node = nullptr;
  finditembynum(doc_.rootsection, number, &node);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->kind, TREE_INCLUDE);
  EXPECT_EQ(run("TRANSFORM SECTION LIDQRD WINDOW -1 -1 1 1 BY 5 0"), "UISWRT");
  ASSERT_EQ(run("TRANSFORM 1 SECTION LIDQRD BY 5 0"), kOk);
  EXPECT_NEAR(node->extent.xmin, 5, 1e-3);
  EXPECT_NEAR(node->extent.xmax, 15, 1e-3);
  zitemtree* inner = nullptr;
  finditembynum(node->header->placement->document->rootsection, 100, &inner);
  ASSERT_NE(inner, nullptr);
  EXPECT_NEAR(asline(inner->item)->geom.startx, 0, 1e-3);
  clearundoredo(&doc_);
  std::remove(file.c_str());
  rmdir(dir);
}

TEST_F(DesignEdit, ChangingAnIncludePlacesTheOtherDesign) {
  char dir[] = "/tmp/designeditXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string lidfile = std::string(dir) + "/LID.QRD", boxfile = std::string(dir) + "/BOX.QRD";
  for (const auto& [file, line] : {std::pair{lidfile, "FROM 0,0 TO 10,0"}, std::pair{boxfile, "FROM 0,0 TO 30,5"}}) {
    zdoc_tag d{};
    zview_tag v{};
    iinitdoc_impl(&d);
    iinitview_impl(&v);
    setcurdoc(&d);
    setcurview(&v);
    newemptydoc(&d, "");
    resetdocworksection(&d, &v);
    char code[7] = "      ";
    iruncommand_impl(&d, &v, nullptr, line, code);
    ASSERT_EQ(savedesignfile(&d, file.c_str(), 0), 1);
    setcurdoc(&doc_);
    setcurview(&view_);
    freeview(&v);
    freedoc(&d);
  }
  const int number = view_.curitem;
  ASSERT_EQ(run("INCLUDE " + lidfile), kOk);
  zitemtree* node = nullptr;
  finditembynum(doc_.rootsection, number, &node);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->kind, TREE_INCLUDE);
  EXPECT_NEAR(node->extent.xmax, 10, 1e-3);
  char ref[32];
  std::snprintf(ref, sizeof ref, "(:,%d)", number / 100);
  // The reference changes; the items of the design it placed are read-only
  // and the command says so.
  EXPECT_EQ(run(std::string("CHANGE ") + ref + " INCLUDE " + boxfile), "UISWRT");
  ASSERT_NE(node->header->placement, nullptr);
  zdoc_tag* placed = node->header->placement->document;
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed, igetdocdata1_impl(&doc_, "BOX.QRD"));
  EXPECT_NEAR(node->extent.xmax, 30, 1e-3);
  EXPECT_NEAR(node->extent.ymax, 5, 1e-3);
  // A file that is not there leaves the include as it was.
  EXPECT_NE(run(std::string("CHANGE ") + ref + " INCLUDE " + std::string(dir) + "/MISSING.QRD"), kOk);
  EXPECT_EQ(node->header->placement->document, placed);
  std::remove(lidfile.c_str());
  std::remove(boxfile.c_str());
  rmdir(dir);
}

TEST_F(DesignEdit, FileCopiesKeepTheirPicturesAndGiveThemBack) {
  char dir[] = "/tmp/designeditXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/PIC.QRD";
  // The copy drops every store entry no item holds; entries earlier tests
  // left unheld are dropped the same way first, so the count compares like
  // with like.
  adjustimageuse(1);
  adjustimageuse(-1);
  const int before = imagestorecount();
  {
    zdoc_tag pic{};
    zview_tag v{};
    iinitdoc_impl(&pic);
    iinitview_impl(&v);
    setcurdoc(&pic);
    setcurview(&v);
    newemptydoc(&pic, "");
    resetdocworksection(&pic, &v);
    zimageitem* im = newimage(4, 4, 24, 100, 2);
    ASSERT_NE(im, nullptr);
    im->trans = identitytrans;
    for (int k = 0; k < 12; ++k) im->pixels[k] = static_cast<uint8_t>(40 + 10 * k);
    im->itemnum = 100;
    loadimagedata(1, 0, im);
    additemnode(&pic, im, pic.rootsection, nullptr);
    ASSERT_EQ(savedesignfile(&pic, file.c_str(), 0), 1);
    setcurdoc(&doc_);
    setcurview(&view_);
    freeview(&v);
    freedoc(&pic);
  }
  ASSERT_EQ(run("COPY FILE " + file), kOk);
  // Only the copy holds the picture now: the file's document is gone and
  // so is the entry of the design that wrote it.
  EXPECT_EQ(imagestorecount(), before + 1);
  std::remove(file.c_str());
  rmdir(dir);
  auto first = [&]() -> zimageitem* {
    zitemtree* node = nullptr;
    finditembynum(doc_.rootsection, nextitemnum(doc_.rootsection, 1, nullptr), &node);
    return node != nullptr && node->item != nullptr && node->item->type == ITEM_IMAGE ? asimage(node->item)
                                                                                      : nullptr;
  };
  zimageitem* copy = first();
  ASSERT_NE(copy, nullptr);
  decodeimagedata(copy);
  ASSERT_NE(copy->pixels, nullptr);
  ASSERT_NE(copy->shared, nullptr);
  zimage* entry = copy->shared;
  EXPECT_EQ(entry->usecount, 1);
  const std::vector<uint8_t> pixels(copy->pixels, copy->pixels + 4 * copy->rowbytes);
  // A second copy shares it; the first going leaves it whole.
  ASSERT_EQ(run("COPY ALL"), kOk);
  EXPECT_EQ(entry->usecount, 2);
  ASSERT_EQ(run("DL 1"), kOk);
  zimageitem* second = first();
  ASSERT_NE(second, nullptr);
  decodeimagedata(second);
  ASSERT_NE(second->pixels, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(second->pixels, second->pixels + 4 * second->rowbytes), pixels);
  // Deleting everything takes the count back to where a new picture starts,
  // once the undo steps let go of the deleted items they keep.
  ASSERT_EQ(run("DL ALL"), kOk);
  clearundoredo(&doc_);
  EXPECT_EQ(entry->usecount, 0);
}

}  // namespace

namespace {

// A construction line inside a placed design serves INTersect as the kept
// item; a line there that would change is refused.
TEST_F(DesignEdit, IntersectKeepsWhatLiesInAPlacedDesign) {
  char dir[] = "/tmp/designeditXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/GUIDE.QRD";
  {
    zdoc_tag d{};
    zview_tag v{};
    iinitdoc_impl(&d);
    iinitview_impl(&v);
    setcurdoc(&d);
    setcurview(&v);
    newemptydoc(&d, "");
    resetdocworksection(&d, &v);
    char code[7] = "      ";
    for (const char* l : {"CONSTRUCT X 4", "FROM 6,-5 TO 6,5"}) iruncommand_impl(&d, &v, nullptr, l, code);
    ASSERT_EQ(savedesignfile(&d, file.c_str(), 0), 1);
    setcurdoc(&doc_);
    setcurview(&view_);
    freeview(&v);
    freedoc(&d);
  }
  lines({"FROM 0,0 TO 10,0 ITEM 1"});
  ASSERT_EQ(run("INCLUDE " + file), kOk);
  EXPECT_EQ(run("INT (GUIDEQRD,2) 1"), "UISWRT");
  EXPECT_EQ(run("INT (GUIDEQRD,1) 1 KEEP 1"), kOk);
  zitemtree* node = nullptr;
  finditembynum(doc_.rootsection, 100, &node);
  ASSERT_NE(node, nullptr);
  EXPECT_NEAR(asline(node->item)->geom.startx, 4, 1e-3);
  clearundoredo(&doc_);
  std::remove(file.c_str());
  rmdir(dir);
}

}  // namespace
