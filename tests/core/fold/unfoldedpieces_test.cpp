// Lines of a flat design of several pieces handed to the pieces they lie
// on, cut at the pieces' outlines.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/unfoldedpieces.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

zitem* crease(float x0, float y0, float x1, float y1) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = 2;
  return l;
}

TEST(PieceLines, ChainsAlongTheOutlineAreFlaggedWhole) {
  zitem* outline = foldtest::square(0, 0, 100);
  struct zcase {
    const char* what;
    std::vector<std::array<float, 4>> lines;
    std::vector<char> along;
  };
  const zcase cases[] = {
      {"a chain lying 0.1 inside the bottom edge", {{10, 0.1f, 50, 0.1f}, {50, 0.1f, 90, 0.1f}}, {1, 1}},
      {"a chain leaving the edge in its second item", {{10, 0.1f, 50, 0.1f}, {50, 0.1f, 50, 40}}, {0, 0}},
      {"0.25 inside the edge is off it", {{10, 0.25f, 90, 0.25f}}, {0}},
      {"two separate lines judged apart", {{10, 0.1f, 40, 0.1f}, {60, 10, 60, 90}}, {1, 0}},
  };
  for (const zcase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<zitem*> lines;
    for (const auto& l : c.lines) lines.push_back(crease(l[0], l[1], l[2], l[3]));
    EXPECT_EQ(chainsalongoutline(lines, outline), c.along);
    for (zitem* l : lines) idelitemlist_impl(&l);
  }
  idelitemlist_impl(&outline);
}

class PieceLinesDoc : public FoldDocTest {};

TEST_F(PieceLinesDoc, ALineOverTwoPiecesGivesEachItsPartAndLinesOnAnOutlineGo) {
  zitem* a = foldtest::square(0, 0, 100);
  zitem* b = foldtest::square(120, 0, 100);
  zfoldface* shapes = pieceshapes({a, b});
  std::vector<zitem*> lines{crease(-10, 30, 230, 30), nullptr, crease(10, 0.05f, 90, 0.05f), crease(150, 10, 150, 50)};
  std::vector<std::vector<zpieceline>> given = givepiecelines(doc_, shapes, &lines);
  for (zitem* l : lines) EXPECT_EQ(l, nullptr);
  ASSERT_EQ(given.size(), 2u);
  // The first piece: the part 0..100 of the long line; the line on its
  // outline is gone.
  ASSERT_EQ(given[0].size(), 1u);
  EXPECT_EQ(given[0][0].source, 0u);
  EXPECT_NEAR(asline(given[0][0].item)->geom.length, 100.0f, 1e-3f);
  // The second: its part 120..220 and its own crease, in line order.
  ASSERT_EQ(given[1].size(), 2u);
  EXPECT_EQ(given[1][0].source, 0u);
  EXPECT_NEAR(asline(given[1][0].item)->geom.length, 100.0f, 1e-3f);
  EXPECT_EQ(given[1][1].source, 3u);
  // The shapes' outlines carry the kept lines after their cut lines, which
  // are all of rule 1.
  int cuts = 0, others = 0;
  for (const zitem* i = shapes->next->outlineitems; i != nullptr; i = i->next)
    (static_cast<const zitemhdr*>(i)->typecode == 1 ? cuts : others) += 1;
  EXPECT_EQ(cuts, 4);
  EXPECT_EQ(others, 2);
  for (auto& v : given)
    for (zpieceline& l : v) idelitemlist_impl(&l.item);
  freepieceshapes(&shapes);
  EXPECT_EQ(shapes, nullptr);
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
}

}  // namespace
