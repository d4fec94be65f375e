// The ejection rubber of a layout's window: its commands through the view's
// menu entries and its point tools clicked as the user clicks them, on a
// layout whose one-up is a placed design, as a real layout holds it.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/geom/primitives.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "mfg/frontend/rubbertools.h"
#include "mfg/rubber/rubber.h"
#include "res/commandids.h"
#include "tests/mfg/frontend/frontendfixture.h"

namespace {

class RubberTools : public MfgFrontendTest {
 protected:
  void SetUp() override {
    MfgFrontendTest::SetUp();
    InstallRubberTools();
    SetMfgToolMaker(CreateRubberTool);
    isetRubberCongruent(0);
  }
  void TearDown() override {
    SetMfgToolMaker(nullptr);
    RemoveRubberTools();
    MfgFrontendTest::TearDown();
  }
  zitemtree* section(zitemtree* parent, const char* name) {
    zitemtree* s = findsubsection(parent, name);
    clearmsg();
    if (s != nullptr) return s;
    s = newnamedtreenode(name);
    s->firstnum = s->lastnum = static_cast<int16_t>(lastitemnum(parent) + 100);
    ijointree_impl(s, parent);
    return s;
  }
  static void ring(zdoc_tag* d, zitemtree* s, float x0, float y0, float x1, float y1, int16_t rule) {
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int k = 0; k < 4; ++k) {
      zlineitem* l = newlinexy(c[k][0], c[k][1], c[k + 1][0], c[k + 1][1]);
      l->itemnum = static_cast<uint16_t>(lastitemnum(s) + 10);
      l->typecode = rule;
      l->pointage = 2;
      additemnode(d, l, s, nullptr);
    }
  }
  // A one-up of ":L1": the design "BOXUP" (a 100 x 50 cut with a 40 x 20
  // window cut out of it) placed at the origin, as the layout places its
  // designs; a sheet 20 wider all round.
  void layout() {
    zitemtree* l1 = section(z->rootsection, "L1");
    zitemtree* n = newnamedtreenode("N");
    n->kind = TREE_INCLUDE;
    n->firstnum = n->lastnum = static_cast<int16_t>(lastitemnum(l1) + 10);
    const ztransform_tag t{0, 0, 1, 0, 0, 1};
    makeincludeplacement(n, "BOXUP", &t, z);
    zdoc_tag* d = n->header->placement->document;
    if (d->rootsection == nullptr) {
      d->rootsection = newnamedtreenode("");
      zitemtree* g = newnamedtreenode("GEOM");
      g->firstnum = g->lastnum = 100;
      ijointree_impl(g, d->rootsection);
      ring(d, g, 0, 0, 100, 50, 1);
      ring(d, g, 30, 15, 70, 35, 1);
    }
    ijointree_impl(n, l1);
    ring(z, section(section(z->rootsection, "SHEET"), "EDGE"), -20, -20, 120, 70, 98);
    clearmsg();
  }
  bool command(uint32_t id) { return view.oncmdmsg(id, 0, nullptr); }
  CRubberPointTool* tool() { return dynamic_cast<CRubberPointTool*>(view.GetToolMgr()->GetCurrentTool()); }
  int steps() const {
    int n = 0;
    for (const zundostep* s = z->undo.undolist; s != nullptr; s = s->next) ++n;
    return n;
  }
  // The rubber elements of every type section.
  int elements() {
    int n = 0;
    zitemtree* rubber = findsection(z, z->rootsection, ":RUBBER");
    clearmsg();
    foreachsectionentry(rubber, [&](zitemtree* t) {
      if (t->header == nullptr || std::strncmp(t->header->name, "RT", 2) != 0) return;
      foreachsectionentry(t, [&](zitemtree* e) { n += e->header != nullptr ? 1 : 0; });
    });
    return n;
  }
};

// The die rules of a placed design are found: the automatic pass rubbers
// the window and the waste round the one-up, in one step that undo takes
// back whole.
TEST_F(RubberTools, AutomaticRubberFollowsTheRulesOfAPlacedOneUpInOneStep) {
  layout();
  const int before = steps();
  ASSERT_TRUE(command(qb::cmd::kRubAuto));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  const int made = elements();
  EXPECT_GE(made, 2);
  EXPECT_EQ(steps(), before + 1);
  // The type it was made of is kept with the layout.
  EXPECT_GE(real("RUBT.NTYPES"), 1);
  view.OnUndoStep();
  EXPECT_EQ(elements(), 0);
  // Again: the same rubber in place of the old.
  ASSERT_TRUE(command(qb::cmd::kRubAuto));
  ASSERT_TRUE(command(qb::cmd::kRubAuto));
  EXPECT_EQ(elements(), made);
}

// Commands with nothing to work on say so by name and change nothing.
TEST_F(RubberTools, CommandsWithNothingToWorkOnSaySo) {
  for (uint32_t id : {qb::cmd::kRubAuto, qb::cmd::kRubBoltHoles, qb::cmd::kRubSheetsCleanUp, qb::cmd::kRubOutput}) {
    boxes.clear();
    const int before = steps();
    ASSERT_TRUE(command(id)) << id;
    ASSERT_EQ(boxes.size(), 1u) << id;
    EXPECT_NE(boxes[0].find("不能完成"), std::string::npos) << boxes[0];
    EXPECT_EQ(steps(), before) << id;
  }
  EXPECT_EQ(elements(), 0);
}

// The point commands make their tools current; a click in the window of
// the one-up rubbers that area alone, a piece added by hand there replaces
// it, and the die loop it fills follows the pointer.
TEST_F(RubberTools, AreaAndHandPiecesGoWhereTheyAreClicked) {
  layout();
  ASSERT_TRUE(command(qb::cmd::kRubArea));
  ASSERT_NE(tool(), nullptr);
  EXPECT_EQ(tool()->GetId(), static_cast<int>(qb::cmd::kRubArea));
  const int before = steps();
  EXPECT_TRUE(tool()->Click({50, 25}, 0));
  const int inwindow = elements();
  EXPECT_GE(inwindow, 1);
  EXPECT_EQ(steps(), before + 1);
  zitemtree* rt1 = findsection(z, z->rootsection, ":RUBBER:RT1");
  ASSERT_NE(rt1, nullptr);
  EXPECT_GE(rt1->extent.xmin, 30 - 0.01f);
  EXPECT_LE(rt1->extent.xmax, 70 + 0.01f);

  ASSERT_TRUE(command(qb::cmd::kRubAddInArea));
  ASSERT_NE(tool(), nullptr);
  const zitem* loop = tool()->LinesAt({50, 25}, 0);
  ASSERT_NE(loop, nullptr);
  int sides = 0;
  for (const zitem* it = loop; it != nullptr; it = it->next) ++sides;
  EXPECT_EQ(sides, 4);
  EXPECT_TRUE(tool()->Click({50, 25}, 0));
  // The area's rubber gave way to the one piece.
  EXPECT_EQ(elements(), 1);
  EXPECT_EQ(steps(), before + 2);
  // Outside every die loop nothing is added.
  EXPECT_FALSE(tool()->Click({500, 500}, 0));
  EXPECT_EQ(steps(), before + 2);
}

// Open-outs are cut into the piece at its edge and taken out again.
TEST_F(RubberTools, OpenOutsAreCutAndRemovedAtTheClick) {
  layout();
  ASSERT_TRUE(command(qb::cmd::kRubAddInArea));
  ASSERT_TRUE(tool()->Click({50, 25}, 0));
  zitemtree* rt1 = findsection(z, z->rootsection, ":RUBBER:RT1");
  ASSERT_NE(rt1, nullptr);
  const zsize_tag e = rt1->extent;
  const zcoord_tag edge{(e.xmin + e.xmax) / 2, e.ymin};
  ASSERT_TRUE(command(qb::cmd::kRubAddOpenOut));
  const int before = steps();
  EXPECT_TRUE(tool()->Click(edge, 0));
  EXPECT_EQ(steps(), before + 1);
  ASSERT_TRUE(command(qb::cmd::kRubDeleteOpenOut));
  EXPECT_TRUE(tool()->Click(edge, 0));
  EXPECT_EQ(steps(), before + 2);
  EXPECT_FALSE(tool()->Click(edge, 0));
}

// The property sheet shows the picked element's type and its distance from
// the nearest rule, and a cancelled sheet changes nothing.
TEST_F(RubberTools, ThePropertySheetShowsThePickedElement) {
  layout();
  ASSERT_TRUE(command(qb::cmd::kRubAddInArea));
  ASSERT_TRUE(tool()->Click({50, 25}, 0));
  zitemtree* rt1 = findsection(z, z->rootsection, ":RUBBER:RT1");
  ASSERT_NE(rt1, nullptr);
  const zcoord_tag edge{(rt1->extent.xmin + rt1->extent.xmax) / 2, rt1->extent.ymin};
  ASSERT_TRUE(command(qb::cmd::kRubProperties));
  std::string shown, distance;
  onmodal = [&](qb::desk::Dialog& d) {
    auto* box = dynamic_cast<qb::desk::ComboBox*>(d.getdlgitem(1001));
    if (box != nullptr && box->getcursel() >= 0) shown = box->text();
    distance = static_cast<qb::desk::Dialog&>(d).getdlgitemtext(1005);
    return qb::kAnswerCancel;
  };
  const int before = steps();
  EXPECT_FALSE(tool()->Click(edge, 0));
  EXPECT_EQ(dialogsrun, 1);
  EXPECT_EQ(shown, "自动橡胶条");
  // The piece stands off the window's rules by the type's offset.
  EXPECT_GT(std::atof(distance.c_str()), 0.5) << distance;
  EXPECT_EQ(steps(), before);
  // Nothing under the pointer: no sheet.
  EXPECT_FALSE(tool()->Click({500, 500}, 0));
  EXPECT_EQ(dialogsrun, 1);
}

// The check marks in the view the rules rubber cannot serve, and a clean
// die again leaves no marks.
TEST_F(RubberTools, TheCheckMarksWhatRubberCannotServe) {
  layout();
  zview_tag* zview = view.GetZView();
  ASSERT_TRUE(command(qb::cmd::kRubCheck));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(zview->laserfills, nullptr);
  // A rule of a type rubber never follows, in the placed design.
  zitemtree* n = nullptr;
  foreachsectionentry(findsection(z, z->rootsection, "L1"), [&](zitemtree* e) { n = n != nullptr ? n : e; });
  ASSERT_NE(n, nullptr);
  zdoc_tag* d = n->header->placement->document;
  zitemtree* g = findsection(d, d->rootsection, "GEOM");
  ASSERT_NE(g, nullptr);
  zlineitem* l = newlinexy(10, 5, 20, 5);
  l->itemnum = static_cast<uint16_t>(lastitemnum(g) + 10);
  l->typecode = 5;
  l->pointage = 2;
  additemnode(d, l, g, nullptr);
  clearmsg();
  ASSERT_TRUE(command(qb::cmd::kRubCheck));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_NE(zview->laserfills, nullptr);
  deleteitembynum(g, l->itemnum);
  clearmsg();
  ASSERT_TRUE(command(qb::cmd::kRubCheck));
  EXPECT_EQ(zview->laserfills, nullptr);
}

}  // namespace

namespace {

// A closed outline drawn in the rubber layer and selected in the view is
// added as rubber by the add command (no tool then); selected again over
// the piece, the subtract command cuts it out. Each is one step, and the
// selected lines go with it.
TEST_F(RubberTools, ASelectedOutlineIsAddedAndCutOutAtOnce) {
  layout();
  auto drawn = [&](const char* name, float x0, float y0, float x1, float y1) {
    zitemtree* rubber = section(z->rootsection, "RUBBER");
    zitemtree* scratch = section(rubber, name);
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int k = 0; k < 4; ++k) {
      zlineitem* l = newlinexy(c[k][0], c[k][1], c[k + 1][0], c[k + 1][1]);
      l->itemnum = static_cast<uint16_t>(100 * (k + 1));
      l->typecode = 14;
      additemnode(z, l, scratch, nullptr);
    }
    zenviron e;
    initenviron(z, scratch, &e);
    zselection* record = view.GetViewSelection()->Record();
    idelselitemlst_impl(&record->refs);
    for (int n : {100, 200, 300, 400}) appendselitemref(makeselitemref(&e, n), &record->refs);
    record->mode = 1;
    clearmsg();
    return scratch;
  };
  zitemtree* scratch = drawn("DRAWN1", 35, 20, 65, 30);
  const int before = steps();
  ASSERT_TRUE(command(qb::cmd::kRubAddInArea));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(tool(), nullptr);
  EXPECT_EQ(elements(), 1);
  EXPECT_EQ(steps(), before + 1);
  EXPECT_EQ(lastitemnum(scratch), 0);
  EXPECT_TRUE(view.GetViewSelection()->IsEmpty());
  zitemtree* rt1 = findsection(z, z->rootsection, ":RUBBER:RT1");
  ASSERT_NE(rt1, nullptr);
  EXPECT_NEAR(rt1->extent.xmin, 35, 0.01f);
  EXPECT_NEAR(rt1->extent.xmax, 65, 0.01f);

  // The middle third cut out leaves two pieces.
  drawn("DRAWN2", 45, 10, 55, 40);
  ASSERT_TRUE(command(qb::cmd::kRubSubtract));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(elements(), 2);
  EXPECT_EQ(steps(), before + 2);

  // Nothing selected: subtracting says so and changes nothing.
  ASSERT_TRUE(command(qb::cmd::kRubSubtract));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(steps(), before + 2);
}

}  // namespace

namespace {

// The plastic cover over the whole die, then over the window alone, each
// one step.
TEST_F(RubberTools, TheCoverIsLaidOverTheDieAndOverAnArea) {
  layout();
  const int before = steps();
  ASSERT_TRUE(command(qb::cmd::kRubCover));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  zitemtree* cover = findsection(z, z->rootsection, ":RCOVER:COVER");
  ASSERT_NE(cover, nullptr);
  EXPECT_GT(lastitemnum(cover), 0);
  EXPECT_EQ(steps(), before + 1);
  ASSERT_TRUE(command(qb::cmd::kRubCoverArea));
  ASSERT_NE(tool(), nullptr);
  EXPECT_TRUE(tool()->Click({50, 25}, 0));
  EXPECT_EQ(steps(), before + 2);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Sheet layouts a nesting run left: the clean-up drops the obsolete one in
// one step undo takes back, the output cuts the valid one's pieces (the
// first output of the layout too, whose new section reshapes the root's
// tree), and the sheets are deleted.
TEST_F(RubberTools, SheetLayoutsAreTidiedAndOutput) {
  layout();
  ASSERT_TRUE(command(qb::cmd::kRubAuto));
  // Made as the core makes sections, so that undo finds them where they
  // belong.
  auto made = [&](zitemtree* parent, const char* name) {
    zitemtree* s = newtreenode();
    addsectionnode(s, name, lastitemnum(parent) + 100, parent);
    return s;
  };
  zitemtree* rlayout = made(z->rootsection, "RLAYOUT");
  for (const char* name : {"S1RT1", "S2OT1"}) {
    zitemtree* s = made(rlayout, name);
    ring(z, made(s, "SHEET"), 0, 200, 300, 300, 1);
    ring(z, made(s, "R1N1"), 10, 210, 40, 220, 220);
  }
  clearmsg();
  const int before = steps();
  ASSERT_TRUE(command(qb::cmd::kRubSheetsCleanUp));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_NE(findsection(z, z->rootsection, ":RLAYOUT:S1RT1"), nullptr);
  EXPECT_EQ(findsection(z, z->rootsection, ":RLAYOUT:S2OT1"), nullptr);
  EXPECT_EQ(steps(), before + 1);
  clearmsg();
  view.OnUndoStep();
  EXPECT_NE(findsection(z, z->rootsection, ":RLAYOUT:S2OT1"), nullptr);
  clearmsg();

  ASSERT_TRUE(command(qb::cmd::kRubOutput));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_NE(findsection(z, z->rootsection, ":TEMPOUTPUT:S1RT1"), nullptr);
  clearmsg();

  ASSERT_TRUE(command(qb::cmd::kRubSheetsDelete));
  EXPECT_EQ(findsection(z, z->rootsection, ":RLAYOUT:S1RT1"), nullptr);
  clearmsg();
}

}  // namespace

namespace {

// A split of the automatic rubber picked up, shown at the pointer while it
// moves and let go a little along the strip: the two pieces are cut again
// there, in one step; Esc lets a picked-up split go unmoved.
TEST_F(RubberTools, ASplitIsPickedUpAndMovedAlongTheStrip) {
  layout();
  ASSERT_TRUE(command(qb::cmd::kRubAuto));
  const int pieces = elements();
  ASSERT_TRUE(command(qb::cmd::kRubMoveSplit));
  ASSERT_NE(tool(), nullptr);
  // The splits are the straight cross edges (221) of the pieces.
  std::vector<zgeomline> splits;
  foreachsectionentry(findsection(z, z->rootsection, ":RUBBER:RT1"), [&](zitemtree* e) {
    zitem* items = nullptr;
    gettreeitems(e, &items);
    for (const zitem* it = items; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE && static_cast<const zitemhdr*>(it)->typecode == 221) {
        const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
        if (g.radius <= 0 && g.length > 1) splits.push_back(g);
      }
  });
  clearmsg();
  ASSERT_FALSE(splits.empty());
  zgeomline picked{};
  bool held = false;
  for (const zgeomline& g : splits) {
    const zcoord_tag mid{(g.startx + g.endx) / 2, (g.starty + g.endy) / 2};
    if (tool()->Click(mid, 0)) {
      picked = g;
      held = true;
      break;
    }
  }
  ASSERT_TRUE(held);
  EXPECT_TRUE(tool()->Holding());
  const zcoord_tag mid{(picked.startx + picked.endx) / 2, (picked.starty + picked.endy) / 2};
  // Square to the split, two units on.
  const float dx = (picked.endx - picked.startx) / picked.length, dy = (picked.endy - picked.starty) / picked.length;
  const zcoord_tag to{mid.x - 2 * dy, mid.y + 2 * dx};
  EXPECT_NE(tool()->LinesAt(to, 0), nullptr);
  const int before = steps();
  EXPECT_TRUE(tool()->Click(to, 0));
  EXPECT_FALSE(tool()->Holding());
  EXPECT_EQ(steps(), before + 1);
  EXPECT_EQ(elements(), pieces);
  // Picked up again and let go with Esc: nothing changes.
  ASSERT_TRUE(tool()->Click(to, 0));
  tool()->OnKeyDown(&view, qb::kKeyEscape, 1, 0);
  EXPECT_FALSE(tool()->Holding());
  EXPECT_EQ(steps(), before + 1);
}

}  // namespace
