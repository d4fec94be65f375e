// Damaged input to the tear-away and face-strip code: huge or degenerate
// geometry, faces without outlines, empty lists. Each returns a status and
// leaves the data whole.
#include <cmath>
#include <vector>

#include "core/fold/creasegrooves.h"
#include "core/fold/manyholes.h"
#include "core/fold/tearaway.h"
#include "core/fold/tearends.h"
#include "core/fold/tearframes.h"
#include "core/fold/tearpath.h"
#include "core/fold/tearpieces.h"
#include "core/fold/tearsteps.h"
#include "core/mfg/loops.h"
#include "foldfixture.h"

namespace {

using foldtest::square;

class TearBadInput : public FoldDocTest {};

TEST_F(TearBadInput, HugeHolesAndZeroLengthStrips) {
  zholesec* holes = nullptr;
  zholesec** link = &holes;
  // The holes stand at x = 13, 16, up to 73 for i = 21, each of size 1 and 3 apart, so they stay
  // separate and inside the 100 by 50 face. Hole 0 is the damaged one: floats near 1e30 lie about
  // 7.6e22 apart, so an offset of 5 is lost and its corners coincide.
  for (int i = 0; i < 22; ++i) {
    zholesec* h = nullptr;
    newloop(&h);
    h->items = i == 0 ? square(1e30f, 1e30f, 5) : square(10.0f + 3.0f * i, 10, 1);
    buildlooptree(&h->items, &h->tree);
    *link = h;
    // Appending at the tail keeps the huge hole at the head of the list.
    link = &h->next;
  }
  zitemgroup* face = allocitemgroup();
  face->items = foldtest::outline({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
  face->next = nullptr;
  splitmanyholeface(&holes, face);
  int groups = 0;
  for (zitemgroup* g = face; g != nullptr; g = g->next) ++groups;
  EXPECT_GE(groups, 1);
  while (face != nullptr) {
    // The link is read before the group is freed, as it can't be followed afterwards.
    zitemgroup* next = face->next;
    idelitemlist_impl(&face->items);
    freeitemgroup(&face);
    face = next;
  }
  deletelooplist(&holes);
  // A crease of no length gets no groove.
  zfolddesign* d = design({square(0, 0, 10)});
  zitemgroup* chains = allocitemgroup();
  chains->items = newlinexy(5, 5, 5, 5);
  chains->next = nullptr;
  zitemgroup* quads = nullptr;
  zholesec* grooves = creasegrooves(d, &chains, &quads);
  EXPECT_EQ(grooves, nullptr);
  for (zitemgroup* g = chains; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
  freeitemgroups(chains);
}

TEST_F(TearBadInput, FacelessDesignsAndEmptyRecords) {
  zfolddesign* empty = design({});
  zcoord_tag s{0, 0}, e{};
  EXPECT_EQ(findtearend(doc_, empty, 0, nullptr, &s, &e, nullptr), nullptr);
  EXPECT_EQ(initialtearend(doc_, empty, 0, &e), nullptr);
  // Zeroed, so the first call sees a null design; the calls after it see a design with no faces.
  zTearAwayAnimData t{};
  EXPECT_EQ(findtearpath(doc_, &t), nullptr);
  t.design = empty;
  EXPECT_FALSE(untearlast(doc_, &t));
  EXPECT_FALSE(mergetearstep(doc_, &t));
  EXPECT_FALSE(marktearablesteps(&t, true));
  EXPECT_EQ(swaptearpieces(doc_, nullptr), 3);
  // Nothing to compare here: the call passes by returning.
  countanimframes(nullptr);
  EXPECT_EQ(newanimframe(nullptr, nullptr), nullptr);
  // A face without an outline in a tear.
  zfolddesign* d = design({square(0, 0, 10)});
  zfoldface* bare = newfoldface();
  // The bare face follows a sound one, so a walk over the design's faces reaches both.
  d->facelist->next = bare;
  t.design = d;
  t.startface = bare;
  findtearpath(doc_, &t);
  cleartearawaydata(&t);
  // Tear marks off every outline change nothing.
  zitem* marks = newlinexy(500, 500, 510, 500);
  asline(marks)->typecode = 205;
  zfolddesign* whole = design({square(0, 0, 10)});
  whole->tearparts = 1;
  // One part whose face list is empty.
  std::vector<std::vector<ztearpiecefaceentry>> pieces(1);
  int maxno = 0;
  buildpiecedesigns(doc_, nullptr, whole, pieces, marks, &maxno);
  // Fatal on failure, because the next line dereferences the piece linked behind the whole design.
  ASSERT_NE(whole->next, nullptr);
  EXPECT_EQ(whole->next->facelist, nullptr);  // a piece without faces
  idelitemlist_impl(&marks);
}

}  // namespace
