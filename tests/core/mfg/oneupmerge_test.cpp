// Cut-rule loops of designs and the outlines of the one-ups placed on a
// sheet: gaps closed, touching outlines merged, one outline per design.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "core/mfg/oneupmerge.h"
#include "core/mfg/rubberchainservices.h"
#include "core/mfg/treemoves.h"
#include "core/mfg/wasteregions.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/style/ruletypes.h"

namespace {

using Points = std::vector<std::pair<float, float>>;

class OneUpMerge : public DesignTest {
 protected:
  // A one-up of the named design at the placement; the design is drawn on
  // first use from the closed polygons (each edge a cut, rule 1), leaving
  // out the edge at gapedge (-1 none) shortened by gap at its end. Without
  // a number the one-ups are numbered 10, 20, ... in turn.
  zitemtree* oneup(const char* file, const ztransform_tag& t, const std::vector<Points>& rings = {},
                   float gap = 0, int gapedge = -1, int number = 0, int16_t cls = 0) {
    if (l1 == nullptr) l1 = addsection(doc.rootsection, "L1", 100);
    zitemtree* n = newnamedtreenode("N");
    n->kind = TREE_INCLUDE;
    ++count;
    n->firstnum = n->lastnum = static_cast<int16_t>(number != 0 ? number : count * 10);
    makeincludeplacement(n, file, &t, &doc);
    n->header->classcode = cls;
    zdoc_tag* d = n->header->placement->document;
    if (d->rootsection == nullptr) {
      d->rootsection = newnamedtreenode("");
      initenviron(d, d->rootsection, &d->workenv);
      zitemtree* g = addsection(d->rootsection, "GEOM", 100);
      int num = 100;
      for (const Points& ring : rings)
        for (size_t k = 0; k < ring.size(); ++k) {
          auto a = ring[k], b = ring[(k + 1) % ring.size()];
          if (static_cast<int>(k) == gapedge) {
            const float len = std::hypot(b.first - a.first, b.second - a.second);
            b.first -= (b.first - a.first) / len * gap;
            b.second -= (b.second - a.second) / len * gap;
          }
          additemnode(d, line(num, a.first, a.second, b.first, b.second), g, nullptr);
          num += 10;
        }
    }
    l1 = findsection(&doc, doc.rootsection, "L1");
    ijointree_impl(n, l1);
    return n;
  }
  zenviron l1env() {
    zenviron e{};
    initenviron(&doc, findsection(&doc, doc.rootsection, "L1"), &e);
    return e;
  }
  static int countnodes(const zpathlist* l) {
    int n = 0;
    for (; l != nullptr; l = l->next) ++n;
    return n;
  }
  static ztransform_tag at(float x, float y) { return {x, y, 1, 0, 0, 1}; }
  zitemtree* l1 = nullptr;
  int count = 0;
};

const Points kRect = {{0, 0}, {100, 0}, {100, 60}, {0, 60}};

TEST_F(OneUpMerge, CutLoopsCloseSmallGaps) {
  for (float gap : {0.0f, 0.5f}) {
    zitemtree* n = oneup(gap == 0 ? "R0" : "R5", at(0, 0), {kRect}, gap, 1);
    zholesec* loops = cutruleloops(n->header->placement->document, 0, false);
    zholesec* largest = findlargestloop(loops);
    ASSERT_NE(largest, nullptr) << gap;
    zitem* c = copyloopitems(largest);
    EXPECT_NEAR(std::fabs(calcchainarea(c)), 6000, 60) << gap;
    idelitemlist_impl(&c);
    deletelooplist(&loops);
  }
  // A design without cuts has no loops.
  zitemtree* empty = oneup("EMPTY", at(0, 0), {});
  EXPECT_EQ(cutruleloops(empty->header->placement->document, 0, false), nullptr);
}

TEST_F(OneUpMerge, CoarseSpecialRulesAreExpandedFineOnesCutPlainly) {
  // A 100 x 60 rectangle whose top edge is a scallop rule of generic type 4
  // (stored as 15): arcs of radius 2 are coarse and followed, radius 1 is
  // fine and traced as the straight cut.
  struct Case {
    const char* file;
    float repeat, width;
    bool coarse;
  };
  for (const Case& c : {Case{"SC2", 4, 2, true}, Case{"SC1", 2, 1, false}}) {
    zitemtree* n = oneup(c.file, at(0, 0), {});
    zdoc_tag* d = n->header->placement->document;
    deftypesrecord(d);
    definevarbyname(d, "TYPES.TP1.");
    for (const auto& [name, value] : {std::pair<const char*, float>{"TYPES.TP1.TCODE", 41},
                                      {"TYPES.TP1.GENTP", 15},
                                      {"TYPES.TP1.SCALOP", c.repeat},
                                      {"TYPES.TP1.WIDTH", c.width}})
      setrealvarbyname(d, name, value);
    setrealvarbyname(d, "TYPES.NTYPE", 1);
    clearmsg();
    const zruletype* rt = findruletype(d, 41);
    ASSERT_NE(rt, nullptr);
    ASSERT_EQ(rt->gentype, 4);
    zitemtree* g = findsection(d, d->rootsection, "GEOM");
    const float corner[5][2] = {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}};
    for (int k = 0; k < 4; ++k)
      additemnode(d, line(100 + 10 * k, corner[k][0], corner[k][1], corner[k + 1][0], corner[k + 1][1], k == 2 ? 41 : 1),
                  g, nullptr);
    zlineitem* probe = newlinexy(0, 0, 40, 0);
    probe->typecode = 41;
    float height = 0;
    EXPECT_NEAR(samplespecialrule(d, probe, &height), c.width, 0.01) << c.file;
    EXPECT_EQ(iscoarsespecialrule(d, probe, nullptr), c.coarse) << c.file;
    zitem* probeitem = probe;
    idelitemlist_impl(&probeitem);
    zholesec* loops = cutruleloops(d, 0, false);
    zholesec* largest = findlargestloop(loops);
    ASSERT_NE(largest, nullptr) << c.file;
    zitem* outline = copyloopitems(largest);
    zsize_tag e;
    itemlistextent(outline, &e);
    int arcs = 0;
    for (zitem* it = outline; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE && asline(it)->geom.radius > 0 && asline(it)->geom.sweep != 0) ++arcs;
    if (c.coarse) {
      EXPECT_GT(arcs, 10) << c.file;
      // 25 scallops of radius 2 along the edge change the area by some 150.
      EXPECT_GT(std::fabs(std::fabs(calcchainarea(outline)) - 6000), 100) << c.file;
      EXPECT_NEAR(e.xmax - e.xmin, 100, 0.01) << c.file;
    } else {
      EXPECT_EQ(arcs, 0) << c.file;
      EXPECT_NEAR(e.ymax, 60, 0.01) << c.file;
      EXPECT_NEAR(std::fabs(calcchainarea(outline)), 6000, 1) << c.file;
    }
    idelitemlist_impl(&outline);
    deletelooplist(&loops);
  }
}

TEST_F(OneUpMerge, TouchingOutlinesMergeNearOnesStayApart) {
  // A touching pair along a common cut, and a pair half a unit apart.
  oneup("RECT", at(0, 0), {kRect});
  oneup("RECT", at(100, 0), {kRect});
  oneup("RECT", at(0, 200), {kRect});
  oneup("RECT", at(100.5f, 200), {kRect});
  zenviron e = l1env();
  zpathlist* inner = nullptr;
  doc.undo.undoon = 1;
  const int32_t steps = doc.undo.undocount;
  zpathlist* outer = layoutoneupoutlines(&e, &inner, false);
  // The merge works on scratch copies: the layout's undo stays as it was.
  EXPECT_EQ(doc.undo.undoon, 1);
  EXPECT_EQ(doc.undo.undocount, steps);
  ASSERT_EQ(countnodes(outer), 3);
  EXPECT_NEAR(calcchainarea(outer->items), 12000, 1);
  EXPECT_NEAR(outer->extent.xmax, 200, 0.01);
  EXPECT_NE(outer->tree, nullptr);
  for (zpathlist* r = outer->next; r != nullptr; r = r->next) EXPECT_NEAR(calcchainarea(r->items), 6000, 1);
  EXPECT_EQ(inner, nullptr);
  freepathlist(&outer);
  freepathlist(&inner);
}

TEST_F(OneUpMerge, MirroredOneUpsKeepTheOrientation) {
  oneup("RECT", at(0, 0), {kRect});
  oneup("RECT", {300, 0, -1, 0, 0, 1}, {kRect});
  zenviron e = l1env();
  zpathlist* outer = placedoneupoutlines(&e, nullptr, false);
  ASSERT_EQ(countnodes(outer), 2);
  EXPECT_GT(calcchainarea(outer->items), 0);
  EXPECT_GT(calcchainarea(outer->next->items), 0);
  EXPECT_NEAR(outer->next->extent.xmin, 200, 0.01);
  EXPECT_NE(outer->next->placement, outer->placement);
  freepathlist(&outer);
}

TEST_F(OneUpMerge, OneDesignOutlineWithItsInstances) {
  std::vector<ztransform_tag> placed;
  for (int k = 0; k < 10; ++k) {
    ztransform_tag t = at(10 + 120.0f * (k % 5), 5 + 80.0f * (k / 5));
    if (k == 3) t = {400, 100, 0, -1, 1, 0};
    placed.push_back(t);
    oneup("RECT", t, {kRect});
  }
  zdesignoutline* d = designoutlines(&doc);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->next, nullptr);
  std::vector<ztransform_tag> xs;
  for (zinstancexform* x = d->instances; x != nullptr; x = x->next) xs.push_back(x->transform);
  ASSERT_EQ(xs.size(), 10u);
  EXPECT_NEAR(xs[0].tx, -10, 1e-4);
  EXPECT_NEAR(xs[0].ty, -5, 1e-4);
  // The outline lies at the first placement; each instance transform
  // carries it onto its own one-up.
  zsize_tag first;
  itemlistextent(d->items, &first);
  EXPECT_NEAR(first.xmin, 10, 0.01);
  EXPECT_NEAR(first.ymax, 65, 0.01);
  for (size_t k = 1; k < xs.size(); ++k) {
    zcoord_tag p, want;
    transpoint(10, 5, &xs[k], &p);
    transpoint(0, 0, &placed[k], &want);
    EXPECT_NEAR(p.x, want.x, 1e-3) << k;
    EXPECT_NEAR(p.y, want.y, 1e-3) << k;
  }
  freedesignoutlines(&d);
  EXPECT_EQ(d, nullptr);
}

// The design outlines as first written: a walk of the section's entries in
// number order, one table look-up per one-up, each instance the stored
// inverse composed with the placement term for term. Kept literally to
// check the faster walk against on mixed layouts.
struct RefOutline {
  zitem* items = nullptr;
  std::vector<ztransform_tag> instances;
};

std::vector<RefOutline> referencedesignoutlines(zdoc_tag* doc) {
  std::vector<RefOutline> out;
  struct Pair {
    zdoc_tag* doc;
    int16_t cls;
    int outline;  // -1 none
    ztransform_tag inverse;
  };
  std::vector<Pair> pairs;
  zitemtree* l1 = findsection(doc, doc->rootsection, ":L1");
  clearmsg();
  foreachsectionentry(l1, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF || n->header == nullptr) return;
    const zplacement* p = n->header->placement;
    if (p == nullptr || p->document == nullptr) return;
    const int16_t cls = n->header->classcode;
    for (const Pair& q : pairs)
      if (q.doc == p->document && q.cls == cls) {
        if (q.outline < 0) return;
        const ztransform_tag& a = q.inverse;
        const ztransform_tag& b = p->transform;
        ztransform_tag x;
        x.m11 = b.m11 * a.m11 + b.m12 * a.m21;
        x.m12 = b.m11 * a.m12 + b.m12 * a.m22;
        x.m21 = b.m21 * a.m11 + b.m22 * a.m21;
        x.m22 = b.m21 * a.m12 + b.m22 * a.m22;
        x.tx = b.m11 * a.tx + b.m12 * a.ty + b.tx;
        x.ty = b.m21 * a.tx + b.m22 * a.ty + b.ty;
        out[static_cast<size_t>(q.outline)].instances.push_back(x);
        return;
      }
    if (pairs.size() >= static_cast<size_t>(kOutlineDesignPairs)) return;
    zholesec* loops = cutruleloops(p->document, 0, false);
    zholesec* largest = findlargestloop(loops);
    Pair q{p->document, cls, -1, identitytrans};
    if (largest != nullptr) {
      zholesec* next = largest->next;
      largest->next = nullptr;
      RefOutline r;
      r.items = copyloopitems(largest);
      largest->next = next;
      itransitemlist_impl(&p->transform, r.items);
      if (transmirrors(&p->transform)) reverseitemlist(&r.items);
      const ztransform_tag& t = p->transform;
      inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &q.inverse);
      r.instances.push_back(q.inverse);
      q.outline = static_cast<int>(out.size());
      out.push_back(r);
    }
    deletelooplist(&loops);
    pairs.push_back(q);
  });
  return out;
}

TEST_F(OneUpMerge, DesignOutlinesMatchTheReferenceWalk) {
  // Fixed-seed layouts: one-ups of four designs (one without cuts) under
  // two class codes, numbered at random and joined in random order, turned
  // and mirrored at random, with a sub-section and loose lines among them;
  // then a layout of more class codes than the table holds.
  const std::vector<std::pair<const char*, std::vector<Points>>> designs = {
      {"RECT", {kRect}},
      {"ELL", {{{0, 0}, {80, 0}, {80, 30}, {30, 30}, {30, 90}, {0, 90}}}},
      {"TRI", {{{0, 0}, {120, 0}, {40, 70}}}},
      {"NONE", {}}};
  auto samexform = [](const ztransform_tag& a, const ztransform_tag& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  };
  for (int layout = 0; layout < 2; ++layout) {
    if (layout > 0) {
      TearDown();
      SetUp();
      l1 = nullptr;
      count = 0;
    }
    std::mt19937 rng(1234 + layout);
    const int oneups = layout == 0 ? 240 : kOutlineDesignPairs + 5;
    std::vector<int> numbers(static_cast<size_t>(oneups) + 12);
    for (size_t k = 0; k < numbers.size(); ++k) numbers[k] = 10 + 7 * static_cast<int>(k);
    std::shuffle(numbers.begin(), numbers.end(), rng);
    std::uniform_real_distribution<float> where(-500, 3000), turn(0, 6.2831853f);
    for (int k = 0; k < oneups; ++k) {
      const auto& d = layout == 0 ? designs[rng() % designs.size()] : designs[0];
      const float a = rng() % 3 == 0 ? turn(rng) : 1.5707963f * static_cast<float>(rng() % 4);
      const float mirror = rng() % 4 == 0 ? -1.0f : 1.0f;
      const ztransform_tag t{where(rng), where(rng), mirror * std::cos(a), -std::sin(a), mirror * std::sin(a),
                             std::cos(a)};
      const int16_t cls = layout == 0 ? static_cast<int16_t>(rng() % 2 == 0 ? 0 : 700) : static_cast<int16_t>(k);
      oneup(d.first, t, d.second, 0, -1, numbers[static_cast<size_t>(k)], cls);
    }
    // Loose lines and a sub-section among the one-ups are passed over.
    for (size_t k = 0; k < 10; ++k) addline(l1, numbers[static_cast<size_t>(oneups) + k], 0, 0, 10, 10);
    addsection(l1, "SUB", numbers[static_cast<size_t>(oneups) + 11]);
    zdesignoutline* got = designoutlines(&doc);
    std::vector<RefOutline> want = referencedesignoutlines(&doc);
    // Newest design first.
    std::reverse(want.begin(), want.end());
    size_t k = 0;
    for (zdesignoutline* d = got; d != nullptr; d = d->next, ++k) {
      ASSERT_LT(k, want.size()) << layout;
      int j = 0;
      for (zinstancexform* x = d->instances; x != nullptr; x = x->next, ++j) {
        ASSERT_LT(static_cast<size_t>(j), want[k].instances.size()) << layout << " " << k;
        EXPECT_TRUE(samexform(x->transform, want[k].instances[static_cast<size_t>(j)])) << layout << " " << k << " " << j;
        EXPECT_EQ(x->ref, nullptr);
        EXPECT_EQ(x->flag, 0);
      }
      EXPECT_EQ(static_cast<size_t>(j), want[k].instances.size()) << layout << " " << k;
      const zitem* a = d->items;
      const zitem* b = want[k].items;
      for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
        ASSERT_EQ(a->type, b->type);
        EXPECT_EQ(std::memcmp(&asline(a)->geom, &asline(b)->geom, sizeof asline(a)->geom), 0) << layout << " " << k;
        EXPECT_EQ(asline(a)->typecode, asline(b)->typecode);
      }
      EXPECT_TRUE(a == nullptr && b == nullptr) << layout << " " << k;
    }
    EXPECT_EQ(k, want.size()) << layout;
    EXPECT_EQ(k, layout == 0 ? 6u : static_cast<size_t>(kOutlineDesignPairs)) << layout;
    freedesignoutlines(&got);
    for (RefOutline& r : want) idelitemlist_impl(&r.items);
    TearDown();
  }
}

// Repeated calls on one sheet reuse what they found of its one-ups; every
// edit of the sheet between calls shows in the next call's outlines.
TEST_F(OneUpMerge, OutlinesFollowTheSheetsEdits) {
  auto instances = [&](std::vector<float>* xs) {
    zdesignoutline* d = designoutlines(&doc);
    int outlines = 0;
    xs->clear();
    for (zdesignoutline* o = d; o != nullptr; o = o->next, ++outlines)
      for (zinstancexform* x = o->instances; x != nullptr; x = x->next) xs->push_back(x->transform.tx);
    freedesignoutlines(&d);
    return outlines;
  };
  auto placed = [&]() {
    zenviron e = l1env();
    zpathlist* out = placedoneupoutlines(&e, nullptr, false);
    const int n = countnodes(out);
    freepathlist(&out);
    return n;
  };
  // Insertions may move a one-up to another node: found by number.
  auto numbered = [&](int number) {
    zitemtree* found = nullptr;
    foreachsectionentry(l1, [&](zitemtree* n) {
      if (n->header != nullptr && n->firstnum == number) found = n;
    });
    return found;
  };
  std::vector<float> xs;
  oneup("RECT", at(0, 0), {kRect});
  oneup("RECT", at(200, 0), {kRect});
  oneup("RECT", at(400, 0), {kRect});
  EXPECT_EQ(instances(&xs), 1);
  EXPECT_EQ(xs, (std::vector<float>{0, 200, 400}));
  EXPECT_EQ(placed(), 3);
  // Added, then taken away.
  oneup("RECT", at(600, 0), {kRect});
  EXPECT_EQ(instances(&xs), 1);
  EXPECT_EQ(xs, (std::vector<float>{0, 200, 400, 600}));
  EXPECT_EQ(placed(), 4);
  zitemtree* b = numbered(20);
  ASSERT_NE(b, nullptr);
  unlinktreenode(b);
  ideletetree_impl(&b);
  EXPECT_EQ(instances(&xs), 1);
  EXPECT_EQ(xs, (std::vector<float>{0, 400, 600}));
  EXPECT_EQ(placed(), 3);
  // A one-up moved and one given another class code, in place.
  zitemtree* a = numbered(10);
  ASSERT_NE(a, nullptr);
  a->header->placement->transform.tx = 50;
  a->header->classcode = 700;
  EXPECT_EQ(instances(&xs), 2);
  EXPECT_EQ(xs, (std::vector<float>{-400, 200, -50}));
  // The sheet's content moved into another section leaves it empty.
  zitemtree* other = addsection(doc.rootsection, "L2", 200);
  moveitemtree(l1, other);
  EXPECT_EQ(instances(&xs), 0);
  EXPECT_EQ(placed(), 0);
  EXPECT_TRUE(msgok());
}

TEST(CutGaps, GapLinesCloseOpenChainsOnly) {
  // An open U of three sides 10 long with a gap of 0.5 between its ends
  // and a far line: the U closes, the far line stays open.
  zitem* list = nullptr;
  zitem* tail = nullptr;
  auto add = [&](float a, float b, float c, float d) { appenditemtail(newlinexy(a, b, c, d), &list, &tail); };
  add(0, 0, 10, 0);
  add(10, 0, 10, 10);
  add(10, 10, 0, 10);
  add(0, 10, 0, 0.5f);
  add(50, 50, 60, 50);
  closechaingaps(&list, 0.6f);
  EXPECT_EQ(countlist(list), 6);
  float gapline = 0;
  for (zitem* it = list; it != nullptr; it = it->next)
    if (std::fabs(asline(it)->geom.length - 0.5f) < 1e-3) gapline = asline(it)->geom.length;
  EXPECT_NEAR(gapline, 0.5f, 1e-3);
  for (zitem* it = list; it != nullptr; it = it->next) EXPECT_EQ(asline(it)->bridgeset, 0);
  idelitemlist_impl(&list);
  // Beyond the limit nothing changes.
  list = newlinexy(0, 0, 10, 0);
  appenditem(&list, newlinexy(10, 0, 10, 10));
  appenditem(&list, newlinexy(10, 10, 0, 2));
  closechaingaps(&list, 0.6f);
  EXPECT_EQ(countlist(list), 3);
  idelitemlist_impl(&list);
}

TEST_F(OneUpMerge, LayoutLoopsGiveTheWasteTheOneUpsCloseRound) {
  // Without ":L1" there are no loops.
  zpathlist* outer = reinterpret_cast<zpathlist*>(1);
  zpathlist* second = reinterpret_cast<zpathlist*>(1);
  formoneuploops(&doc, 0, &outer, &second);
  EXPECT_EQ(outer, nullptr);
  EXPECT_EQ(second, nullptr);
  // Eight one-ups in a ring round a free 100 x 60 cell, and one apart.
  for (const auto& [x, y] : Points{{0, 0}, {100, 0}, {200, 0}, {0, 60}, {200, 60}, {0, 120}, {100, 120}, {200, 120}})
    oneup("RECT", at(x, y), {kRect});
  oneup("RECT", at(0, 400), {kRect});
  formoneuploops(&doc, 0, &outer, &second);
  ASSERT_EQ(countnodes(outer), 2);
  EXPECT_NEAR(std::fabs(calcchainarea(outer->items)), 300 * 180, 1);
  ASSERT_EQ(countnodes(second), 1);
  EXPECT_NEAR(std::fabs(calcchainarea(second->items)), 6000, 1);
  EXPECT_NEAR(second->extent.xmin, 100, 0.01);
  EXPECT_NEAR(second->extent.ymax, 120, 0.01);
  EXPECT_EQ(second->kind, 2);
  freepathlist(&outer);
  freepathlist(&second);
  // Either list may be left out.
  formoneuploops(&doc, 0, nullptr, &second);
  EXPECT_EQ(countnodes(second), 1);
  freepathlist(&second);
  EXPECT_TRUE(msgok());
}

}  // namespace
