/*
 * Checks how changes to a drawing turn into redraw hints: boxes and selected items gathered in a
 * zplothints record until they are merged, cleared or replaced by a full redraw flag. The fixture
 * hangs its own record on view.hintsref, which is how calls such as hintitem and hintrange, given
 * no record, reach it; other calls get a local record as an argument. Boxes pile up from call to
 * call, so the loops clear the record before each case and then expect exactly one box. Margins
 * depend on rule types that tests keep on the stack and link into doc until the teardown.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/varstore.h"
#include "core/model/plothints.h"
#include "core/model/doc.h"
#include "core/model/selitems.h"
#include "core/style/ruletypes.h"
#include "tests/core/model/designfixture.h"

namespace {

// Copies the boxes in list order, so index 0 is the head of the list, the box added last.
std::vector<zsize_tag> boxes(const zplothints& h) {
  std::vector<zsize_tag> out;
  for (const zboxnode* b = h.extents; b != nullptr; b = b->next) out.push_back(b->box);
  return out;
}

// Compares the floats exactly, so a margin that is off by a single rounding step already fails.
bool same(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin && a.ymax == b.ymax;
}

TEST(PlotHints, InitAddClearAndFullRedraw) {
  zplothints h;
  // The record starts out full of a non-zero pattern, so the zeros expected below prove that the
  // init writes these fields itself.
  std::memset(&h, 0x5a, sizeof h);
  iinitplothints_impl(&h);
  EXPECT_EQ(h.redrawall, 0);
  EXPECT_EQ(h.extents, nullptr);
  EXPECT_EQ(h.selitems, nullptr);
  EXPECT_EQ(h.hintword1, 0);
  EXPECT_EQ(h.hintword2, 0);
  EXPECT_EQ(h.hintword3, 0);
  EXPECT_EQ(h.layoutchanged, 0);
  EXPECT_EQ(h.hintmode, 2);

  // An empty extent is inverted, its minimum above its maximum. Adding it returns null and makes
  // no node.
  const zsize_tag empty{1e11f, -1e11f, 1e11f, -1e11f};
  EXPECT_EQ(iaddplothintsextent_impl(&h, &empty), nullptr);
  EXPECT_EQ(h.extents, nullptr);
  const zsize_tag a{0, 1, 0, 1};
  const zsize_tag b{5, 6, -1, 0};
  iaddplothintsextent_impl(&h, &a);
  iaddplothintsextent_impl(&h, &b);
  ASSERT_EQ(boxes(h).size(), 2u);
  EXPECT_TRUE(same(boxes(h)[0], b));  // newest first
  // The merge leaves one box around both: x from 0 to 6 and y from -1 to 1, the gap between x 1
  // and 5 included.
  mergehints(&h);
  ASSERT_EQ(boxes(h).size(), 1u);
  EXPECT_TRUE(same(boxes(h)[0], zsize_tag{0, 6, -1, 1}));

  // Values set before the clear show what it keeps: hintword3 loses its low byte, 0x1234 to
  // 0x1200, and hintmode stays 7 instead of returning to the initial 2.
  h.hintmode = 7;
  h.hintword3 = 0x1234;
  h.redrawall = 1;
  // While redrawall is set even a proper box is turned down, as the full redraw covers it.
  EXPECT_EQ(iaddplothintsextent_impl(&h, &a), nullptr);
  EXPECT_EQ(iclearplothints_impl(&h), 1);
  EXPECT_EQ(h.extents, nullptr);
  EXPECT_EQ(h.redrawall, 0);
  EXPECT_EQ(h.hintword3, 0x1200);
  EXPECT_EQ(h.hintmode, 7);
}

class ViewHintsTest : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    iinitplothints_impl(&hints);
    view.hintsref = &hints;
  }
  // The lists are freed and the pointers dropped before the base teardown. doc.ruletypes may still
  // point at a zruletype local to the test body, which no longer exists by now.
  void TearDown() override {
    iclearplothints_impl(&hints);
    view.hintsref = nullptr;
    doc.ruletypes = nullptr;
    DesignTest::TearDown();
  }
  zplothints hints{};
};

TEST_F(ViewHintsTest, FullRedrawDropsTheListsAndTakesNoMore) {
  const zsize_tag a{0, 1, 0, 1};
  iaddplothintsextent_impl(&hints, &a);
  const zenviron e = env("");
  hintselected(&e, 100);
  ASSERT_NE(hints.selitems, nullptr);
  hintredrawall();
  EXPECT_EQ(hints.redrawall, 1);
  EXPECT_EQ(hints.extents, nullptr);
  EXPECT_EQ(hints.selitems, nullptr);
  // This line is added to no section, so the test deletes it itself.
  zitem* l = line(100, 0, 0, 5, 5);
  hintitem(l);
  EXPECT_EQ(hints.extents, nullptr);
  ideleteitem_impl(&l);
}

TEST_F(ViewHintsTest, ItemHintsWidenForWideLinesAndSpecialRules) {
  zruletype special{};
  special.code = 45;
  special.width = 2.0f;
  doc.ruletypes = &special;
  struct Case {
    int16_t rule;
    bool wide;
    float margin;
  };
  // The line runs from (0, 0) to (10, 0), so its bare box has no height and the margin alone opens
  // the y range. Rule 45 at width 2 expects 5 on each side: x from -5 to 15, y from -5 to 5.
  const Case cases[] = {{1, false, 0.0f}, {1, true, 8.7f}, {45, false, 5.0f}};
  for (const Case& c : cases) {
    iclearplothints_impl(&hints);
    view.viewoptions.widelines = c.wide ? 1 : 0;
    zitem* l = line(100, 0, 0, 10, 0, c.rule);
    zitemtree* node = nullptr;
    additemnode(&doc, l, doc.rootsection, &node);
    if (c.rule == 45) {
      hintsaveditem(&doc, node, node->item);
    } else {
      hintitem(node->item);
    }
    ASSERT_EQ(boxes(hints).size(), 1u) << c.rule;
    EXPECT_TRUE(same(boxes(hints)[0], zsize_tag{-c.margin, 10 + c.margin, -c.margin, c.margin})) << c.rule;
    // The next case adds its line under number 100 again, so this one has to go first.
    deleteitembynum(doc.rootsection, 100);
  }
  view.viewoptions.widelines = 0;
}

TEST_F(ViewHintsTest, RangeHintsWidenForTheRulesOfTheirSubSections) {
  zruletype special{};
  special.code = 45;
  special.width = 2.0f;
  doc.ruletypes = &special;
  addline(doc.rootsection, 100, 0, 20, 10, 20);
  zitemtree* sub = addsection(doc.rootsection, "A", 200);
  additemnode(&doc, line(100, 0, 0, 10, 0, 45), sub, nullptr);
  const zenviron root = env("");
  struct Case {
    int first, last;
    zsize_tag expected;
  };
  // The first case is the union of the root line {0, 10, 20, 20} and the widened sub-section {-5,
  // 15, -5, 5}. Its top stays at 20, not 25, because the margin belongs to the sub-section's line
  // alone.
  const Case cases[] = {
      {1, 30000, {-5, 15, -5, 20}},  // the sub-section's rule draws 5 wider
      {100, 100, {0, 10, 20, 20}},   // the range alone, not its whole section
      {200, 200, {-5, 15, -5, 5}},
  };
  for (const Case& c : cases) {
    iclearplothints_impl(&hints);
    hintrange(&doc, &root, c.first, c.last);
    ASSERT_EQ(boxes(hints).size(), 1u) << c.first;
    const zsize_tag b = boxes(hints)[0];
    EXPECT_TRUE(same(b, c.expected)) << c.first << ": " << b.xmin << " " << b.xmax << " " << b.ymin << " " << b.ymax;
  }
}

TEST_F(ViewHintsTest, CaliperChangeHintsCreasesOnly) {
  zruletype crease{};
  crease.code = 3;
  crease.kind = RKIND_NOTCH;
  crease.width = 1.0f;
  zruletype cut{};
  cut.code = 1;
  cut.kind = RKIND_PLAIN;
  cut.width = 1.0f;
  // The two types form a list through next, so the crease is found by way of the cut.
  cut.next = &crease;
  doc.ruletypes = &cut;
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  additemnode(&doc, line(200, 0, 5, 10, 5, 3), doc.rootsection, nullptr);
  ASSERT_EQ(setrealvarbyname(&doc, "CAL", 0.5f), 1);
  zplothints h;
  iinitplothints_impl(&h);
  // Against the stored CAL of 0.5 this differs by 0.004, which counts as no change: the result is
  // 0 and no box is added.
  EXPECT_EQ(iSetCaliperChanged_impl(&doc, &h, 0.504f), 0);
  EXPECT_EQ(h.extents, nullptr);
  EXPECT_EQ(iSetCaliperChanged_impl(&doc, &h, 1.0f), 1);
  ASSERT_EQ(boxes(h).size(), 1u);
  // The crease from (0, 5) to (10, 5) grows by 2 on each side. Had the plain line at y 0 been
  // hinted too, ymin could not be 3.
  EXPECT_TRUE(same(boxes(h)[0], zsize_tag{-2, 12, 3, 7}));
  iclearplothints_impl(&h);
  // A thinner board draws creases at their own width.
  EXPECT_EQ(iSetCaliperChanged_impl(&doc, &h, 0.25f), 1);
  EXPECT_TRUE(same(boxes(h)[0], zsize_tag{-1, 11, 4, 6}));
  iclearplothints_impl(&h);
  EXPECT_TRUE(msgok());
}

TEST_F(ViewHintsTest, SavedSectionsWidenByTheirStrokeWhenTheyDrawOne) {
  struct Case {
    int16_t classcode, strokecode;
    uint8_t include;
    float margin;
  };
  const Case cases[] = {
      {1001, 0, 0, 4.2f},  // the class's units digit
      {1000, 1, 0, 4.2f},  // a stroked group of class 1000
      {1000, 10, 0, 0.0f},
      {1001, 1, 1, 0.0f},  // an include keeps its own drawing
  };
  for (const Case& c : cases) {
    iclearplothints_impl(&hints);
    zitem* item = newsectionitem();
    zsectionitem* s = assection(item);
    s->typecode = c.classcode;
    s->extent = zsize_tag{0, 10, 0, 5};
    s->include = c.include;
    // strokecode and filename share the union u, so just the member that matches include is
    // written. For the include case the table's strokecode is left unused.
    if (c.include == 0) {
      s->u.sub.strokecode = c.strokecode;
      s->u.sub.strokewidth = 2.0f;
    } else {
      s->u.filename[0] = '\0';
    }
    // With an identity placement the expected box differs from the extent by the margin alone.
    s->placement = identitytrans;
    hintsaveditem(&doc, nullptr, item);
    ASSERT_EQ(boxes(hints).size(), 1u) << c.classcode << " " << c.strokecode;
    const zsize_tag b = boxes(hints)[0];
    EXPECT_TRUE(same(b, zsize_tag{-c.margin, 10 + c.margin, -c.margin, 5 + c.margin}))
        << c.classcode << " " << c.strokecode << ": " << b.xmin << " " << b.xmax;
    ideleteitem_impl(&item);
  }
}

TEST_F(ViewHintsTest, TemporaryDimensionsGoWithTheirExtent) {
  zitemtree* t = addsection(doc.rootsection, "TEMPDIMS", 500);
  addline(t, 100, 1, 2, 3, 4);
  zplothints h;
  iinitplothints_impl(&h);
  ideletetempdims_impl(&doc, &view, &h);
  EXPECT_EQ(sec(":TEMPDIMS"), nullptr);
  ASSERT_EQ(boxes(h).size(), 1u);
  // The fields run xmin, xmax, ymin, ymax, so the line from (1, 2) to (3, 4) reads {1, 3, 2, 4}.
  EXPECT_TRUE(same(boxes(h)[0], zsize_tag{1, 3, 2, 4}));
  iclearplothints_impl(&h);
}

}  // namespace

namespace {

// A one-up shown in a layout: its hints land where the layout places it.
TEST_F(ViewHintsTest, OneUpHintsMoveIntoTheLayout) {
  doc.docmode = 3;
  zdoc_tag* oneup = addembeddoc(&doc, "ONEUP.QRD");
  zitem* root = newsectionitem();
  oneup->rootsection = makeitemnode(oneup, &root);
  additemnode(oneup, line(100, 0, 0, 10, 10), oneup->rootsection, nullptr);
  zplothints h;
  iinitplothints_impl(&h);
  const zsize_tag changed{0, 10, 0, 10};
  iaddplothintsextent_impl(&h, &changed);
  // No init call is made for out: steplayouthints has to leave it with an empty list even when it
  // returns 0.
  zplothints out;
  // Without ":L1" the layout has nothing to show.
  EXPECT_EQ(steplayouthints(oneup, &h, &out), 0);
  EXPECT_EQ(code(), "USNNOT");
  clearmsg();
  EXPECT_EQ(out.extents, nullptr);

  addsection(doc.rootsection, "L1", 100);
  zitem* inc = newsectionitem();
  zsectionitem* si = assection(inc);
  // Section names are ten characters filled up with blanks, copied here without a terminator.
  std::memcpy(si->name, "O1        ", 10);
  si->itemnum = 100;
  si->include = 1;
  si->placement = ztransform_tag{100, 0, 1, 0, 0, 1};
  addincludenode(inc, oneup, sec(":L1"));
  // The item stays with the caller after addincludenode, so it is released here, before the layout
  // is used.
  ideleteitem_impl(&inc);
  EXPECT_EQ(steplayouthints(oneup, &h, &out), 1);
  ASSERT_EQ(boxes(out).size(), 1u);
  // The placement shifts x by 100 and keeps the scale, so {0, 10, 0, 10} lands at {100, 110, 0,
  // 10}.
  EXPECT_TRUE(same(boxes(out)[0], zsize_tag{100, 110, 0, 10}));
  iclearplothints_impl(&out);
  iclearplothints_impl(&h);
  doc.docmode = 0;
}

TEST_F(ViewHintsTest, ItemsOfAnotherDocumentShowTheSelectionAnew) {
  zdoc_tag* oneup = addembeddoc(&doc, "ONEUP.QRD");
  zitem* root = newsectionitem();
  oneup->rootsection = makeitemnode(oneup, &root);
  additemnode(oneup, line(100, 0, 0, 10, 10), oneup->rootsection, nullptr);
  // The current document's own sections need nothing.
  const zenviron own = env("");
  refreshviewitemrecord(&own);
  EXPECT_EQ(hints.selchanged, 0);
  EXPECT_EQ(hints.extents, nullptr);
  // Through a one-up placed at (100, 0): the selection flag and the one-up's
  // place in the layout.
  zenviron e{};
  initenviron(oneup, oneup->rootsection, &e);
  e.depth = 1;
  e.hastransform = 1;
  e.transform = ztransform_tag{100, 0, 1, 0, 0, 1};
  refreshviewitemrecord(&e);
  EXPECT_EQ(hints.selchanged, 1);
  ASSERT_EQ(boxes(hints).size(), 1u);
  EXPECT_NEAR(boxes(hints)[0].xmin, 100, 0.1);
  EXPECT_NEAR(boxes(hints)[0].xmax, 110, 0.1);
  // No hints on the view: nothing to tell.
  iclearplothints_impl(&hints);
  // The clear has put selchanged back to 0, so the last check shows that a refresh without
  // hintsref leaves the record alone.
  view.hintsref = nullptr;
  refreshviewitemrecord(&e);
  view.hintsref = &hints;
  EXPECT_EQ(hints.selchanged, 0);
}

}  // namespace
