// Hole outlines from a view's lines of chosen rule types, and lines inside
// them.
#include <gtest/gtest.h>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/selfilter.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "iface/holes.h"
#include "iface/loops.h"
#include "korvid/context.h"

namespace {

// The fixture draws squares of a given rule type into a design, has hole outlines formed from the
// lines of the listed types, and asks whether single lines lie inside them. Design and view are
// made current for the length of a test and the former pair is put back afterwards. The holes
// belong to the test and are cleaned up by it or by TearDown.
class IfaceHoles : public ::testing::Test {
 protected:
  void SetUp() override {
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    iinitview_impl(&view);
    initenviron(&doc, doc.rootsection, &view.workenv);
    saveddoc = getcurdoc();
    savedview = getcurview();
    setcurdoc(&doc);
    setcurview(&view);
  }
  void TearDown() override {
    CleanUpHoleSecStruct(&holes);
    setcurdoc(saveddoc);
    setcurview(savedview);
    freeview(&view);
    freedoc(&doc);
    clearmsg();
  }
  void square(int first, float x, float y, float side, int16_t rule) {
    // The first corner is repeated at the end, so the fourth side can use i + 1 and closes the
    // square.
    const float c[5][2] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
    for (int i = 0; i < 4; ++i) {
      zlineitem* l = newlinexy(c[i][0], c[i][1], c[i + 1][0], c[i + 1][1]);
      // Sides are numbered 100 apart: a square from 100 takes 100, 200, 300 and 400, so the next
      // one can start at 500.
      l->itemnum = static_cast<uint16_t>(first + i * 100);
      l->typecode = rule;
      additemnode(&doc, l, doc.rootsection, nullptr);
    }
  }
  bool inside(float x0, float y0, float x1, float y1) {
    zitem* l = newlinexy(x0, y0, x1, y1);
    const bool r = IsLineInsideTheHoles(holes, l);
    ideleteitem_impl(&l);
    return r;
  }
  zdoc_tag doc{};
  zview_tag view{};
  zdoc_tag* saveddoc = nullptr;
  zview_tag* savedview = nullptr;
  zholesec* holes = nullptr;
};

TEST_F(IfaceHoles, LinesInsideOneHoleOfTheListedTypes) {
  square(100, 0, 0, 1, 2);
  square(500, 2, 0, 1, 2);
  square(900, 10, 0, 1, 3);  // not listed
  // A start value other than 0 shows that the call writes the count.
  int count = 7;
  EXPECT_EQ(FormHolesFromViewLinesOfType(&doc, &view, "2", &holes, &count), 1);
  // The count is 0 although holes were formed, so it cannot be read as the number of holes.
  EXPECT_EQ(count, 0);
  ASSERT_NE(holes, nullptr);
  struct Case {
    float x0, y0, x1, y1;
    bool inside;
  } cases[] = {
      {0.2f, 0.5f, 0.8f, 0.5f, true},
      {0.5f, 0.5f, 0.55f, 0.5f, true},    // exactly 0.05 long: tested
      {0.5f, 0.5f, 0.54f, 0.5f, false},   // shorter: never inside
      {0.5f, 0.5f, 2.5f, 0.5f, false},    // ends in two holes
      {10.2f, 0.5f, 10.8f, 0.5f, false},  // in a square of another type
  };
  // Both ends must lie in the same hole: the line from x 0.5 to 2.5 starts in the square at 0 and
  // ends in the one at 2, and fails.
  for (const Case& c : cases) EXPECT_EQ(inside(c.x0, c.y0, c.x1, c.y1), c.inside) << c.x0 << " " << c.x1;
  EXPECT_FALSE(IsLineInsideTheHoles(nullptr, nullptr));
  CleanUpHoleSecStruct(&holes);
  // A type that no line has is still a success, with no holes; -1 is for a missing document or
  // view.
  EXPECT_EQ(FormHolesFromViewLinesOfType(&doc, &view, "40", &holes, &count), 1);
  EXPECT_EQ(holes, nullptr);
  EXPECT_EQ(FormHolesFromViewLinesOfType(nullptr, &view, "2", &holes, &count), -1);
  EXPECT_EQ(FormHolesFromViewLinesOfType(&doc, nullptr, "2", &holes, &count), -1);
  EXPECT_EQ(holes, nullptr);
}

// The listed types stand in for whatever rule types the view itself shows.
TEST_F(IfaceHoles, ListReplacesTheViewsRuleTypeRestriction) {
  square(100, 0, 0, 1, 2);
  for (int kind : {SELK_GENTYPES, SELK_TYPES}) {
    // Empties the filter first, or the second pass would still carry the range of the first.
    idelseldata_impl(&view.viewfilter);
    iinitseldata_impl(&view.viewfilter);
    appendselrange(&view.viewfilter, kind, 1, 1);  // the view shows type 1 only
    int count = 0;
    EXPECT_EQ(FormHolesFromViewLinesOfType(&doc, &view, "2", &holes, &count), 1);
    EXPECT_NE(holes, nullptr) << kind;
    // Releases this pass's holes and clears the pointer, so the next pass cannot succeed on old
    // ones.
    CleanUpHoleSecStruct(&holes);
  }
}

}  // namespace
