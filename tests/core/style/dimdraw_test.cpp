// Exploding dimensions into lines, arrowheads and text runs within one
// drawing pass.
#include "core/style/dimdraw.h"

#include <cmath>

#include "core/model/itemlist.h"
#include "core/style/dimfields.h"
#include "core/style/dimfit.h"
#include "core/style/dimsettings.h"
#include "core/ws/tempdocs.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

// Checks how dimensions break up into lines and text when two of them share an extension line. The
// fixture's dimensions stay out of the document, so the tests delete them along with the lists
// igetplottextitem hands back. What a pass has drawn is remembered with the document, so the
// result for one dimension depends on those exploded before it until freedimlines ends the pass.
// TearDown calls that too, before the base class takes its turn.
class DimDraw : public CmdDocTest {
 protected:
  void SetUp() override {
    CmdDocTest::SetUp();
    newemptydoc(&doc_, "");
    resetdocworksection(&doc_, &view_);
    doc_.unitscale = 1.0f;
  }
  void TearDown() override {
    freedimlines(&doc_);
    CmdDocTest::TearDown();
  }
  // With 0 and 20 the dimension line runs along y = 0, the feet lie at y = -10 and the text sits
  // at (10, 1). The arrowhead fields e1 and e2 are left to textfitcheck, which comes last because
  // it needs the text measured and in place.
  zitem* distance(float x1, float x2) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_DIM1);
    auto* d = static_cast<zdimitem*>(item);
    d->typecode = 20;
    d->pts.kind = ITEM_DIM1;
    d->pts.a = {x1, 0};
    d->pts.b = {x2, 0};
    d->pts.g = {x1, -10};
    d->pts.h = {x2, -10};
    d->value = x2 - x1;
    d->cell.size = 2.0f;
    applydimformat(&doc_, 'D', 0, 0, d);
    setdimtextpos(d, zcoord_tag{(x1 + x2) / 2, 1});
    remeasuredimtext(&doc_, d);
    textfitcheck(&doc_, d, 2, zcoord_tag{0, 0}, -1.0f, 0.0f, 0.0f);
    return item;
  }
  // Vertical lines of the exploded list at x.
  static int verticalsat(const zitem* list, float x) {
    int n = 0;
    for (const zitem* i = list; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      const zgeomline& g = asline(i)->geom;
      // Both ends must lie at x, so slanted strokes do not count.
      if (std::fabs(g.startx - x) < 0.01f && std::fabs(g.endx - x) < 0.01f && std::fabs(g.starty - g.endy) > 1.0f) ++n;
    }
    return n;
  }
};

TEST_F(DimDraw, SharedExtensionLineIsDrawnOnce) {
  zitem* left = distance(0, 20);
  zitem* right = distance(20, 40);
  zitem* a = nullptr;
  zitem* b = nullptr;
  igetplottextitem(&doc_, &view_, false, left, &a);
  igetplottextitem(&doc_, &view_, false, right, &b);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(verticalsat(a, 0.0f), 1);
  // The sum leaves open which of the two dimensions draws the line at 20.
  EXPECT_EQ(verticalsat(a, 20.0f) + verticalsat(b, 20.0f), 1);
  EXPECT_EQ(verticalsat(b, 40.0f), 1);
  // The dimension's text is among its runs.
  bool text = false;
  for (const zitem* i = a; i != nullptr; i = i->next) text = text || i->type == ITEM_TEXT;
  EXPECT_TRUE(text);
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
  // A new pass draws it again.
  freedimlines(&doc_);
  igetplottextitem(&doc_, &view_, false, right, &b);
  EXPECT_EQ(verticalsat(b, 20.0f), 1);
  idelitemlist_impl(&b);
  ideleteitem_impl(&left);
  ideleteitem_impl(&right);
}

TEST_F(DimDraw, ItemsWithoutAnnotationGiveNothing) {
  zitem* image = nullptr;
  allocitem(&image, ITEM_IMAGE);
  zitem* out = nullptr;
  igetplottextitem(&doc_, &view_, false, image, &out);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(msgok());
  ideleteitem_impl(&image);
}

}  // namespace
