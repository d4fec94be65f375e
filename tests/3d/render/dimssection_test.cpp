// The 3D dimensions and the shown bounding box as a flat section of items.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../renderfixture.h"
#include "3d/render/dims3d.h"
#include "3d/scene/projection.h"
#include "core/fold/foldscene.h"
#include "core/fold/measure3d.h"
#include "core/fold/render3d.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

// The name field has a fixed width, so the string is built from its full size without relying on a
// terminator, then cut after the last nonblank. A field of blanks gives an empty string, because
// npos + 1 wraps to 0.
std::string nameof(const zitemtree* n) {
  std::string s(n->header->name, sizeof n->header->name);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// One entry of a section. The node is borrowed from the tree, so it may be used only until that
// tree is deleted.
struct entry {
  std::string name;  // empty for items
  int number;
  zitemtree* node;
};

// Lists a section's entries in the order they are visited. A node with a header is a subsection,
// and its node can be passed back in to list the next level down.
std::vector<entry> entries(zitemtree* section) {
  std::vector<entry> out;
  foreachsectionentry(section, [&](zitemtree* n) {
    out.push_back({n->header != nullptr ? nameof(n) : std::string(), n->firstnum, n});
  });
  return out;
}

class DimsSection : public RenderDocTest {
 protected:
  // Adds a dimension along x at height y, with its extension lines starting 10 below it. The z
  // coordinates and the text stay zero from the braces, so the drawn text comes from the value.
  z3ddim* dim(float x0, float x1, float y = 0.0f) {
    auto* d = new z3ddim{};
    d->exts[0] = x0;
    d->exte[0] = x1;
    d->start[0] = x0;
    d->end[0] = x1;
    d->start[1] = d->end[1] = y;
    d->exts[1] = d->exte[1] = y - 10.0f;
    d->size = 5.0f;
    d->hsize = 2;
    d->width = 2;
    d->value = x1 - x0;
    d->formt = 'D';
    d->ndec = 1;
    state()->dims3d.push_back(d);
    return d;
  }
  // The carton is made before the camera is fitted, so that the fit has a design to work on.
  void SetUp() override {
    RenderDocTest::SetUp();
    carton();
    window800();
    fitcamera3d(doc_, &view_->camera, 800, 600, 4, 0.0f);
  }
};

TEST_F(DimsSection, DimensionsAndTheBoxBecomeNumberedSubsections) {
  dim(0, 100);
  // Placed second on purpose: once it is dropped, the names and numbers of those after it must
  // close up without a gap.
  z3ddim* tiny = dim(0, 0.005f);
  dim(0, 60, 20);
  dim(15, 115, 40);
  // Pushed straight into the selection, so that dropping the record also has to remove a pointer
  // to it.
  state()->dimsel.push_back(tiny);
  state()->bboxflag = 1;
  zitemtree* dims = make3ddimssection(doc_, &view_->camera, 0);
  ASSERT_NE(dims, nullptr);
  EXPECT_EQ(nameof(dims), "DIMS");
  // The dimension too short to draw leaves the document and its selection.
  EXPECT_EQ(state()->dims3d.size(), 3u);
  EXPECT_TRUE(state()->dimsel.empty());
  EXPECT_EQ(state()->dimselection, 0);

  const std::vector<entry> subs = entries(dims);
  ASSERT_EQ(subs.size(), 4u);
  const char* names[] = {"D1", "D2", "D3", "BBOX"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(subs[i].name, names[i]);
    EXPECT_EQ(subs[i].number, 10 * (i + 1));
  }
  for (int i = 0; i < 3; ++i) {
    const std::vector<entry> items = entries(subs[i].node);
    ASSERT_EQ(items.size(), 5u) << names[i];
    // The order within a dimension is fixed, and the tests below pick arrows and text by index: 2
    // and 3 are the arrows, 4 is the text.
    const int kinds[] = {ITEM_LINE, ITEM_LINE, ITEM_ARROW, ITEM_ARROW, ITEM_TEXT};
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(items[k].number, 100 * (k + 1));
      EXPECT_EQ(items[k].node->item->type, kinds[k]);
    }
  }
  const std::vector<entry> edges = entries(subs[3].node);
  ASSERT_EQ(edges.size(), 12u);
  for (const entry& e : edges) {
    ASSERT_EQ(e.node->item->type, ITEM_LINE);
    EXPECT_EQ(asline(e.node->item)->typecode, 208);
  }
  ideletetree_impl(&dims);
}

TEST_F(DimsSection, ArrowsRunFromTheTextToTheProjectedEnds) {
  const z3ddim* d = dim(0, 100);
  zitemtree* dims = make3ddimssection(doc_, &view_->camera, 0);
  ASSERT_NE(dims, nullptr);
  const std::vector<entry> items = entries(entries(dims)[0].node);
  ASSERT_EQ(items.size(), 5u);
  const zarrowitem* a1 = asarrow(items[2].node->item);
  const zarrowitem* a2 = asarrow(items[3].node->item);
  const ztextitem* t = astext(items[4].node->item);
  // The expected ends come from projecting the dimension's own ends with the camera that made the
  // section.
  float p1[2], p2[2];
  project3dpointflip(&view_->camera, d->start, 0, p1);
  project3dpointflip(&view_->camera, d->end, 0, p2);
  EXPECT_NEAR(a1->end.x, p1[0], 0.01f);
  EXPECT_NEAR(a1->end.y, p1[1], 0.01f);
  EXPECT_NEAR(a2->end.x, p2[0], 0.01f);
  EXPECT_NEAR(a2->end.y, p2[1], 0.01f);
  EXPECT_EQ(a1->typecode, 20);
  EXPECT_EQ(a1->headflags, 9);
  EXPECT_GT(a1->headsize, 0.0f);
  EXPECT_FLOAT_EQ(a1->headsize, a2->headsize);
  // The tails stop where the line meets the text's box, on either side of
  // the text, not at its middle.
  EXPECT_EQ(t->justify, 4);
  EXPECT_NEAR(t->cell.angle, 3.14159265f, 1e-5f);
  const float tx = t->cell.anchorx, ty = t->cell.anchory;
  const float hw = t->cell.width / 2, hh = t->cell.height / 2;
  for (const zarrowitem* a : {a1, a2}) {
    // The anchor is taken as the centre of the text's box, so a tail on the border is half a width
    // away in x or half a height away in y.
    const bool onborder = std::fabs(std::fabs(a->start.x - tx) - hw) < 0.01f ||
                          std::fabs(std::fabs(a->start.y - ty) - hh) < 0.01f;
    EXPECT_TRUE(onborder) << a->start.x << " " << a->start.y;
  }
  // The product is negative only when one tail is left of the text's centre and the other right of
  // it.
  EXPECT_LT((a1->start.x - tx) * (a2->start.x - tx), 0.0f);
  ideletetree_impl(&dims);
}

TEST_F(DimsSection, TheTextIsTheDimensionsOwnOrItsValueInItsFormat) {
  struct row {
    char letter;
    const char* own;
    float value;
    const char* text;
  };
  const row rows[] = {
      {'D', nullptr, 12.34f, "12.3"},  // one decimal place
      {'S', nullptr, 3.5f, "3`08"},    // sixteenths
      {'E', nullptr, 12.34f, "12.3"},  // any other letter decimal
      {'D', "WIDTH", 12.0f, "WIDTH"},
  };
  for (const row& r : rows) {
    // A record on the stack is enough here, since the text is made from the record alone.
    z3ddim d{};
    d.formt = r.letter;
    d.ndec = 1;
    d.value = r.value;
    if (r.own != nullptr) {
      std::strcpy(d.text, r.own);
      d.textlen = static_cast<int16_t>(std::strlen(r.own));
    }
    char buffer[kDimTextSize];
    const int16_t n = dim3dtext(&d, buffer);
    EXPECT_STREQ(buffer, r.text) << r.letter;
    EXPECT_EQ(n, static_cast<int16_t>(std::strlen(r.text)));
  }
}

TEST_F(DimsSection, TheSectionHangsUnderItsParentAfterTheLastNumber) {
  zitemtree* parent = newnamedtreenode("EDGES");
  addsectionnode(parent, "EDGES", 100, nullptr);
  zitemtree* sub = newnamedtreenode("L1");
  addsectionnode(sub, "L1", 5, parent);
  sub->header->parentnode = parent;
  // Neither dimensions nor a shown box: nothing is added.
  add3ddimssection(doc_, &view_->camera, 2400, 1200, parent);
  EXPECT_EQ(entries(parent).size(), 1u);

  dim(0, 100);
  z3dcamera camera = view_->camera;
  add3ddimssection(doc_, &camera, 2400, 1200, parent);
  EXPECT_TRUE(msgok());
  zitemtree* dims = findsubsection(parent, "DIMS");
  ASSERT_NE(dims, nullptr);
  // The last entry under the parent is number 5, and the new section goes 10 after it.
  EXPECT_EQ(dims->firstnum, 15);
  EXPECT_EQ(dims->header->classcode, 1000);
  // Projected for the picture's size, not the window's.
  const zarrowitem* a = asarrow(entries(entries(dims)[0].node)[2].node->item);
  // The size is set in the copy only after the call, so the section must have used the size passed
  // to it. The view's own camera is left as it was.
  camera.words[0] = 2400;
  camera.words[1] = 1200;
  float p1[2];
  project3dpointflip(&camera, state()->dims3d[0]->start, 0, p1);
  EXPECT_NEAR(a->end.x, p1[0], 0.01f);
  EXPECT_NEAR(a->end.y, p1[1], 0.01f);
  // The new section hangs under the parent, so this one call is the only delete.
  ideletetree_impl(&parent);
}

}  // namespace
