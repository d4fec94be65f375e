// Joints of a stripping layer: where a bar runs alongside the main outline
// at a known joint distance, both get gap pieces and joint rules are made.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/mfg/outlinejoints.h"
#include "core/mfg/rulechains.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

zitem* path(std::initializer_list<std::pair<float, float>> pts, int code, bool close = false) {
  std::vector<std::pair<float, float>> v(pts);
  if (close) v.push_back(v.front());
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k + 1 < v.size(); ++k) {
    zlineitem* l = newlinexy(v[k].first, v[k].second, v[k + 1].first, v[k + 1].second);
    l->typecode = static_cast<int16_t>(code);
    appenditemtail(l, &head, &tail);
  }
  return head;
}

zitemgroup* group(zitem* chain, zitemgroup* next = nullptr) {
  zitemgroup* g = allocitemgroup();
  g->items = chain;
  itemlistextent(chain, &g->extent);
  g->next = next;
  return g;
}

int codeof(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }

float lengthofcode(const zitem* chain, int code) {
  float sum = 0;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (codeof(i) == code) sum += itemlength(i);
  return sum;
}

// A die parameter record with one joint definition of the width whose
// joint components are of the codes given, flag byte 7.
struct Params {
  zdieparams p{};
  zcompnode flag{9, nullptr, 7, 0};
  zcompnode rule{10, nullptr, 179, 179};
  zcompositedef def{1, nullptr, nullptr};
  Params(float width, int16_t code = 179) {
    p.rules[0].width = width;
    rule.code1 = rule.code2 = code;
    flag.next = &rule;
    def.nodes = &flag;
    p.ncomposites = 1;
    p.composites = &def;
  }
};

class OutlineJoints : public DesignTest {};

TEST_F(OutlineJoints, JointDefinitionsMatchByWidthAndJointCodes) {
  zdieparams none{};
  EXPECT_EQ(findjointdefinition(&none, 3.0f), -1) << "no composite definitions";
  EXPECT_EQ(findjointdefinition(nullptr, 3.0f), -1);
  Params three(3.0f);
  EXPECT_EQ(findjointdefinition(&three.p, 3.0f), 7);
  EXPECT_EQ(findjointdefinition(&three.p, 3.005f), 7);
  EXPECT_EQ(findjointdefinition(&three.p, 3.02f), -1) << "outside the 0.01 tolerance";
  Params other(3.0f, 178);
  EXPECT_EQ(findjointdefinition(&other.p, 3.0f), -1) << "components not of code 179";
  // Without a kind 9 node the flag byte is 0.
  three.def.nodes = &three.rule;
  EXPECT_EQ(findjointdefinition(&three.p, 3.0f), 0);
}

TEST_F(OutlineJoints, FacingRunsNeedFiveItems) {
  zitem* a = path({{0, 0}, {100, 0}}, 175);
  zitem* b = path({{0, 3}, {25, 3}, {50, 3}, {75, 3}, {100, 3}}, 184);
  markfacingruns(a, &b, 3.25f, 216);
  EXPECT_EQ(countlist(b), 4);
  EXPECT_FLOAT_EQ(lengthofcode(b, 184), 100.0f) << "four items: nothing happens";
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
}

TEST_F(OutlineJoints, ABarAlongTheOutlineGivesGapPiecesTransitionsAndJointRules) {
  // The main outline, counter-clockwise, and a bar 3 above its top edge.
  zitem* outline = path({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 175, true);
  zitem* bar = path({{10, 103}, {90, 103}, {90, 113}, {10, 113}}, 184, true);
  zitemgroup* list = group(outline, group(bar));
  Params params(3.0f);
  shapeoutlinejoints(&doc, &params.p, &list);

  const zitemgroup* main = nullptr;
  const zitemgroup* joint = nullptr;
  const zitemgroup* barg = nullptr;
  int groups = 0;
  for (const zitemgroup* g = list; g != nullptr; g = g->next, ++groups) {
    ASSERT_NE(g->items, nullptr);
    bool any175 = false, any179 = false, any184 = false;
    for (const zitem* i = g->items; i != nullptr; i = i->next) {
      any175 |= codeof(i) == 175;
      any179 |= codeof(i) == 179;
      any184 |= codeof(i) == 184;
    }
    if (any175) main = g;
    if (any179) joint = g;
    if (any184) barg = g;
  }
  ASSERT_NE(main, nullptr);
  ASSERT_NE(joint, nullptr);
  ASSERT_NE(barg, nullptr);
  EXPECT_EQ(groups, 3);
  // The outline's part along the bar became gap pieces, less the two
  // transition pieces of 0.35 x 3 that stay of the outline's code.
  EXPECT_NEAR(lengthofcode(main->items, 215), 80.0f - 2 * 1.05f, 0.05f);
  EXPECT_NEAR(lengthofcode(main->items, 175), 320.0f + 2 * 1.05f, 0.1f);
  int transitions = 0;
  for (const zitem* i = main->items; i != nullptr; i = i->next)
    if (codeof(i) == 175 && std::fabs(itemlength(i) - 1.05f) < 0.01f) ++transitions;
  EXPECT_EQ(transitions, 2);
  EXPECT_NE(codeof(main->items), 215) << "the outline starts at a run of its own code";
  // The joint rules: half the joint distance from the outline's marked part,
  // flag byte of the definition, extended by the transition length.
  for (const zitem* i = joint->items; i != nullptr; i = i->next) {
    EXPECT_EQ(codeof(i), 179);
    ASSERT_EQ(i->type, ITEM_LINE);
    EXPECT_EQ(asline(i)->bridgeset, 7);
    EXPECT_EQ(asline(i)->pointage, 0);
    zcoord_tag s, e;
    itemstartpt(i, &s);
    itemendpt(i, &e);
    EXPECT_NEAR(std::fabs(s.y - 100.0f), 1.5f, 0.01f);
    EXPECT_NEAR(std::fabs(e.y - 100.0f), 1.5f, 0.01f);
  }
  EXPECT_NEAR(listlength(joint->items), 80.0f + 2 * 1.05f, 0.1f);
  // The bar's own part alongside the outline became gap pieces too.
  EXPECT_GT(lengthofcode(barg->items, 215), 70.0f);
  EXPECT_NE(codeof(barg->items), 215) << "bars start past their gap pieces";

  zitem* all = groupstolist(list);
  idelitemlist_impl(&all);
}

TEST_F(OutlineJoints, NoMatchingDefinitionLeavesTheOutline) {
  zitem* outline = path({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 175, true);
  zitem* bar = path({{10, 103.02f}, {90, 103.02f}, {90, 113}, {10, 113}}, 184, true);
  zitemgroup* list = group(outline, group(bar));
  Params params(3.0f);
  shapeoutlinejoints(&doc, &params.p, &list);
  int groups = 0;
  for (const zitemgroup* g = list; g != nullptr; g = g->next, ++groups) {
    EXPECT_EQ(lengthofcode(g->items, 215), 0.0f);
    EXPECT_EQ(lengthofcode(g->items, 179), 0.0f);
  }
  EXPECT_EQ(groups, 2);
  zitem* all = groupstolist(list);
  idelitemlist_impl(&all);
}

}  // namespace
