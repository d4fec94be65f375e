// Outline pieces of hand-built faces: loops, the edge two faces share kept
// once, guide rules dropped and cuts written first.
#include "core/fold/faceedgemodel.h"

#include <vector>

#include "core/geom/itemends.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

using foldtest::outline;
using foldtest::square;

namespace {

struct Edge {
  float x0, y0, x1, y1;
  int code;
};

std::vector<Edge> edges(const zitem* l) {
  std::vector<Edge> out;
  for (; l != nullptr; l = l->next) {
    zcoord_tag a{}, b{};
    itemends(l, &a, &b);
    out.push_back({a.x, a.y, b.x, b.y, ashdr(const_cast<zitem*>(l))->typecode});
  }
  return out;
}

bool vertical(const Edge& e, float x) { return e.x0 == x && e.x1 == x; }

}  // namespace

class FaceEdgeModel : public FoldDocTest {};

TEST_F(FaceEdgeModel, ASharedEdgeIsWrittenByTheEarlierFaceOnly) {
  // Two squares side by side, each drawing the crease x = 10 (rule 2).
  zitem* left = outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  ashdr(left->next)->typecode = 2;
  zitem* right = outline({{10, 0}, {20, 0}, {20, 10}, {10, 10}});
  ashdr(right->next->next->next)->typecode = 2;
  zfolddesign* d = design({left, right, square(40, 0, 5)});
  zfaceedgemodel* m = faceedgemodel(d);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->nfaces, 3);
  const std::vector<Edge> a = edges(faceedgeitems(m, 1)), b = edges(faceedgeitems(m, 2));
  ASSERT_EQ(a.size(), 4u);
  ASSERT_EQ(b.size(), 3u);
  int creases = 0;
  for (const Edge& e : a) creases += vertical(e, 10) && e.code == 2;
  EXPECT_EQ(creases, 1);
  for (const Edge& e : b) EXPECT_FALSE(vertical(e, 10)) << e.y0;
  // Cuts lead the first face's list; the crease follows them.
  EXPECT_EQ(a.back().code, 2);
  // A face apart from the others keeps its whole outline.
  EXPECT_EQ(edges(faceedgeitems(m, 3)).size(), 4u);
  EXPECT_EQ(faceedgeitems(m, 4), nullptr);
  freefaceedgemodel(&m);
  EXPECT_EQ(m, nullptr);
}

TEST_F(FaceEdgeModel, GuideRulesGoAndEachLoopStaysWhole) {
  // The outer square with a guide line (rule 101) on its top edge, split in
  // two collinear cuts along the bottom, then a hole loop.
  zitem* outer = outline({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}});
  ashdr(outer->next->next->next)->typecode = 101;
  zitem* hole = square(3, 3, 2);
  zitem* last = outer;
  while (last->next != nullptr) last = last->next;
  last->next = hole;
  zfolddesign* d = design({outer});
  zfaceedgemodel* m = faceedgemodel(d);
  ASSERT_NE(m, nullptr);
  const std::vector<Edge> e = edges(faceedgeitems(m, 1));
  // The bottom cuts are one again, the guide line is gone, the hole's four
  // edges follow the outline's.
  int guides = 0, bottom = 0, inner = 0;
  for (const Edge& x : e) {
    guides += x.code == 101;
    bottom += x.y0 == 0 && x.y1 == 0;
    inner += x.x0 >= 3 && x.x0 <= 5 && x.y0 >= 3 && x.y0 <= 5;
  }
  EXPECT_EQ(guides, 0);
  EXPECT_EQ(bottom, 1);
  EXPECT_EQ(inner, 4);
  freefaceedgemodel(&m);
  EXPECT_EQ(faceedgemodel(nullptr), nullptr);
}
