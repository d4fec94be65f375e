// Labels of special rule types: the label found in the rule type table,
// parallel copies, the places of labels along a path and their boxes.
#include "plot/rulelabels.h"

#include <cmath>
#include <limits>
#include <set>

#include "core/lang/varstore.h"
#include "core/model/work.h"
#include "plot/paint.h"
#include "plot/plotoptions.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/style/ruleoutput.h"
#include "plotfixture.h"

namespace {

// The length is stored beside the end points and has to agree with them, since code that walks or
// sums a path may read it alone. The caller frees the item.
zitem* pathline(float x0, float y0, float x1, float y1, int code = 1) {
  zitem* i = nullptr;
  allocitem(&i, ITEM_LINE);
  zlineitem* l = asline(i);
  l->typecode = static_cast<int16_t>(code);
  l->geom.radius = -1.0f;
  l->geom.startx = x0;
  l->geom.starty = y0;
  l->geom.endx = x1;
  l->geom.endy = y1;
  l->geom.length = std::hypot(x1 - x0, y1 - y0);
  return i;
}

// Rounds to thousandths so that computed offsets compare equal to literals. A set hides
// duplicates, so a test that cares how many lines there are must count them itself.
std::set<float> heights(const zitem* list) {
  std::set<float> ys;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) ys.insert(std::round(asline(i)->geom.starty * 1000) / 1000);
  return ys;
}

// Writes rule types into the document's TYPES variables, from which the label lookups of these
// tests read.
class RuleLabelTest : public PlotTest {
 protected:
  // Each variable is defined before it is set, parents before children. NTYPE becomes i itself,
  // not one more than before, so define entries in rising order from 1; defining 1 again replaces
  // that entry and sets the count back to 1.
  void define(int i, float code, const char* label) {
    char name[40];
    definevarbyname(&doc, "TYPES.");
    std::snprintf(name, sizeof name, "TYPES.TP%d.", i);
    definevarbyname(&doc, name);
    definevarbyname(&doc, "TYPES.NTYPE");
    setrealvarbyname(&doc, "TYPES.NTYPE", static_cast<float>(i));
    std::snprintf(name, sizeof name, "TYPES.TP%d.TCODE", i);
    definevarbyname(&doc, name);
    setrealvarbyname(&doc, name, code);
    std::snprintf(name, sizeof name, "TYPES.TP%d.LABEL$", i);
    definevarbyname(&doc, name);
    settextvarbyname(&doc, name, label);
  }
};

TEST_F(RuleLabelTest, LabelsComeFromTheTypeTableForCodes41To79Only) {
  define(1, 40, "FORTY");
  define(2, 55, "( 3 , 0.5 )");
  define(3, 80, "EIGHTY");
  char text[64];
  // Both codes have a label in the table, so the zero comes from the range check and not from a
  // failed search.
  for (int code : {40, 80}) {
    zitem* l = pathline(0, 0, 10, 0, code);
    EXPECT_EQ(findtypelabel(true, &doc, l, text, sizeof text), 0) << code;
    ideleteitem_impl(&l);
  }
  zitem* l = pathline(0, 0, 10, 0, 55);
  // The result is the length of the text, 11 characters with its blanks.
  EXPECT_EQ(findtypelabel(true, &doc, l, text, sizeof text), 11);
  EXPECT_STREQ(text, "( 3 , 0.5 )");
  EXPECT_EQ(findtypelabel(false, &doc, l, text, sizeof text), 0) << "labels off";
  ideleteitem_impl(&l);
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(RuleLabelTest, ParallelFormsDrawTheirCopies) {
  int n = 0;
  float d = 0;
  bool valid = false;
  // The return value says that the text has the parallel form; valid says whether it can be drawn.
  // A caller needs both.
  ASSERT_TRUE(parallelform("( 3 , 0.5 )", &n, &d, &valid));
  EXPECT_TRUE(valid);
  zitem* three = parallelcopies(pathline(0, 0, 100, 0), n, d);
  EXPECT_EQ(heights(three), (std::set<float>{-0.5f, 0.0f, 0.5f})) << "the line and a copy each side";
  int count = 0;
  for (const zitem* i = three; i != nullptr; i = i->next) ++count;
  EXPECT_EQ(count, 3);
  idelitemlist_impl(&three);
  ASSERT_TRUE(parallelform("( 2 , 0.5 )", &n, &d, &valid));
  zitem* two = parallelcopies(pathline(0, 0, 100, 0), n, d);
  // Copies are centred on the path. Three at 0.5 lie at -0.5, 0 and 0.5, so one falls on the line;
  // two lie half a spacing to each side, at -0.25 and 0.25.
  EXPECT_EQ(heights(two), (std::set<float>{-0.25f, 0.25f})) << "two copies, not the line";
  idelitemlist_impl(&two);
  // Wild forms read but are not drawn; other texts are plain labels.
  for (const char* bad : {"( -3 , 1e30 )", "( 0 , 1 )", "( 500 , 1 )", "( 2 , nan )"}) {
    EXPECT_TRUE(parallelform(bad, &n, &d, &valid)) << bad;
    EXPECT_FALSE(valid) << bad;
  }
  EXPECT_FALSE(parallelform("CREASE", &n, &d, &valid));
}

TEST_F(RuleLabelTest, TheExpansionsLabelBuilderUsesTheSearchedDocumentsTable) {
  define(1, 55, "( 3 , 0.5 )");
  define(2, 56, "CREASE");
  // Off, or a code without a label: nothing, the chain untouched.
  for (auto [flag, code] : {std::pair{false, 55}, std::pair{true, 57}}) {
    zitem* chain = pathline(0, 0, 100, 0, code);
    EXPECT_EQ(makerulelabels(flag, nullptr, &chain), nullptr) << code;
    EXPECT_EQ(heights(chain), (std::set<float>{0.0f})) << code;
    idelitemlist_impl(&chain);
  }
  // The parallel form replaces the chain and gives no label items.
  zitem* chain = pathline(0, 0, 100, 0, 55);
  // Null does not mean that nothing happened: the chain behind the pointer has been replaced, so
  // the caller must go on with the new head.
  EXPECT_EQ(makerulelabels(true, nullptr, &chain), nullptr);
  EXPECT_EQ(heights(chain), (std::set<float>{-0.5f, 0.0f, 0.5f}));
  idelitemlist_impl(&chain);
  // A text label gives label items; the search's document holds the table.
  zsearch search{};
  search.filterdoc = &doc;
  chain = pathline(0, 0, 100, 0, 56);
  zitem* labels = makerulelabels(true, &search, &chain);
  EXPECT_NE(labels, nullptr);
  idelitemlist_impl(&labels);
  idelitemlist_impl(&chain);
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(RuleLabelTest, LabelsAlongAPath) {
  // A path shorter than a label gets none.
  EXPECT_EQ(labelrun(4, 5, 1).count, 0);
  // A label exactly as long as the path is refused too.
  EXPECT_EQ(labelrun(5, 5, 1).count, 0);
  // 1000 long, labels 5 wide, spacing 1: 166 would fit, 100 are placed.
  const zlabelrun r = labelrun(1000, 5, 1);
  // 1000 / (5 + 1) gives 166, which is cut to 100. The labels are then spread over the whole path:
  // 1000 / 101 is a step of about 9.90, leaving gaps of about 4.90.
  EXPECT_EQ(r.count, 100);
  EXPECT_FLOAT_EQ(r.spacing, 1000.0f / 101 - 5);
  EXPECT_NEAR(r.step, 1000.0f / 101, 1e-4);
  // first is the centre of the first label, hence the half width of 2.5. With first at about 9.90
  // the free room is about 7.40 at either end.
  EXPECT_NEAR(r.first - 2.5f, 1000.0f - (r.first + 99 * r.step + 2.5f), 1e-2) << "as much room at both ends";
  // Along a line from right to left the labels are turned to read.
  zitem* back = pathline(100, 0, 0, 0);
  const std::vector<zlabelplace> p = labelplaces(back, 5, 1, true);
  ASSERT_FALSE(p.empty());
  // The angle may come back as a full turn and not as 0, so the cosine is compared.
  EXPECT_NEAR(std::cos(p[0].angle), 1.0f, 1e-4) << "reads left to right";
  EXPECT_NEAR(uprightangle(3.14159265f), 2 * 3.14159265f, 1e-5);
  EXPECT_FLOAT_EQ(uprightangle(0.5f), 0.5f);
  // Straight down is turned to straight up, so vertical labels read from the bottom.
  EXPECT_NEAR(uprightangle(-1.5707964f), 1.5707964f, 1e-5);
  ideleteitem_impl(&back);
  // Bad lengths give none.
  EXPECT_EQ(labelrun(std::numeric_limits<float>::quiet_NaN(), 5, 1).count, 0);
  // The plain quotient is about 1.7e29, more than a 64-bit integer holds, so the limit has to
  // apply before any conversion to an integer.
  EXPECT_EQ(labelrun(1e30f, 5, 1).count, 100);
}

TEST_F(RuleLabelTest, TheBoxOfALabelFollowsItsAlignmentAndAngle) {
  zcoord_tag c[4];
  // c[0] and c[2] are opposite corners. A box 10 by 2 centred on (50, 50) runs from (45, 49) to
  // (55, 51).
  labelbox(10, 2, 4, 0, zcoord_tag{50, 50}, c);  // centred both ways
  EXPECT_FLOAT_EQ(c[0].x, 45);
  EXPECT_FLOAT_EQ(c[0].y, 49);
  EXPECT_FLOAT_EQ(c[2].x, 55);
  EXPECT_FLOAT_EQ(c[2].y, 51);
  // Unturned, the box runs from (-5, 0) to (5, 2). A quarter turn takes (x, y) to (-y, x), which
  // gives (0, -5) and (-2, 5). The turn is about the anchor, not the middle of the box.
  labelbox(10, 2, 7, 1.5707964f, zcoord_tag{0, 0}, c);  // bottom on the anchor, turned a quarter
  EXPECT_NEAR(c[0].x, 0, 1e-5);
  EXPECT_NEAR(c[0].y, -5, 1e-5);
  EXPECT_NEAR(c[2].x, -2, 1e-5);
  EXPECT_NEAR(c[2].y, 5, 1e-5);
}

}  // namespace

namespace {

// For tests that change the shared core settings: a copy is taken once the base is set up and put
// back before the base is torn down, so no change reaches the next test.
class RuleLabelDrawTest : public RuleLabelTest {
 protected:
  void SetUp() override {
    RuleLabelTest::SetUp();
    saved_ = *coresettings;
  }
  void TearDown() override {
    *coresettings = saved_;
    RuleLabelTest::TearDown();
  }
  zcoresettings saved_{};
};

TEST_F(RuleLabelDrawTest, LabelsArePlacedAlongThePathAndTheLineIsCutUnderThem) {
  zitem* path = pathline(0, 0, 200, 0, 45);
  std::vector<std::array<zcoord_tag, 4>> boxes;
  // Fills boxes as it places the labels. The cut further down works from these boxes, so the
  // labels have to be placed first.
  zitem* labels = placelabels(&doc, path, 10, "AB", 2, 20, true, false, false, &boxes);
  ASSERT_NE(labels, nullptr) << code();
  EXPECT_FALSE(boxes.empty());
  // Every stroke of the text lies within the label boxes' band.
  for (const zitem* i = labels; i != nullptr; i = i->next) {
    if (i->type == ITEM_LINE) {
      EXPECT_LE(std::fabs(asline(i)->geom.starty), 10.0f);
    }
  }
  // Takes the address of the path because cutting turns one line into several pieces and the head
  // may change.
  cutunderlabels(boxes, &path);
  float kept = 0;
  for (const zitem* i = path; i != nullptr; i = i->next) kept += asline(i)->geom.length;
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, 200 - 1) << "the line is cut away under each label";
  idelitemlist_impl(&labels);
  idelitemlist_impl(&path);

  zitem* shorter = pathline(0, 0, 3, 0, 45);
  // Six letters do not fit on a path 3 long, so there are no labels. The box list is optional and
  // may be null.
  EXPECT_EQ(placelabels(&doc, shorter, 10, "ABCDEF", 6, 20, true, false, false, nullptr), nullptr);
  idelitemlist_impl(&shorter);
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(RuleLabelDrawTest, APaintWithRuleLabelsDrawsTheParallelFormAfterTheWalk) {
  define(1, 55, "( 3 , 10 )");
  raster(100, 100);
  zitem* l = line(2, 10, 50, 90, 50, 55);
  additemnode(&doc, l, doc.rootsection, nullptr);
  view.plot.options.rulelabelmode = 1;
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  paintsection(&view, viewchannel(&view), doc.workenv, &filter, false, nullptr, &identity, nullptr,
               &view.plot.options, false);
  // Flushed before any pixel is read, so that strokes still held back reach the raster.
  flushpolyline();
  ASSERT_TRUE(msgok()) << code();
  int rows = 0;
  for (int32_t y = 0; y < 100; ++y) {
    int n = 0;
    for (int32_t x = 0; x < 100; ++x) n += dark(x, y);
    // More than half the width must be dark for a row to count, which keeps short marks out. Each
    // line also has to be one row thick, or the total would pass 3.
    rows += n > 50;
  }
  EXPECT_EQ(rows, 3) << "the line and a copy 10 to each side";
}

}  // namespace

namespace {

TEST_F(RuleLabelDrawTest, ManufacturingLabelsTakeTheirSizeAndTheBaseType) {
  define(1, 45, "CUT");
  coresettings->rulelabels[0] = 1;
  coresettings->rulelabels[1] = 1;  // above the line: it stays whole
  coresettings->rulelabels[2] = 1;
  coresettings->rulelabelsize = 10;
  coresettings->rulelabelspacing = 20;
  zitem* path = pathline(200, 0, 0, 0, 45);
  // Size and spacing come from the core settings here and not from arguments, so they must be set
  // before the call.
  zitem* labels = applymfgtypelabel(&doc, nullptr, 5, &path);
  ASSERT_NE(labels, nullptr) << code();
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->next, nullptr) << "labels above leave the line whole";
  EXPECT_EQ(asline(path)->typecode, 1) << "the base type of a special rule the document does not define";
  // The labels stand above the line, read left to right although the line
  // runs right to left.
  float lowest = 1e9f;
  for (const zitem* i = labels; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) lowest = std::fmin(lowest, std::fmin(asline(i)->geom.starty, asline(i)->geom.endy));
  // The small tolerance lets strokes that stand on the line be off by rounding.
  EXPECT_GE(lowest, -0.01f);
  idelitemlist_impl(&labels);
  idelitemlist_impl(&path);

  define(1, 45, "( 2 , 0.5 )");
  path = pathline(0, 0, 100, 0, 45);
  bool made = false;
  // A null result with made set means that the path now holds the parallel copies and there are no
  // label items to add.
  EXPECT_EQ(applytypelabel(true, &doc, nullptr, &path, &made), nullptr);
  EXPECT_TRUE(made);
  EXPECT_EQ(heights(path), (std::set<float>{-0.25f, 0.25f})) << "two copies, no line";
  idelitemlist_impl(&path);
  EXPECT_TRUE(msgok()) << code();
}

}  // namespace

namespace {

// The control points sit at thirds in x, so x moves evenly along the curve. Their heights stay
// between 5 and 8, well inside the extent used below, so only x decides what is clipped.
zitem* bezier(float x0, float x3) {
  zitem* i = nullptr;
  allocitem(&i, ITEM_BEZIER);
  zbezieritem* b = static_cast<zbezieritem*>(i);
  b->typecode = 1;
  b->p[0] = {x0, 5};
  b->p[1] = {x0 + (x3 - x0) / 3, 8};
  b->p[2] = {x0 + 2 * (x3 - x0) / 3, 8};
  b->p[3] = {x3, 5};
  return i;
}

// The labels are clipped to the section's extent whatever their pieces:
// the outline curves of an outline font as well as the strokes.
TEST_F(RuleLabelTest, LabelPiecesAreClippedToTheExtentCurvesToo) {
  zitem* labels = nullptr;
  appenditem(&labels, pathline(10, 5, 20, 5));
  appenditem(&labels, pathline(200, 5, 210, 5));
  appenditem(&labels, bezier(30, 40));
  appenditem(&labels, bezier(300, 310));
  // Crosses the right edge at its middle: the part kept runs from 90 to 100, with control points
  // near 93.3 and 96.7.
  appenditem(&labels, bezier(90, 110));
  const zsize_tag extent{0, 100, 0, 100};
  // The old head is not used after this call; only the returned list is freed.
  zitem* kept = cliplabels(labels, &extent);
  int lines = 0, curves = 0;
  float right = -1e9f;
  for (const zitem* i = kept; i != nullptr; i = i->next) {
    if (i->type == ITEM_LINE) {
      ++lines;
      right = std::fmax(right, std::fmax(asline(i)->geom.startx, asline(i)->geom.endx));
    } else if (i->type == ITEM_BEZIER) {
      ++curves;
      // Looks at the control points and not only the ends. A Bezier curve stays within the hull of
      // its control points, so this bounds the whole curve.
      for (const zcoord_tag& q : static_cast<const zbezieritem*>(i)->p) right = std::fmax(right, q.x);
    }
  }
  EXPECT_EQ(lines, 1) << "the stroke outside is dropped";
  EXPECT_EQ(curves, 2) << "the curve inside and the part of the crossing one inside";
  EXPECT_LE(right, 100.01f) << "nothing reaches past the extent";
  idelitemlist_impl(&kept);
  zitem* none = pathline(0, 0, 1, 1);
  zitem* same = cliplabels(none, nullptr);
  // The same pointer comes back, so the list is freed once, through same.
  EXPECT_EQ(same, none) << "without an extent the labels stay as they are";
  idelitemlist_impl(&same);
}

}  // namespace
