// Folds of a new 3D design split at crossings, short pieces dropped, shared
// names numbered along the line, curved creases found and stray folds
// dropped once the faces are known.
#include "core/fold/foldsplit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/unfolded.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

zitem* crease(float x0, float y0, float x1, float y1, int16_t code = 2) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = code;
  return l;
}

// An arc about (cx, cy) from angle a0 turning by sweep (counter-clockwise
// when positive).
zitem* arc(float cx, float cy, float r, float a0, float sweep, int16_t code = 2) {
  zlineitem* l = newlinexy(cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a0 + sweep),
                           cy + r * std::sin(a0 + sweep));
  l->geom.radius = r;
  l->geom.centrex = cx;
  l->geom.centrey = cy;
  l->geom.sweep = sweep;
  l->geom.length = r * std::fabs(sweep);
  l->typecode = code;
  return l;
}

class FoldSplit : public ::testing::Test {
 protected:
  void SetUp() override {
    clearmsg();
    d_ = newfolddesign();
    d_->partnum = 1;
  }
  void TearDown() override {
    for (zitem* c : cuts_) idelitemlist_impl(&c);
    cuts_.clear();
    freefoldlist(&d_->foldlist);
    freefolddesign(d_);
    clearmsg();
  }
  // The folds from single creases, named by the given texts.
  void folds(std::vector<zitem*> creases, std::vector<std::string> names) {
    d_->foldlist = buildfoldlist(std::move(creases), names);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    for (zfold* f = d_->foldlist; f != nullptr; f = f->masterlink) v.push_back(f->name != nullptr ? f->name : "");
    return v;
  }
  std::vector<float> lengths() const {
    std::vector<float> v;
    for (zfold* f = d_->foldlist; f != nullptr; f = f->masterlink) v.push_back(listlength(f->items));
    return v;
  }
  zfolddesign* d_ = nullptr;
  std::vector<zitem*> cuts_;
};

TEST_F(FoldSplit, CrossingFoldsAreBothSplitAndNamedAlongThemselves) {
  folds({crease(0, 30, 100, 30), crease(50, 0, 50, 60)}, {"(,1.00)", "(,2.00)"});
  EXPECT_EQ(splitfoldsatcrossings(nullptr, cuts_, d_, nullptr), 2);
  EXPECT_EQ(names(), (std::vector<std::string>{"(,1.00)#1", "(,1.00)#2", "(,2.00)#1", "(,2.00)#2"}));
  const std::vector<float> l = lengths();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_NEAR(l[0], 50, 1e-3);
  EXPECT_NEAR(l[1], 50, 1e-3);
  EXPECT_NEAR(l[2], 30, 1e-3);
  zfold* second = d_->foldlist->masterlink;
  EXPECT_NEAR(second->start[0], 50, 1e-3);
  EXPECT_NEAR(second->end[0], 100, 1e-3);
  EXPECT_NEAR(second->mid[0], 75, 1e-3);
}

TEST_F(FoldSplit, CrossingsNearAnEndSplitOnlyTheCrossedMiddle) {
  // 3 from the long fold's start: inside min(4, 25); the short fold is
  // crossed at its middle and splits.
  folds({crease(0, 0, 100, 0), crease(3, -10, 3, 10)}, {"a", "b"});
  EXPECT_EQ(splitfoldsatcrossings(nullptr, cuts_, d_, nullptr), 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b#1", "b#2"}));
  // A quarter of a short item: a fold of 12 crossed 3.5 from its end is
  // split with h 4 only when 3.5 > min(4, 3).
  TearDown();
  SetUp();
  folds({crease(0, 0, 12, 0), crease(8.5f, -1, 8.5f, 1)}, {"c", ""});
  splitfoldsatcrossings(nullptr, cuts_, d_, nullptr);
  EXPECT_EQ(names()[0], "c#1");
}

TEST_F(FoldSplit, CutsSplitFoldsAndShortPiecesLoseTheirNumber) {
  folds({crease(0, 0, 100, 0)}, {"n"});
  cuts_ = {crease(30, -5, 30, 5, 1), crease(60, -5, 60, 5, 1), crease(98.8f, -5, 98.8f, 5, 1),
           crease(80, -5, 80, 5, 3)};
  zconvsettings set;
  set.extcrease = 1.0f;  // h 0.5: the cut 1.2 from the end splits too
  EXPECT_EQ(splitfoldsatcrossings(nullptr, cuts_, d_, &set), 3);
  EXPECT_EQ(names(), (std::vector<std::string>{"n#1", "n#2", "n#3"}));
  const std::vector<float> l = lengths();
  EXPECT_NEAR(l[2], 38.8f, 1e-3);
  // A cut ending short of the fold by more than the gap does not split it.
  TearDown();
  SetUp();
  folds({crease(0, 0, 100, 0)}, {"m"});
  cuts_ = {crease(50, 0.8f, 50, 10, 1)};
  set.extcrease = 8.0f;
  set.fixgap = 0.5f;
  EXPECT_EQ(splitfoldsatcrossings(nullptr, cuts_, d_, &set), 0);
  set.fixgap = 1.0f;
  EXPECT_EQ(splitfoldsatcrossings(nullptr, cuts_, d_, &set), 1);
  // An unnamed fold's pieces stay unnamed.
  TearDown();
  SetUp();
  folds({crease(0, 0, 100, 0)}, {""});
  cuts_ = {crease(50, -5, 50, 5, 1)};
  EXPECT_EQ(splitfoldsatcrossings(nullptr, cuts_, d_, nullptr), 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"", ""}));
}

TEST_F(FoldSplit, ShortFoldsAreDropped) {
  folds({crease(0, 0, 1.4f, 0), crease(0, 10, 1.6f, 10), crease(0, 20, 50, 20)}, {"a", "b", "c"});
  dropshortfolds(d_);
  EXPECT_EQ(names(), (std::vector<std::string>{"b", "c"}));
}

TEST_F(FoldSplit, SharedNamesAreNumberedByTheirMiddles) {
  folds({crease(60, 0, 90, 0), crease(0, 0, 20, 0), crease(30, 0, 50, 0), crease(0, 5, 9, 5),
         crease(0, 9, 9, 9)},
        {"s", "s", "s", "t#1", "t#1"});
  numberfoldnames(nullptr, d_);
  // Along the first fold's line: the fold at 0..20 comes first.
  EXPECT_EQ(names(), (std::vector<std::string>{"s#3", "s#1", "s#2", "t#1", "t#1"}));
}

TEST_F(FoldSplit, MoreThan99FoldsOfOneNameAreAllNumbered) {
  std::vector<zitem*> c;
  std::vector<std::string> n;
  for (int k = 0; k < 120; ++k) {
    c.push_back(crease(k * 10.0f, 0, k * 10.0f + 5, 0));
    n.push_back("x");
  }
  folds(c, n);
  numberfoldnames(nullptr, d_);
  const std::vector<std::string> v = names();
  ASSERT_EQ(v.size(), 120u);
  EXPECT_EQ(v[0], "x#1");
  EXPECT_EQ(v[98], "x#99");
  EXPECT_EQ(v[119], "x#120");
}

TEST_F(FoldSplit, CurvedCreasesAreArcsBeziersAndBentChains) {
  struct Case {
    const char* what;
    std::vector<zitem*> items;
    int curved;
  };
  std::vector<Case> cases;
  cases.push_back({"straight 206", {crease(0, 0, 100, 0, 206)}, 0});
  cases.push_back({"arc 206", {arc(0, 0, 50, 0, 1.0f, 206)}, 1});
  cases.push_back({"arc of rule 2", {arc(0, 0, 50, 0, 1.0f, 2)}, 0});
  cases.push_back({"bent chain 206", {crease(0, 0, 50, 0, 206), crease(50, 0, 100, 2, 206)}, 2});
  cases.push_back({"straight chain 206", {crease(0, 0, 50, 0, 206), crease(50, 0, 100, 0, 206)}, 0});
  for (Case& c : cases) {
    zitem* chain = nullptr;
    zitem* tail = nullptr;
    for (zitem* i : c.items) appenditemtail(i, &chain, &tail);
    zfold* f = newfold();
    f->items = chain;
    d_->foldlist = f;
    zitem* got = findcurvedcreases(d_);
    int n = 0;
    for (zitem* i = got; i != nullptr; i = i->next) ++n;
    EXPECT_EQ(n, c.curved) << c.what;
    idelitemlist_impl(&got);
    freefoldlist(&d_->foldlist);
  }
  // A curved crease drawn as a Bezier comes back as lines and arcs.
  zbezieritem* b = nullptr;
  allocitem(reinterpret_cast<zitem**>(&b), ITEM_BEZIER);
  b->typecode = 206;
  b->p[0] = {0, 0};
  b->p[1] = {30, 40};
  b->p[2] = {70, 40};
  b->p[3] = {100, 0};
  zfold* f = newfold();
  f->items = b;
  d_->foldlist = f;
  zitem* got = findcurvedcreases(d_);
  ASSERT_NE(got, nullptr);
  for (const zitem* i = got; i != nullptr; i = i->next) EXPECT_EQ(i->type, ITEM_LINE);
  idelitemlist_impl(&got);
  freefoldlist(&d_->foldlist);
}

TEST_F(FoldSplit, StrayFoldsGo) {
  // Two faces sharing the left edge of face b; a crease of length 3 in
  // face a's outline, from (0, 0) to (0, 3).
  zfoldface* a = newfoldface();
  zfoldface* b = newfoldface();
  auto twoface = [&](float len, float along) {
    idelitemlist_impl(&a->outlineitems);
    a->outlineitems = crease(0, 0, 0, along, 2);
    zfold* f = newfold();
    f->items = crease(0, 0, 0, len, 2);
    f->start[0] = 0;
    f->start[1] = 0;
    f->end[0] = 0;
    f->end[1] = len;
    f->mid[0] = 0;
    f->mid[1] = len / 2;
    f->firstface = a;
    f->secondface = b;
    d_->foldlist = f;
    dropstrayfolds(nullptr, d_);
    const bool kept = d_->foldlist != nullptr;
    freefoldlist(&d_->foldlist);
    return kept;
  };
  EXPECT_FALSE(twoface(1.9f, 3.0f));
  EXPECT_TRUE(twoface(1.9f, 2.8f));
  EXPECT_FALSE(twoface(0.4f, 0.0f));
  EXPECT_TRUE(twoface(2.0f, 3.0f));
  // One face: kept on a crease guide only.
  zfold* f = newfold();
  f->items = crease(10, 0, 10, 20, 2);
  f->mid[0] = 10;
  f->mid[1] = 10;
  f->firstface = a;
  d_->foldlist = f;
  std::vector<zitem*> guides{crease(10, -5, 10, 30, 2)};
  dropstrayfolds(&guides, d_);
  EXPECT_NE(d_->foldlist, nullptr);
  // A guide on the fold's line but well past its end does not keep it.
  std::vector<zitem*> beyond{crease(10, 40, 10, 60, 2)};
  dropstrayfolds(&beyond, d_);
  EXPECT_EQ(d_->foldlist, nullptr);
  idelitemlist_impl(&beyond[0]);
  f = newfold();
  f->items = crease(10, 0, 10, 20, 2);
  f->firstface = a;
  d_->foldlist = f;
  dropstrayfolds(nullptr, d_);
  EXPECT_EQ(d_->foldlist, nullptr);
  idelitemlist_impl(&guides[0]);
  freefoldface(a);
  freefoldface(b);
}

TEST(CreaseSplit, CutsCrossingCreasesCutBoth) {
  struct Case {
    const char* what;
    float cx;            // the cut runs along x = cx
    float cy0, cy1;
    int pieces;          // in split
    float creasestart;   // of the crease after the split
  };
  const Case cases[] = {
      {"across at 30", 30, -10, 10, 2, 30},
      {"across at 70", 70, -10, 10, 2, 0},
      {"ending on the crease", 30, 0.005f, 10, 0, 0},
      {"near the crease's end", 99.995f, -10, 10, 1, 0},
  };
  for (const Case& c : cases) {
    std::vector<zitem*> items{crease(0, 0, 100, 0, 2), crease(c.cx, c.cy0, c.cx, c.cy1, 1)};
    std::vector<zitem*> split;
    std::vector<size_t> source;
    splitcreasesatcuts(&items, &split, &source);
    EXPECT_EQ(static_cast<int>(split.size()), c.pieces) << c.what;
    EXPECT_EQ(source.size(), split.size()) << c.what;
    const zgeomline& g = asline(items[0])->geom;
    EXPECT_NEAR(std::min(g.startx, g.endx), c.creasestart, 1e-3) << c.what;
    if (c.pieces == 2) {
      // The shorter part of the crease is the piece.
      EXPECT_NEAR(asline(split[1])->geom.length, 30, 1e-3) << c.what;
      EXPECT_EQ(source[1], 0u);
      EXPECT_EQ(source[0], 1u);
    }
    for (zitem* i : items) idelitemlist_impl(&i);
    for (zitem* i : split) idelitemlist_impl(&i);
  }
}

TEST_F(FoldSplit, OpenFoldSidesTakeTheFaceRunningTheirWay) {
  auto square = [](float x, float y) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    const float p[5][2] = {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}, {x, y}};
    for (int k = 0; k < 4; ++k) appenditemtail(crease(p[k][0], p[k][1], p[k + 1][0], p[k + 1][1], 1), &head, &tail);
    return head;
  };
  zfoldface* left = newfoldface();
  left->outlineitems = square(-10, 0);
  zfoldface* right = newfoldface();
  right->outlineitems = square(0, 0);
  left->next = right;
  d_->facelist = left;
  folds({crease(0, 0, 0, 10)}, {"f"});
  EXPECT_EQ(matchfoldfaces(d_), 2);
  EXPECT_EQ(d_->foldlist->firstface, left);
  EXPECT_EQ(d_->foldlist->secondface, right);
  // Only the face whose outline runs against the first side: none for it.
  d_->foldlist->firstface = d_->foldlist->secondface = nullptr;
  left->next = nullptr;
  d_->facelist = right;
  EXPECT_EQ(matchfoldfaces(d_), 1);
  EXPECT_EQ(d_->foldlist->firstface, nullptr);
  EXPECT_EQ(d_->foldlist->secondface, right);
  d_->facelist = nullptr;
  freefoldface(left);
  freefoldface(right);
}

TEST_F(FoldSplit, FoldsLeftWithoutAFaceMoveToTheOpenList) {
  zfoldface* face = newfoldface();
  {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    const float p[5][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    for (int k = 0; k < 4; ++k) appenditemtail(crease(p[k][0], p[k][1], p[k + 1][0], p[k + 1][1], 1), &head, &tail);
    face->outlineitems = head;
  }
  d_->facelist = face;
  // Along the face's left side (runs down it), across the middle of the
  // face, and far from it.
  folds({crease(0, 10, 0, 0), crease(5, 0, 5, 10), crease(50, 0, 50, 10)}, {"side", "inner", "far"});
  zfold* open = nullptr;
  EXPECT_EQ(matchfoldfaces(d_, &open), 1);
  EXPECT_EQ(names(), std::vector<std::string>{"side"});
  EXPECT_EQ(d_->nfolds, 1);
  std::vector<std::string> moved;
  for (zfold* f = open; f != nullptr; f = f->masterlink) moved.push_back(f->name);
  EXPECT_EQ(moved, (std::vector<std::string>{"inner", "far"}));
  while (open != nullptr) {
    zfold* f = open;
    open = f->masterlink;
    freefold(f);
  }
  d_->facelist = nullptr;
  freefoldface(face);
}

}  // namespace
