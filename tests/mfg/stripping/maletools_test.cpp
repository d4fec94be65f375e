// The pin and push-rule tools driven as the front end drives them (set up,
// previews, placing, undo), pin worksheets measured for the pin tables,
// and what the element repeats refuse.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/style/ruletypes.h"
#include "core/ws/wssave.h"
#include "mfg/stripping/maleboard.h"
#include "tests/core/cmds/ruledesignfile.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace {

class MaleTools : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    zitemtree* l1 = make(":L1");
    box(l1, 0, 0, 200, 200);
    box(l1, 20, 20, 180, 180);
    for (const char* s : {":FSTRIP:STRIPOUT:DIE", ":FSTRIP:STRIPIN", ":MSTRIP:STRIPIN", ":MSTRIP:STRIPOUT:GUL"}) make(s);
    real("MSTRP.AUTO.RULE.OFF", 0.5f);
    real("MSTRP.AUTO.RULE.MIN", 20);
    real("MSTRP.AUTO.RULE.POI", 2);
  }
  void TearDown() override {
    if (!dir.empty()) std::filesystem::remove_all(dir);
    StripTest::TearDown();
  }
  std::string worksheet(const std::vector<std::array<float, 5>>& lines) {
    dir = ::testing::TempDir() + "maletools_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    zdoc_tag ws{};
    initdoc(&ws);
    ws.loaded = 1;
    ws.rootsection = newnamedtreenode("");
    initenviron(&ws, ws.rootsection, &ws.workenv);
    int n = 100;
    for (const auto& l : lines) {
      additemnode(&ws, line(n, l[0], l[1], l[2], l[3], static_cast<int16_t>(l[4])), ws.rootsection, nullptr);
      n += 100;
    }
    const std::string file = dir + "/WS" + std::to_string(files++) + ".QRD";
    EXPECT_EQ(savedesignfile(&ws, file.c_str(), 0), 1);
    freedoc(&ws);
    setcurdoc(&doc);
    clearmsg();
    return file;
  }
  // Copies of the line items of the section.
  static zitem* lines(zitemtree* s) {
    zitem* out = nullptr;
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->header == nullptr && n->kind == TREE_LEAF && n->item->type == ITEM_LINE) {
        zitem* c = icopyitem_impl(n->item);
        c->next = nullptr;
        appenditem(&out, c);
      }
    });
    return out;
  }
  std::string dir;
  int files = 0;
};

TEST_F(MaleTools, PushRuleLengthLawAndPreviews) {
  CIPushRule tool;
  EXPECT_EQ(tool.setRule(&doc, 1, 0, 10, nullptr), 1);
  // Setting up gives the document its rule type record; the previews
  // change nothing after that.
  EXPECT_NE(gettypesrecord(&doc), nullptr);
  const std::string before = state();
  zcoord_tag first{50, 100};
  ASSERT_EQ(tool.firstClick(&first, 1), 1);
  zitem* items = nullptr;
  float length = 0;
  // The pointer still on the first click: nothing to show yet.
  zcoord_tag same{50.003f, 100};
  EXPECT_EQ(tool.getDragLines(&same, 1, 0, 0, &length, &items), 1);
  EXPECT_EQ(items, nullptr);
  // 43 long with a step of 10 from a minimum of 20 becomes 40.
  zcoord_tag p{93, 100};
  EXPECT_EQ(tool.getDragLines(&p, 1, 0, 0, &length, &items), 1);
  EXPECT_FLOAT_EQ(length, 40);
  ASSERT_NE(items, nullptr);
  // The preview: the rule, its start still at the first click, within its
  // clearance outline reaching the half width beyond each end.
  zitem* pushrule = extractitemsbyrule(186, &items);
  ASSERT_NE(pushrule, nullptr);
  zsize_tag e{};
  itemlistextent(pushrule, &e);
  EXPECT_NEAR(e.xmax - e.xmin, 40, 1e-3);
  EXPECT_NEAR(e.xmin, 50, 1e-3);
  idelitemlist_impl(&pushrule);
  const float h = 0.5f * 2 * 0.3556f + 0.5f;
  itemlistextent(items, &e);
  EXPECT_NEAR(e.xmin, 50 - h, 1e-3);
  EXPECT_NEAR(e.xmax, 90 + h, 1e-3);
  EXPECT_NEAR(e.ymax - e.ymin, 2 * h, 1e-3);
  idelitemlist_impl(&items);
  // Clicks 3 apart are too short: shown at a quarter of the minimum.
  zcoord_tag near{53, 100};
  EXPECT_EQ(tool.getDragLines(&near, 1, 0, 0, &length, &items), 3);
  EXPECT_FLOAT_EQ(length, 5);
  idelitemlist_impl(&items);
  EXPECT_EQ(state(), before);

  // Placing makes RULE100 in one undo step.
  EXPECT_EQ(tool.addRule(&view, nullptr, &p, 1, 0, 0, 0), 1);
  ASSERT_EQ(names(sec(":MSTRIP:STRIPIN")), (std::vector<std::string>{"RULE100"}));
  EXPECT_EQ(steps(), 1);
  undosteps(&doc, false);
  EXPECT_EQ(entries(sec(":MSTRIP:STRIPIN")), 0);
  // After placing the tool waits for a new first click.
  EXPECT_EQ(tool.getDragLines(&p, 1, 0, 0, &length, &items), 0);
  // A first click outside every waste region is refused.
  zcoord_tag out{-50, -50};
  EXPECT_EQ(tool.firstClick(&out, 1), 0);
}

TEST_F(MaleTools, PushRuleThatLeavesTheRegionIsNotPlaced) {
  CIPushRule tool;
  tool.setRule(&doc, 1, 0, 0, nullptr);
  zcoord_tag a{30, 100}, b{170.5f, 100};
  ASSERT_EQ(tool.firstClick(&a, 1), 1);
  zcoord_tag far{260, 100};
  EXPECT_EQ(tool.addRule(&view, nullptr, &far, 1, 0, 0, 0), 3);
  EXPECT_EQ(entries(sec(":MSTRIP:STRIPIN")), 0);
  EXPECT_EQ(steps(), 0);
  EXPECT_EQ(tool.addRule(&view, nullptr, &b, 1, 0, 0, 0), 1);
  EXPECT_EQ(entries(sec(":MSTRIP:STRIPIN")), 1);
}

TEST_F(MaleTools, PinWorksheetMeasures) {
  float overall = -1, pin = -1, offset = -1;
  // Pin lines alone cannot be measured.
  std::string onlypin = worksheet({{{0, 0, 6, 0, 187}}, {{6, 0, 6, 2, 187}}});
  EXPECT_EQ(readWsPinParams(onlypin.data(), &overall, &pin, &offset), 0);
  EXPECT_EQ(overall, 0);
  EXPECT_EQ(pin, 0);
  EXPECT_EQ(offset, 0);
  // With an outline: the centre's height above its bottom.
  std::string outlined = worksheet({{{0, 4, 6, 4, 187}}, {{0, 6, 6, 6, 187}}, {{-2, 0, 8, 0, 190}},
                                    {{8, 0, 8, 10, 190}}, {{-4, 3, 10, 3, 189}}});
  EXPECT_EQ(readWsPinParams(outlined.data(), &overall, &pin, &offset), 1);
  EXPECT_FLOAT_EQ(pin, 6);
  EXPECT_FLOAT_EQ(offset, 5);
  EXPECT_FLOAT_EQ(overall, 14);
  // With marks: the distance to them; no rule-189 lines give the pin width.
  std::string marked = worksheet({{{0, 4, 6, 4, 187}}, {{0, 6, 6, 6, 187}}, {{-5, 1, 15, 1, 203}}});
  EXPECT_EQ(readWsPinParams(marked.data(), &overall, &pin, &offset), 1);
  EXPECT_FLOAT_EQ(offset, 4);
  EXPECT_FLOAT_EQ(overall, 6);
  char missing[] = "/nonexistent/PIN.QRD";
  EXPECT_EQ(readWsPinParams(missing, &overall, &pin, &offset), 0);
}

TEST_F(MaleTools, MovedPinSectionsNeedAnOutline) {
  zitemtree* in = sec(":MSTRIP:STRIPIN");
  box(addsection(in, "PIN100", 100, 700), 10, 10, 12, 12, 187);
  CIBlockPin tool;
  char text[] = ":MSTRIP:STRIPIN:PIN100";
  EXPECT_EQ(tool.setMovePin(&doc, text, 0), 5);
  char none[] = ":MSTRIP:STRIPIN:PIN999";
  EXPECT_EQ(tool.setMovePin(&doc, none, 0), 0);
  // A square outline drawn turned comes back along the axes about the origin.
  zitemtree* turned = addsection(in, "PIN101", 101, 700);
  const float c = std::cos(0.5235988f) * 2, s = std::sin(0.5235988f) * 2;
  additemnode(&doc, line(1, 0, 0, c, s, 190), turned, nullptr);
  additemnode(&doc, line(2, c, s, c - s, s + c, 190), turned, nullptr);
  additemnode(&doc, line(3, c - s, s + c, -s, c, 190), turned, nullptr);
  additemnode(&doc, line(4, -s, c, 0, 0, 190), turned, nullptr);
  // Named by an item reference to the section in its parent as well.
  char handle[] = "(:MSTRIP:STRIPIN,1.00)";
  EXPECT_EQ(tool.setMovePin(&doc, handle, 0), 5);
  char handle2[] = "(:MSTRIP:STRIPIN,1.01)";
  EXPECT_EQ(tool.setMovePin(&doc, handle2, 1), 1);
  char text2[] = ":MSTRIP:STRIPIN:PIN101";
  EXPECT_EQ(tool.setMovePin(&doc, text2, 1), 1);
  zitem* lines = nullptr;
  // In a block the preview stands at the point.
  zitemtree* blk = makeelementsection(&doc, "BLK", 1000, nullptr, in);
  box(addsection(blk, "BLK", 100, 950), 100, 100, 160, 160, 184);
  zcoord_tag at{130, 130};
  EXPECT_EQ(tool.getDragLines(&at, 0.5f, &lines), 4);
  zsize_tag e{};
  itemlistextent(lines, &e);
  EXPECT_NEAR(e.xmin, 129, 1e-3);
  EXPECT_NEAR(e.xmax, 131, 1e-3);
  EXPECT_NEAR(e.ymax, 131, 1e-3);
  idelitemlist_impl(&lines);
  // Placing with keepOriginal leaves the source and adds a pin to the block.
  EXPECT_EQ(tool.addPin(&view, &at, 0.5f, 0), 4);
  EXPECT_NE(sec(":MSTRIP:STRIPIN:PIN101"), nullptr);
  EXPECT_STREQ(tool.placedPath(), ":MSTRIP:STRIPIN:BLK102:PIN101");
}

TEST_F(MaleTools, RepeatsRefuseWhatIsNoStrippingElement) {
  zitemtree* strip = make(":STRIP:GEOM");
  additemnode(&doc, line(100, 0, 0, 10, 0, 93), strip, nullptr);
  const std::string before = state();
  zenviron se{}, le{};
  initenviron(&doc, strip, &se);
  initenviron(&doc, sec(":L1"), &le);
  zselitemref* selection = makeselitemrefrange(&se, 100, 100);
  appendselitemref(makeselitemrefrange(&le, 1, 1), &selection);
  EXPECT_EQ(RepeatElements(&doc, &view, selection, 10), -1);
  EXPECT_EQ(SelectRepeatElements(&doc, &view, selection, 10), -1);
  EXPECT_EQ(state(), before);
  EXPECT_NE(selection->next, nullptr);
  EXPECT_EQ(selection->next->next, nullptr);
  idelselitemlst_impl(&selection);
}

}  // namespace

namespace {

zitem* squareoutline(float w, float h) {
  zitem* out = nullptr;
  const zcoord_tag c[4] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
  for (int i = 0; i < 4; ++i) {
    zlineitem* l = newlineitem(&c[i], &c[(i + 1) % 4]);
    l->typecode = 190;
    appenditem(&out, l);
  }
  return out;
}

// The corners of the pin outline placed by the transform.
std::vector<zcoord_tag> placedcorners(float w, float h, const ztransform_tag& t) {
  std::vector<zcoord_tag> out;
  for (const zcoord_tag c : {zcoord_tag{-w / 2, -h / 2}, zcoord_tag{w / 2, -h / 2}, zcoord_tag{w / 2, h / 2},
                             zcoord_tag{-w / 2, h / 2}}) {
    zcoord_tag p{};
    transpoint(c.x, c.y, &t, &p);
    out.push_back(p);
  }
  return out;
}

}  // namespace

// The inner waste region of the fixture is the square 20..180.
TEST_F(MaleTools, ShapedPinPushedClearOfTheRegionEdges) {
  zpinparams pin{};
  clearpinparams(&pin);
  pin.outline = squareoutline(10, 4);
  pin.mode = 0;
  struct Case {
    zcoord_tag at;
  };
  for (const Case& c : {Case{{21, 100}}, Case{{100, 21.5f}}, Case{{21, 21}}, Case{{178, 179}}}) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
    zitemtree* section = nullptr;
    ztransform_tag t{};
    const int r = fitpin(&doc, &pin, c.at, 0.5f, false, &section, &t, nullptr);
    EXPECT_TRUE(r == 1 || r == 4) << r;
    // Every corner of the pin inside the region, within the touch allowed.
    for (const zcoord_tag& p : placedcorners(10, 4, t)) {
      EXPECT_GE(p.x, 20 - 0.01);
      EXPECT_LE(p.x, 180 + 0.01);
      EXPECT_GE(p.y, 20 - 0.01);
      EXPECT_LE(p.y, 180 + 0.01);
    }
    // Not sent far from where it was asked for.
    EXPECT_LT(std::hypot(t.tx - c.at.x, t.ty - c.at.y), 10);
  }
  // Beside the long left edge the pin turns along it.
  zitemtree* section = nullptr;
  ztransform_tag t{};
  fitpin(&doc, &pin, {21, 100}, 0.5f, false, &section, &t, nullptr);
  EXPECT_NEAR(std::fabs(t.m21), 1, 1e-3);
  EXPECT_NEAR(t.tx, 22.35, 0.05);  // clear by a twentieth of its size
  EXPECT_NEAR(t.ty, 100, 0.05);
  freepinparams(&pin);

  // A pin wider than the region cannot be pushed clear: 3, after a bounded
  // number of moves.
  pin.outline = squareoutline(400, 400);
  pin.mode = 0;
  EXPECT_EQ(fitpin(&doc, &pin, {100, 100}, 0.5f, false, &section, &t, nullptr), 3);
  freepinparams(&pin);
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

TEST_F(MaleTools, RulePinBracketCrossesTheEdgeNearestTheClick) {
  zpinparams pin{};
  clearpinparams(&pin);
  pin.mode = 2;
  pin.rulepinarm = 2;
  pin.rulepinshape = 3;
  pin.rulepincheck = 0;
  zitemtree* section = nullptr;
  ztransform_tag t{};
  zitem* items = nullptr;
  ASSERT_EQ(fitpin(&doc, &pin, {22, 100}, 0.5f, false, &section, &t, &items), 1);
  // At the edge, y of the pin pointing into the waste.
  EXPECT_NEAR(t.tx, 20, 1e-3);
  EXPECT_NEAR(t.ty, 100, 1e-3);
  zitem* marks = extractitemsbyrule(203, &items);
  ASSERT_NE(marks, nullptr);
  EXPECT_EQ(marks->next, nullptr);
  // The mark joins the two crossings of the edge: 100 - 4 to 100 + 4.
  EXPECT_NEAR(itemlength(marks), 8, 1e-3);
  zsize_tag e{};
  itemlistextent(items, &e);
  EXPECT_NEAR(e.xmax, 22, 1e-3);  // the top at the arm length inside
  int lines = 0;
  for (zitem* it = items; it != nullptr; it = it->next, ++lines) EXPECT_EQ(asline(it)->typecode, 180);
  EXPECT_EQ(lines, 3);
  idelitemlist_impl(&marks);
  idelitemlist_impl(&items);

  // Round (kind 1) and pointed (kind 2) brackets cross the edge as well.
  for (int shape : {1, 2}) {
    pin.rulepinshape = shape;
    EXPECT_EQ(fitpin(&doc, &pin, {100, 22}, 0.5f, false, &section, &t, &items), 1) << shape;
    EXPECT_NE(items, nullptr);
    idelitemlist_impl(&items);
  }
  // With the check, a probe point outside the waste refuses the pin.
  pin.rulepinshape = 3;
  pin.rulepincheck = 1;
  pin.rulepinoffset = -5;
  EXPECT_EQ(fitpin(&doc, &pin, {22, 100}, 0.5f, false, &section, &t, &items), 3);
  EXPECT_EQ(items, nullptr);
  pin.rulepinoffset = 5;
  pin.size = 2;
  EXPECT_EQ(fitpin(&doc, &pin, {22, 100}, 0.5f, false, &section, &t, &items), 1);
  idelitemlist_impl(&items);
  // The preview of a rule pin without the check is the bracket alone.
  freepinparams(&pin);
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

// A rule pin places what its preview shows: without the check the bracket
// alone, with it the pin and its clearance too.
TEST_F(MaleTools, RulePinPlacesWhatItsPreviewShows) {
  text("MSTRP.PSTRP.PPIN$", "");
  real("MSTRP.AUTO.PINS.PNUM", 1);
  real("MSTRP.AUTO.PINS.PIN1.SIZE", 1);
  real("MSTRP.AUTO.PINS.PIN1.CLRN", 1.5f);
  real("MSTRP.AUTO.PINS.PIN1.MALE", 1.2f);
  real("MSTRP.AUTO.PINS.PIN1.FMALE", 1.3f);
  real("MSTRP.PSTRP.RND", 3);
  real("MSTRP.PSTRP.CUTL", 2);
  real("MSTRP.PSTRP.POFF", 5);
  auto rules = [](const zitem* items) {
    std::vector<int> out;
    for (const zitem* it = items; it != nullptr; it = it->next) out.push_back(static_cast<const zitemhdr*>(it)->typecode);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  };
  for (int check : {0, 1}) {
    SCOPED_TRACE(check);
    real("MSTRP.PSTRP.APINS", static_cast<float>(check));
    CIBlockPin tool;
    ASSERT_EQ(tool.setPin(&doc, 2, nullptr), 1);
    zcoord_tag at{22, 100};
    zitem* preview = nullptr;
    ASSERT_EQ(tool.getDragLines(&at, 0.5f, &preview), 1);
    const std::vector<int> shown = rules(preview);
    idelitemlist_impl(&preview);
    EXPECT_EQ(std::find(shown.begin(), shown.end(), 190) != shown.end(), check == 1);
    EXPECT_EQ(std::find(shown.begin(), shown.end(), 188) != shown.end(), check == 1);
    EXPECT_NE(std::find(shown.begin(), shown.end(), 180), shown.end());
    ASSERT_EQ(tool.addPin(&view, &at, 0.5f, 0), 1);
    ASSERT_NE(tool.placedPath()[0], '\0');
    zitemtree* placed = sec(tool.placedPath());
    ASSERT_NE(placed, nullptr);
    std::vector<int> kept;
    foreachsectionentry(placed, [&](zitemtree* n) {
      if (n->header == nullptr && n->kind == TREE_LEAF)
        kept.push_back(static_cast<const zitemhdr*>(n->item)->typecode);
    });
    // The bracket always; the pin's circle and its clearance only with the
    // check.
    for (int rule : {180, 188, 190}) {
      const bool want = std::find(shown.begin(), shown.end(), rule) != shown.end();
      EXPECT_EQ(std::find(kept.begin(), kept.end(), rule) != kept.end(), want) << rule;
    }
    undosteps(&doc, false);
  }
}

// A pin that cannot be pushed clear of the region's edge is still shown
// where it would stand.
TEST_F(MaleTools, PinCrossingTheEdgeIsPreviewed) {
  text("MSTRP.AUTO.PINS.PPNAM$", "");
  real("MSTRP.AUTO.PINS.PNUM", 1);
  real("MSTRP.AUTO.PINS.PIN1.SIZE", 300);
  real("MSTRP.AUTO.PINS.PIN1.CLRN", 400);
  CIBlockPin tool;
  ASSERT_EQ(tool.setPin(&doc, 0, nullptr), 1);
  zcoord_tag at{100, 100};
  zitem* preview = nullptr;
  EXPECT_EQ(tool.getDragLines(&at, 0.5f, &preview), 3);
  zsize_tag e{};
  itemlistextent(preview, &e);
  EXPECT_NEAR((e.xmin + e.xmax) / 2, 100, 1e-2);
  EXPECT_GT(e.xmax - e.xmin, 300);
  idelitemlist_impl(&preview);
  // Nothing is placed there.
  const std::string before = state();
  EXPECT_EQ(tool.addPin(&view, &at, 0.5f, 0), 3);
  EXPECT_EQ(state(), before);
}

TEST_F(MaleTools, PushRuleTurnedIntoTheRegionAndJoinedToAnExistingRule) {
  CIPushRule tool;
  ASSERT_EQ(tool.setRule(&doc, 1, 0, 0, nullptr), 1);
  // The second click lies beyond the edge and snaps back onto the band the
  // rule's axis may use; the rule, that near the edge, is pushed against
  // it and turned to run along it, its clearance just touching the edge.
  zcoord_tag a{30, 178}, b{170, 181};
  ASSERT_EQ(tool.firstClick(&a, 1), 1);
  zitem* items = nullptr;
  float length = 0;
  ASSERT_EQ(tool.getDragLines(&b, 1, 0, 0, &length, &items), 1);
  zitem* rules = extractitemsbyrule(186, &items);
  ASSERT_NE(rules, nullptr);
  zcoord_tag s{}, e{};
  itemstartpt(rules, &s);
  itemendpt(rules, &e);
  const float h = 0.5f * 2 * 0.3556f + 0.5f;
  EXPECT_NEAR(s.y, 180 - h, 0.01);
  EXPECT_NEAR(e.y, 180 - h, 0.01);
  EXPECT_NEAR(std::hypot(e.x - s.x, e.y - s.y), std::hypot(140, 180 - h - 178), 0.05);
  idelitemlist_impl(&rules);
  idelitemlist_impl(&items);
  // Too far out for any turn of the sweep.
  zcoord_tag out{170, 200};
  EXPECT_EQ(tool.getDragLines(&out, 1, 0, 0, &length, &items), 3);
  idelitemlist_impl(&items);

  // A rule begun at the end of an existing one joins its section.
  zcoord_tag p{50, 100}, q{90, 100};
  ASSERT_EQ(tool.firstClick(&p, 1), 1);
  ASSERT_EQ(tool.addRule(&view, nullptr, &q, 1, 0, 0, 0), 1);
  ASSERT_EQ(names(sec(":MSTRIP:STRIPIN")), (std::vector<std::string>{"RULE100"}));
  const std::string before = state();
  zcoord_tag nearend{90.8f, 100}, up{90, 140};
  ASSERT_EQ(tool.firstClick(&nearend, 1), 1);
  EXPECT_EQ(tool.addRule(&view, nullptr, &up, 1, 0, 0, 0), 1);
  EXPECT_EQ(names(sec(":MSTRIP:STRIPIN")), (std::vector<std::string>{"RULE100"}));
  zitem* held = lines(sec(":MSTRIP:STRIPIN:RULE100"));
  clearmsg();
  zitem* pushrules = extractitemsbyrule(186, &held);
  int count = 0;
  bool upright = false;
  for (zitem* it = pushrules; it != nullptr; it = it->next, ++count) {
    zsize_tag x{};
    zitem* one = icopyitem_impl(it);
    one->next = nullptr;
    itemlistextent(one, &x);
    if (std::fabs(x.xmin - 90) < 1e-3 && std::fabs(x.xmax - 90) < 1e-3 && x.ymax - x.ymin > 39.9f) upright = true;
    idelitemlist_impl(&one);
  }
  EXPECT_GE(count, 2);
  EXPECT_TRUE(upright);
  idelitemlist_impl(&pushrules);
  idelitemlist_impl(&held);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
  // Half a unit of click size does not reach the end 0.8 away: a new rule.
  zcoord_tag nearend2{90.8f, 100};
  ASSERT_EQ(tool.firstClick(&nearend2, 0.5f), 1);
  zcoord_tag up2{90.8f, 140};
  EXPECT_EQ(tool.addRule(&view, nullptr, &up2, 0.5f, 0, 0, 0), 1);
  EXPECT_EQ(names(sec(":MSTRIP:STRIPIN")), (std::vector<std::string>{"RULE100", "RULE101"}));
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

namespace {

TEST_F(MaleTools, NarrowPieceTakesTheNarrowestWorksheetRule) {
  // A worksheet push rule 10 long within a clearance 1 high.
  const std::string ws = worksheet({{{0, -0.5f, 10, -0.5f, 190}},
                                    {{10, -0.5f, 10, 0.5f, 190}},
                                    {{10, 0.5f, 0, 0.5f, 190}},
                                    {{0, 0.5f, 0, -0.5f, 190}},
                                    {{0, 0, 10, 0, 186}}});
  real("MSTRP.AUTO.RULE.NUM", 1);
  text("MSTRP.AUTO.RULE.R1.NAME$", ws);
  real("MSTRP.AUTO.RULE.R1.MINL", 10);
  zruleparams params{};
  ASSERT_EQ(readruleparams(&doc, false, false, nullptr, &params), 1);
  zrulekind* kinds = nullptr;
  const int count = readrulekinds(&doc, &kinds);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(kinds[0].halfheight, 0.5f, 1e-4);
  // 1.2 across: too narrow for the plain rule of 2 points with 0.5 offset.
  zitem* piece = makerectitems(0, 0, 100, 1.2f, 1);
  int placed = 0;
  EXPECT_EQ(autorulesinregion(&doc, nullptr, false, &params, count, kinds, piece, &placed), 1);
  EXPECT_GE(placed, 1);
  zitem* made = nullptr;
  foreachsectionentry(sec(":MSTRIP:STRIPIN"), [&](zitemtree* s) {
    if (s->header != nullptr) iappitemlist_impl(lines(s), &made);
  });
  zitem* rules = extractitemsbyrule(186, &made);
  ASSERT_NE(rules, nullptr);
  zsize_tag e{};
  itemlistextent(rules, &e);
  EXPECT_GE(e.xmin, 0);
  EXPECT_LE(e.xmax, 100);
  EXPECT_NEAR(e.ymin, 0.6f, 1e-3);
  EXPECT_NEAR(itemlength(rules), 10, 1e-3);
  idelitemlist_impl(&rules);
  idelitemlist_impl(&made);
  // Without a kind narrow enough nothing is placed.
  freetreenode(sec(":MSTRIP:STRIPIN"));
  zitem* slit = makerectitems(0, 0, 100, 0.9f, 1);
  EXPECT_EQ(autorulesinregion(&doc, nullptr, false, &params, 0, nullptr, slit, &placed), 0);
  EXPECT_EQ(placed, 0);
  idelitemlist_impl(&slit);
  idelitemlist_impl(&piece);
  freerulekinds(kinds, count);
  freeruleparams(&params);
  clearmsg();
}

}  // namespace

namespace {

TEST_F(MaleTools, WorksheetRuleTakesTheChannelAndPlainRulesKeepOff) {
  // A worksheet rule 10 long within a clearance 1.8 high.
  const std::string ws = worksheet({{{0, -0.9f, 10, -0.9f, 190}},
                                    {{10, -0.9f, 10, 0.9f, 190}},
                                    {{10, 0.9f, 0, 0.9f, 190}},
                                    {{0, 0.9f, 0, -0.9f, 190}},
                                    {{0, 0, 10, 0, 186}}});
  real("MSTRP.AUTO.RULE.NUM", 1);
  text("MSTRP.AUTO.RULE.R1.NAME$", ws);
  real("MSTRP.AUTO.RULE.R1.MINL", 10);
  real("MSTRP.AUTO.RULE.MINL", 5);
  zruleparams params{};
  ASSERT_EQ(readruleparams(&doc, false, false, nullptr, &params), 1);
  zrulekind* kinds = nullptr;
  const int count = readrulekinds(&doc, &kinds);
  ASSERT_EQ(count, 1);
  // A channel 2 across, room for the plain rule too.
  zitem* piece = makerectitems(0, 0, 100, 2, 1);
  int placed = 0;
  EXPECT_EQ(autorulesinregion(&doc, nullptr, false, &params, count, kinds, piece, &placed), 1);
  int named = 0;
  zsize_tag element{1e11f, -1e11f, 1e11f, -1e11f};
  zitem* plain = nullptr;
  foreachsectionentry(sec(":MSTRIP:STRIPIN"), [&](zitemtree* s) {
    if (s->header == nullptr) return;
    zitem* items = lines(s);
    zitem* outline = extractitemsbyrule(190, &items);
    if (outline != nullptr) {
      ++named;
      itemlistextent(outline, &element);
      idelitemlist_impl(&outline);
      idelitemlist_impl(&items);
    } else {
      iappitemlist_impl(items, &plain);
    }
  });
  EXPECT_EQ(named, 1);
  EXPECT_NEAR(element.xmax - element.xmin, 10, 0.01);
  // The rest of the channel has plain rules, none running into the
  // element's place.
  EXPECT_NE(plain, nullptr);
  for (const zitem* it = plain; it != nullptr; it = it->next) {
    zitem* one = icopyitem_impl(it);
    one->next = nullptr;
    zsize_tag e{};
    itemlistextent(one, &e);
    idelitemlist_impl(&one);
    EXPECT_TRUE(e.xmax <= element.xmin + 1e-3f || e.xmin >= element.xmax - 1e-3f) << e.xmin << " " << e.xmax;
  }
  idelitemlist_impl(&plain);
  idelitemlist_impl(&piece);
  freerulekinds(kinds, count);
  freeruleparams(&params);
  clearmsg();
}

}  // namespace

namespace {

TEST_F(MaleTools, NamedProfileRulesKeepItsHalfHeightFromTheEdge) {
  const std::string ws = worksheet({{{0, -1, 10, -1, 190}},
                                    {{10, -1, 10, 1, 190}},
                                    {{10, 1, 0, 1, 190}},
                                    {{0, 1, 0, -1, 190}},
                                    {{0, 0, 10, 0, 186}}});
  text("MSTRP.AUTO.RULE.DNAME$", ws);
  zruleparams params{};
  ASSERT_EQ(readruleparams(&doc, false, false, nullptr, &params), 1);
  ASSERT_EQ(params.defaultprofile, 0);
  EXPECT_NEAR(params.profile.halfheight, 1, 1e-4);
  zitem* piece = makerectitems(0, 0, 100, 60, 1);
  int placed = 0;
  EXPECT_EQ(autorulesinregion(&doc, nullptr, false, &params, 0, nullptr, piece, &placed), 1);
  EXPECT_GT(placed, 0);
  zitem* made = nullptr;
  foreachsectionentry(sec(":MSTRIP:STRIPIN"), [&](zitemtree* s) {
    if (s->header != nullptr) iappitemlist_impl(lines(s), &made);
  });
  zsize_tag e{};
  itemlistextent(made, &e);
  EXPECT_NEAR(e.xmin, 1, 0.05);
  EXPECT_NEAR(e.ymax, 59, 0.05);
  idelitemlist_impl(&made);
  idelitemlist_impl(&piece);
  freeruleparams(&params);
  clearmsg();
}

}  // namespace

namespace {

TEST_F(MaleTools, FixedLengthRuleIsPlacedLikeAStripElement) {
  CIPushRule tool;
  ASSERT_EQ(tool.setRule(&doc, 0, 0, 0, nullptr), 1);
  zitem* items = nullptr;
  float length = 0;
  // Outside every female hole it follows the pointer but is not placed.
  zcoord_tag p{100, 100};
  EXPECT_EQ(tool.getDragLines(&p, 1, 0, 0, &length, &items), 5);
  EXPECT_NEAR(length, 20, 1e-3);
  idelitemlist_impl(&items);
  EXPECT_EQ(tool.addRule(&view, nullptr, &p, 1, 0, 0, 0), 5);
  EXPECT_EQ(entries(sec(":MSTRIP:STRIPIN")), 0);
  // In a female hole it goes in: the element's rule, 20 long.
  zitemtree* hole = addsection(sec(":FSTRIP:STRIPIN"), "H1", 100, 950);
  box(hole, 60, 60, 140, 140);
  const int r = tool.getDragLines(&p, 1, 0, 0, &length, &items);
  // Placed freely in the hole, following the pointer.
  EXPECT_EQ(r, 4);
  zitem* rules = extractitemsbyrule(186, &items);
  ASSERT_NE(rules, nullptr);
  EXPECT_NEAR(itemlength(rules), 20, 1e-3);
  idelitemlist_impl(&rules);
  idelitemlist_impl(&items);
  EXPECT_EQ(tool.addRule(&view, nullptr, &p, 1, 0, 0, 0), 4);
  EXPECT_EQ(names(sec(":MSTRIP:STRIPIN")), (std::vector<std::string>{"RULE100"}));
  EXPECT_EQ(steps(), 1);
  clearmsg();
}

}  // namespace

namespace {

TEST_F(MaleTools, TightSpotsArePocketsHuggingTheRule) {
  struct Case {
    float w, hgt, x0, y0, length;
    bool tight;
  };
  // Half width 0.5, spacing 2: the sides need 1.5 of room, the ends a band
  // 2 long either side.
  const Case cases[] = {
      {100, 10, 10, 5, 80, false},      // room everywhere
      {100, 2.8f, 10, 1.4f, 80, false},  // sides close, but a long channel
      {83, 2.8f, 1.5f, 1.4f, 80, true},  // a pocket hugging the rule
      {83, 10, 1.5f, 5, 80, false},      // a pocket with room at the sides
  };
  for (const Case& c : cases) {
    zitem* region = makerectitems(0, 0, c.w, c.hgt, 1);
    EXPECT_EQ(tightspot(region, {c.x0, c.y0}, {1, 0}, c.length, 0.5f, 2), c.tight) << c.w << " " << c.hgt;
    idelitemlist_impl(&region);
  }
  zitem* region = makerectitems(0, 0, 100, 10, 1);
  EXPECT_TRUE(tightspot(region, {10, 5}, {0, 0}, 10, 0.5f, 2));  // no direction
  idelitemlist_impl(&region);
  clearmsg();
}

TEST_F(MaleTools, PlainRulesWhereNoWorksheetKindFitsBecomeOneRuleEach) {
  // A worksheet rule 3 high: too high for the channel 2 across.
  const std::string ws = worksheet({{{0, -1.5f, 10, -1.5f, 190}},
                                    {{10, -1.5f, 10, 1.5f, 190}},
                                    {{10, 1.5f, 0, 1.5f, 190}},
                                    {{0, 1.5f, 0, -1.5f, 190}},
                                    {{0, 0, 10, 0, 186}}});
  real("MSTRP.AUTO.RULE.NUM", 1);
  text("MSTRP.AUTO.RULE.R1.NAME$", ws);
  real("MSTRP.AUTO.RULE.R1.MINL", 10);
  real("MSTRP.AUTO.RULE.MINL", 5);
  // With no spacing to keep the lone channel is no tight spot.
  real("MSTRP.AUTO.RULE.SPC", 0);
  zruleparams params{};
  ASSERT_EQ(readruleparams(&doc, false, false, nullptr, &params), 1);
  ASSERT_EQ(params.defaultprofile, 1);
  zrulekind* kinds = nullptr;
  const int count = readrulekinds(&doc, &kinds);
  ASSERT_EQ(count, 1);
  zitem* piece = makerectitems(0, 0, 100, 2, 1);
  int placed = 0;
  openundostep(&doc);
  EXPECT_EQ(autorulesinregion(&doc, nullptr, false, &params, count, kinds, piece, &placed), 1);
  endundostep(&doc);
  EXPECT_EQ(placed, 1);
  int sections = 0;
  foreachsectionentry(sec(":MSTRIP:STRIPIN"), [&](zitemtree* s) {
    if (s->header == nullptr) return;
    ++sections;
    zitem* items = lines(s);
    zitem* rules = extractitemsbyrule(186, &items);
    EXPECT_NE(rules, nullptr);
    zsize_tag e{};
    itemlistextent(rules, &e);
    EXPECT_GE(e.xmin, -1e-3f);
    EXPECT_LE(e.xmax, 100 + 1e-3f);
    EXPECT_GE(e.ymin, -1e-3f);
    EXPECT_LE(e.ymax, 2 + 1e-3f);
    // The channel's centre line, one straight rule from end to end.
    EXPECT_NEAR(e.ymin, 1, 1e-3);
    EXPECT_NEAR(e.ymax, 1, 1e-3);
    EXPECT_NEAR(listlength(rules), 100 - 2 * params.profile.halfheight, 0.05);
    for (const zitem* it = rules; it != nullptr; it = it->next) EXPECT_EQ(asline(const_cast<zitem*>(it))->pointage, params.pointage);
    idelitemlist_impl(&rules);
    idelitemlist_impl(&items);
  });
  EXPECT_EQ(sections, placed);
  // Undone, nothing is left.
  undosteps(&doc, false);
  EXPECT_EQ(entries(sec(":MSTRIP:STRIPIN")), 0);
  idelitemlist_impl(&piece);
  freerulekinds(kinds, count);
  freeruleparams(&params);
  clearmsg();
}

}  // namespace

namespace {

// A rule kind drawn from its "L" is rebuilt at each length, so what does
// not scale with the length (here the height, L / 10 + 1) comes out as the
// worksheet makes it; one that ignores its "L" is stretched.
TEST_F(MaleTools, StretchingWorksheetRuleRebuiltAtTheLength) {
  dir = ::testing::TempDir() + "maletools_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  zruledesignvars vars;
  vars.records = {"STDV.", "STDV.M1.", "STDV.M1.V1."};
  vars.reals = {{"STDV.NMEN", 1}, {"STDV.M1.NVAR", 1}, {"STDV.M1.V1.TYPE", 0}, {"L", 50}};
  vars.texts = {{"STDV.M1.EXE$", "RULEMENU"}, {"STDV.M1.V1.VAR$", "L"}};
  const auto log = [](const std::string& w) {
    const std::string h = w + "/10+1";
    // Clockwise as drawn: the outline must come back counter-clockwise.
    return std::vector<std::string>{"FROM 0,0 TO 0," + h + " TYPE 190", "FROM 0," + h + " TO " + w + "," + h + " TYPE 190",
                                    "FROM " + w + "," + h + " TO " + w + ",0 TYPE 190", "FROM " + w + ",0 TO 0,0 TYPE 190",
                                    "FROM 0,0.5 TO " + w + ",0.5 TYPE 186"};
  };
  struct Case {
    const char* file;
    std::string width;
    bool stretches;
    float height;  // of the outline at length 40
  };
  const Case cases[] = {{"RULEL.QRD", "L", true, 5.0f}, {"RULE30.QRD", "30", false, 4.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = dir + "/" + c.file;
    writeruledesign(file, log(c.width), vars);
    text("MSTRP.AUTO.RULE.DNAME$", file);
    zruleparams params{};
    ASSERT_EQ(readruleparams(&doc, false, false, nullptr, &params), 1);
    EXPECT_EQ(params.worksheet != nullptr, c.stretches);
    EXPECT_EQ(getcurdoc(), &doc);
    zitem* outline = ruleelementoutline(&params, 0.0f, 40.0f);
    ASSERT_NE(outline, nullptr);
    zsize_tag e{};
    itemlistextent(outline, &e);
    EXPECT_NEAR(e.xmax - e.xmin, 40, 1e-3);
    EXPECT_NEAR(e.ymax - e.ymin, c.height, 1e-3);
    EXPECT_NEAR(e.xmin + e.xmax, 0, 1e-3);
    EXPECT_GT(calcchainarea(outline), 0.0f);
    idelitemlist_impl(&outline);
    zitem* shape = ruleprofileshape(&params, 40.0f);
    zitem* rule = extractitemsbyrule(186, &shape);
    itemlistextent(rule, &e);
    EXPECT_NEAR(e.xmax - e.xmin, 40, 1e-3);
    idelitemlist_impl(&rule);
    idelitemlist_impl(&shape);
    EXPECT_EQ(getcurdoc(), &doc);
    freeruleparams(&params);
  }
  // The push-rule tool takes the kind the same way.
  CIPushRule tool;
  EXPECT_EQ(tool.setRule(&doc, 1, 20, 10, nullptr), 1);
  clearmsg();
}

}  // namespace
