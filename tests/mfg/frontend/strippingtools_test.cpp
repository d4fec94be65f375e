// The stripping tools of a layout's window: its commands through the view's
// menu entries, the one-ups ordered by clicks, the mounting bar placed on a
// layout that has no strip layer yet, and its rule chopped and dragged, each
// change one undo step.
#include "mfg/frontend/strippingtools.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/toolmgr.h"
#include "app/viewselection.h"
#include "core/geom/primitives.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "mfg/stripping/sequence.h"
#include "platform/base/winmsg.h"
#include "res/commandids.h"
#include "tests/mfg/frontend/frontendfixture.h"

namespace {

class StrippingTools : public MfgFrontendTest {
 protected:
  void SetUp() override {
    MfgFrontendTest::SetUp();
    InstallStrippingTools();
    SetMfgToolMaker(CreateStrippingTool);
  }
  void TearDown() override {
    SetMfgToolMaker(nullptr);
    RemoveStrippingTools();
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
  void box(zdoc_tag* d, zitemtree* s, float x0, float y0, float x1, float y1, int16_t rule) {
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int k = 0; k < 4; ++k) {
      zlineitem* l = newlinexy(c[k][0], c[k][1], c[k + 1][0], c[k + 1][1]);
      l->itemnum = static_cast<uint16_t>(lastitemnum(s) + 10);
      l->typecode = rule;
      additemnode(d, l, s, nullptr);
    }
  }
  // One-up n of ":L1" (numbered 100 n) at (dx, dy): the 100 x 50 box design.
  void oneup(int n, float dx, float dy) {
    zitemtree* l1 = section(z->rootsection, "L1");
    zitemtree* node = newnamedtreenode(("N" + std::to_string(n)).c_str());
    node->kind = TREE_INCLUDE;
    node->firstnum = node->lastnum = static_cast<int16_t>(100 * n);
    const ztransform_tag t{dx, dy, 1, 0, 0, 1};
    makeincludeplacement(node, "BOXUP", &t, z);
    zdoc_tag* d = node->header->placement->document;
    if (d->rootsection == nullptr) {
      d->rootsection = newnamedtreenode("");
      zitemtree* g = newnamedtreenode("GEOM");
      g->firstnum = g->lastnum = 100;
      ijointree_impl(g, d->rootsection);
      box(d, g, 0, 0, 100, 50, 1);
    }
    includeextent(d, node, node->header->placement);
    ijointree_impl(node, l1);
    clearmsg();
  }
  // Three one-ups in a row 20 apart on a sheet 20 wider all round.
  void layout() {
    oneup(1, 0, 0);
    oneup(2, 120, 0);
    oneup(3, 240, 0);
    box(z, section(section(z->rootsection, "SHEET"), "EDGE"), -20, -20, 360, 70, 98);
  }
  bool command(uint32_t id) { return view.oncmdmsg(id, 0, nullptr); }
  template <class Tool>
  Tool* tool() {
    return dynamic_cast<Tool*>(view.GetToolMgr()->GetCurrentTool());
  }
  int steps() const {
    int n = 0;
    for (const zundostep* s = z->undo.undolist; s != nullptr; s = s->next) ++n;
    return n;
  }
  // The one-ups by number, each as the x of its placement.
  std::string order() {
    std::string out;
    foreachsectionentry(section(z->rootsection, "L1"), [&](zitemtree* n) {
      if (n->header == nullptr || n->header->placement == nullptr) return;
      out += std::to_string(n->firstnum) + "@" + std::to_string(static_cast<int>(n->header->placement->transform.tx)) +
             " ";
    });
    if (!out.empty()) out.pop_back();
    return out;
  }
  // The strip rules stored in the layout: the runs of ":STRIP:GEOM"'s user
  // level, none without one.
  int striprules() {
    zitemtree* geom = FindPath(":STRIP:GEOM");
    if (geom == nullptr) return 0;
    int n = 0;
    foreachsectionentry(geom, [&](zitemtree* user) {
      if (user->header != nullptr) foreachsectionentry(user, [&](zitemtree*) { ++n; });
    });
    return n;
  }
  zitemtree* FindPath(const char* path) {
    zitemtree* at = z->rootsection;
    std::string p = path;
    size_t from = 1;
    while (at != nullptr && from < p.size()) {
      const size_t to = p.find(':', from);
      at = findsubsection(at, p.substr(from, to == std::string::npos ? std::string::npos : to - from).c_str());
      clearmsg();
      if (to == std::string::npos) break;
      from = to + 1;
    }
    return at;
  }
};

TEST_F(StrippingTools, CommandsMakeTheirToolsCurrent) {
  layout();
  const struct {
    uint32_t id;
    bool (*is)(CTool*);
  } cases[] = {
      {qb::cmd::kStripOneupOrder, [](CTool* t) { return dynamic_cast<CStripOneupSequenceTool*>(t) != nullptr; }},
      {qb::cmd::kStripOneupAutoOrder, [](CTool* t) { return dynamic_cast<CStripOneupSequenceTool*>(t) != nullptr; }},
      {qb::cmd::kStripMemberOrder, [](CTool* t) { return dynamic_cast<CStripSequenceTool*>(t) != nullptr; }},
      {qb::cmd::kStripDragRule, [](CTool* t) { return dynamic_cast<CStripDragTool*>(t) != nullptr; }},
      {qb::cmd::kStripMountingBar, [](CTool* t) { return dynamic_cast<CStripMountingBarTool*>(t) != nullptr; }},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(command(c.id)) << c.id;
    EXPECT_EQ(view.GetCurrentToolId(), static_cast<int>(c.id));
    EXPECT_TRUE(c.is(view.GetToolMgr()->GetCurrentTool())) << c.id;
  }
  // The layout's manual order command is the member order tool too.
  EXPECT_NE(CreateStrippingTool(kToolManualOrder), nullptr);
  EXPECT_EQ(CreateStrippingTool(qb::cmd::kBlkRebuildFrame), nullptr);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(StrippingTools, TheCornerClickedAndTheKeysChooseTheOrder) {
  const zsize_tag layoutbox{0, 100, 0, 50};
  const struct {
    zcoord_tag at;
    uint32_t flags;
    int corner, pattern;
  } cases[] = {
      {{10, 10}, 0, 1, 1},
      {{90, 10}, qb::kModShift, 2, 2},
      {{10, 40}, qb::kModControl, 3, 3},
      {{90, 40}, qb::kModShift | qb::kModControl, 4, 4},
  };
  for (const auto& c : cases) {
    int corner = 0, pattern = 0;
    CStripOneupSequenceTool::CornerPattern(layoutbox, c.at, c.flags, &corner, &pattern);
    EXPECT_EQ(corner, c.corner) << c.at.x << "," << c.at.y;
    EXPECT_EQ(pattern, c.pattern) << c.at.x << "," << c.at.y;
  }
}

TEST_F(StrippingTools, OneupsOrderedByClicksAreOneUndoStep) {
  layout();
  ASSERT_TRUE(command(qb::cmd::kStripOneupOrder));
  auto* t = tool<CStripOneupSequenceTool>();
  ASSERT_NE(t, nullptr);
  const int before = steps();
  // The third one-up first, then the first: the second closes up behind.
  EXPECT_TRUE(t->Click({290, 25}, 0));
  EXPECT_EQ(order(), "100@240 200@0 300@120");
  EXPECT_TRUE(t->Click({50, 25}, 0));
  EXPECT_EQ(order(), "100@240 200@0 300@120");
  EXPECT_FALSE(t->Click({50, 200}, 0));
  EXPECT_TRUE(t->Click({170, 25}, 0));
  EXPECT_EQ(order(), "100@240 200@0 300@120");
  t->EndSequence();
  EXPECT_EQ(steps(), before + 1);
  // The automatic order from the bottom left runs the row left to right.
  ASSERT_TRUE(command(qb::cmd::kStripOneupAutoOrder));
  auto* a = tool<CStripOneupSequenceTool>();
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->Click({-10, -10}, 0));
  EXPECT_EQ(order(), "100@0 200@120 300@240");
  EXPECT_EQ(steps(), before + 2);
  // From the bottom right it runs right to left.
  EXPECT_TRUE(a->Click({350, -10}, 0));
  EXPECT_EQ(order(), "100@240 200@120 300@0");
  EXPECT_EQ(steps(), before + 3);
}

TEST_F(StrippingTools, AnUndoWhileOneupsAreOrderedEndsTheToolAndTakesTheOrderBack) {
  layout();
  ASSERT_TRUE(command(qb::cmd::kStripOneupOrder));
  auto* t = tool<CStripOneupSequenceTool>();
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->Click({290, 25}, 0));
  EXPECT_EQ(order(), "100@240 200@0 300@120");
  view.Undo(false, true);
  EXPECT_NE(view.GetCurrentToolId(), static_cast<int>(qb::cmd::kStripOneupOrder));
  EXPECT_EQ(order(), "100@0 200@120 300@240");
  EXPECT_EQ(z->undo.stepopen, 0);
}

TEST_F(StrippingTools, OneOneupCannotBeOrdered) {
  oneup(1, 0, 0);
  ASSERT_TRUE(command(qb::cmd::kStripOneupOrder));
  auto* t = tool<CStripOneupSequenceTool>();
  ASSERT_NE(t, nullptr);
  const int before = steps();
  EXPECT_FALSE(t->Click({50, 25}, 0));
  EXPECT_EQ(steps(), before);
}

TEST_F(StrippingTools, TheMountingBarMakesTheStripLayerAndItsRulesAreChoppedAndDragged) {
  layout();
  ASSERT_EQ(FindPath(":STRIP"), nullptr);
  ASSERT_TRUE(command(qb::cmd::kStripMountingBar));
  auto* bar = tool<CStripMountingBarTool>();
  ASSERT_NE(bar, nullptr);
  int before = steps();
  EXPECT_TRUE(bar->Click({110, 25}));
  ASSERT_NE(FindPath(":STRIP"), nullptr);
  const int made = striprules();
  EXPECT_GT(made, 0);
  EXPECT_EQ(steps(), before + 1);
  // A bar outside the sheet is refused, changing nothing.
  before = steps();
  EXPECT_FALSE(bar->Click({110, 500}));
  EXPECT_EQ(steps(), before);

  // Even chop from the bar's rule in the waste left of the one-ups (the bar
  // cuts only the waste that runs out to its ends) toward a free point: the
  // rules wait, a digit sets their number, Enter stores.
  ASSERT_TRUE(command(qb::cmd::kStripEvenChop));
  auto* chop = tool<CStripEvenChopTool>();
  ASSERT_NE(chop, nullptr);
  chop->SetSpacing(5);
  EXPECT_TRUE(chop->Click({-10, 25}));
  ASSERT_NE(chop->LinesAt({-10, 45}), nullptr);
  EXPECT_TRUE(chop->Click({-10, 45}));
  ASSERT_NE(chop->Waiting(), nullptr);
  EXPECT_EQ(chop->Count(), 4);
  EXPECT_TRUE(chop->Key('2'));
  EXPECT_EQ(chop->Count(), 2);
  EXPECT_TRUE(chop->Key(qb::kKeyAdd));
  EXPECT_EQ(chop->Count(), 3);
  before = steps();
  EXPECT_TRUE(chop->Key(qb::kKeyReturn));
  EXPECT_EQ(chop->Waiting(), nullptr);
  EXPECT_EQ(steps(), before + 1);
  const int chopped = striprules();
  EXPECT_GT(chopped, made);

  // The bar's rule dragged down with Ctrl: a copy, the rule stays.
  ASSERT_TRUE(command(qb::cmd::kStripDragRule));
  auto* drag = tool<CStripDragTool>();
  ASSERT_NE(drag, nullptr);
  EXPECT_TRUE(drag->Click({-10, 25}, 0));
  EXPECT_TRUE(drag->Picked());
  ASSERT_NE(drag->LinesAt({-10, 10}), nullptr);
  before = steps();
  EXPECT_TRUE(drag->Click({-10, 10}, qb::kModControl));
  EXPECT_FALSE(drag->Picked());
  EXPECT_EQ(steps(), before + 1);
  EXPECT_GT(striprules(), chopped);
  EXPECT_TRUE(boxes.empty());
}

// The member order of a user layer: picks give the numbers, the automatic
// order chains the lines, and it all is one undo step.
TEST_F(StrippingTools, AUserLayersMembersAreOrderedByPicksAndAutomatically) {
  layout();
  zitemtree* user = section(z->rootsection, "USER1");
  const float from[3] = {0, 20, 10};
  for (int k = 0; k < 3; ++k) {
    zlineitem* l = newlinexy(from[k], 100, from[k] + 10, 100);
    l->itemnum = static_cast<uint16_t>(100 * (k + 1));
    l->typecode = 1;
    additemnode(z, l, user, nullptr);
  }
  initenviron(z, user, &view.GetZView()->workenv);
  const int before = steps();
  // The layout's own manual order command (Tools menu) is this tool too.
  ASSERT_TRUE(command(kToolManualOrder));
  EXPECT_NE(tool<CStripSequenceTool>(), nullptr);
  ASSERT_TRUE(command(qb::cmd::kStripMemberOrder));
  auto* t = tool<CStripSequenceTool>();
  ASSERT_NE(t, nullptr);
  auto members = [&] {
    std::string out;
    zitemtree* u1 = FindPath(":USER1:U1");
    if (u1 == nullptr) return out;
    foreachsectionentry(u1, [&](zitemtree* n) {
      if (n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_LINE) return;
      const zgeomline& g = asline(n->item)->geom;
      out += std::to_string(n->firstnum) + "@" + std::to_string(static_cast<int>(std::fmin(g.startx, g.endx))) + " ";
    });
    if (!out.empty()) out.pop_back();
    return out;
  };
  EXPECT_EQ(members(), "1@0 2@20 3@10");
  // The line at 20 first, then the one at 0.
  EXPECT_TRUE(t->Click({25, 100}, 0));
  EXPECT_TRUE(t->Click({5, 100}, 0));
  EXPECT_EQ(members(), "1@20 2@0 3@10");
  EXPECT_FALSE(t->Click({5, 300}, 0));
  // The automatic order runs along the chain of lines (from where the
  // picks turned it).
  ASSERT_TRUE(command(qb::cmd::kStripAutoOrder));
  EXPECT_EQ(tool<CStripSequenceTool>(), t);
  EXPECT_EQ(members(), "1@20 2@10 3@0");
  // R without a choice reverses the whole group.
  EXPECT_TRUE(t->Key('R'));
  EXPECT_EQ(members(), "1@0 2@10 3@20");
  // Two members chosen with Ctrl become one group G1 in place of the first.
  EXPECT_TRUE(t->Click({5, 100}, qb::kModControl));
  EXPECT_TRUE(t->Click({15, 100}, qb::kModControl));
  EXPECT_TRUE(t->Key('G'));
  EXPECT_EQ(members(), "2@20");
  zitemtree* g1 = FindPath(":USER1:U1:G1");
  ASSERT_NE(g1, nullptr);
  EXPECT_EQ(g1->header->classcode, 1000);
  EXPECT_EQ(g1->firstnum, 1);
  // Into the group and out again; then the group chosen and dissolved.
  EXPECT_TRUE(t->EnterAt({5, 100}));
  EXPECT_EQ(t->Sequence()->group, g1);
  EXPECT_TRUE(t->Key(qb::kKeyBack));
  EXPECT_FALSE(t->Key(qb::kKeyBack));
  EXPECT_TRUE(t->Click({5, 100}, qb::kModControl));
  EXPECT_TRUE(t->Key('U'));
  EXPECT_EQ(members(), "1@0 2@10 3@20");
  t->EndSequence();
  // One step for each start of the tool: the first start, from the Tools
  // menu, set the members into the sequence's section already.
  EXPECT_EQ(steps(), before + 2);
  // The view works in the layer again, and a new start orders the same
  // members (their section is not wrapped in another).
  EXPECT_EQ(view.GetZView()->workenv.node, user);
  ASSERT_TRUE(command(kToolManualOrder));
  EXPECT_EQ(members(), "1@0 2@10 3@20");
  EXPECT_EQ(FindPath(":USER1:U1:U1"), nullptr);
  EXPECT_TRUE(boxes.empty());
}

// A strip rule drawn from the first one-up's side, selected, is repeated onto
// the two congruent one-ups in one step; its copies are then selected.
TEST_F(StrippingTools, AStripRuleIsRepeatedOntoTheCongruentOneupsAndItsCopiesSelected) {
  layout();
  zitemtree* strip = section(z->rootsection, "STRIP");
  zlineitem* rule = newlinexy(100, 25, 110, 25);
  rule->itemnum = 100;
  rule->typecode = 93;
  additemnode(z, rule, strip, nullptr);
  clearmsg();
  auto lines = [&] {
    int n = 0;
    foreachsectionentry(strip, [&](zitemtree* e) { n += e->kind == TREE_LEAF ? 1 : 0; });
    return n;
  };
  CViewSelection* selection = view.GetViewSelection();
  // Nothing selected: nothing repeated, and the status bar says why.
  EXPECT_EQ(RepeatStrippingElements(&view, false), 0);
  ASSERT_NE(selection->SelectAtPoint(105, 25, 1.0f, 0, 0, nullptr, 0, false), 0);
  ASSERT_FALSE(selection->IsEmpty());
  const int before = steps();
  EXPECT_EQ(RepeatStrippingElements(&view, false), 1);
  EXPECT_EQ(steps(), before + 1);
  EXPECT_GT(striprules() + lines(), 1);
  EXPECT_TRUE(boxes.empty());
  // The copies found again and added to the selection.
  int selected = 0;
  for (const zselitemref* r = selection->Record()->refs; r != nullptr; r = r->next) ++selected;
  EXPECT_EQ(RepeatStrippingElements(&view, true), 1);
  int grown = 0;
  for (const zselitemref* r = selection->Record()->refs; r != nullptr; r = r->next) ++grown;
  EXPECT_GT(grown, selected);
  // A one-up's own line is no stripping element: refused in words.
  selection->Clear(false);
  ASSERT_NE(selection->SelectAtPoint(50, 0, 1.0f, 0, 0, nullptr, 0, false), 0);
  EXPECT_EQ(RepeatStrippingElements(&view, false), -1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], std::string(qb::res::string(28795)));
}

TEST_F(StrippingTools, TheMemberOrderOfALayerThatCannotBeOrderedSaysSo) {
  layout();
  ASSERT_TRUE(command(qb::cmd::kStripMemberOrder));
  auto* t = tool<CStripSequenceTool>();
  ASSERT_NE(t, nullptr);
  const int before = steps();
  EXPECT_FALSE(t->Click({50, 25}, 0));
  EXPECT_FALSE(t->AutoOrder());
  EXPECT_EQ(steps(), before);
}

}  // namespace
