// Stroke outlines of graphic groups: unstroked groups stay, stroked paths
// become closed outline areas of the stroke's width, broken where a path
// comes close to itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/groupsections.h"
#include "core/style/plotconvert.h"
#include "core/style/strokeoutlines.h"

namespace {

struct zpt {
  float x, y;
};

// A group coloured 1001 with the stroke style and width around the path
// through the points (closed when the last point repeats the first).
zitem* group(int style, float width, const std::vector<zpt>& path) {
  zitem* start = nullptr;
  allocitem(&start, ITEM_SECTION);
  zsectionitem* s = assection(start);
  s->typecode = 1001;
  s->itemnum = 5;
  std::memcpy(s->name, "G1        ", 10);
  s->u.sub.strokecode = static_cast<int16_t>(style);
  s->u.sub.strokewidth = width;
  zitem* tail = start;
  for (size_t k = 0; k + 1 < path.size(); ++k) {
    zlineitem* line = newlinexy(path[k].x, path[k].y, path[k + 1].x, path[k + 1].y);
    line->typecode = 1;
    tail->next = line;
    tail = line;
  }
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  tail->next = end;
  return start;
}
zitem* group(int style, float width) { return group(style, width, {{0, 0}, {10, 0}}); }

struct zoutline {
  std::string name;
  int itemnum = 0;
  int code = 0;
  int stroke = 0;
  zitem* items = nullptr;  // borrowed: the run inside the list
  int count = 0;
};

// The outline groups of a converted list (inside the group at head).
std::vector<zoutline> outlines(zitem* head) {
  std::vector<zoutline> out;
  for (zitem* i = head->next; i != nullptr; i = i->next) {
    if (i->type != ITEM_SECTION) continue;
    zoutline o;
    const zsectionitem* s = assection(i);
    o.name.assign(s->name, 10);
    o.name.erase(o.name.find_last_not_of(' ') + 1);
    o.itemnum = s->itemnum;
    o.code = s->typecode;
    o.stroke = s->u.sub.strokecode;
    o.items = i->next;
    for (zitem* j = i->next; j != nullptr && j->type != ITEM_SECEND; j = j->next) ++o.count;
    out.push_back(o);
  }
  return out;
}

// The outline's items as a chain of their own (copies).
zitem* chainof(const zoutline& o) {
  zitem* list = nullptr;
  zitem* tail = nullptr;
  const zitem* j = o.items;
  for (int k = 0; k < o.count; ++k, j = j->next) {
    zitem* c = icopyitem_impl(j);
    c->next = nullptr;
    appenditemtail(c, &list, &tail);
  }
  return list;
}

float segdist(zpt p, zpt a, zpt b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  t = std::clamp(t, 0.0f, 1.0f);
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}
float pathdist(zpt p, const std::vector<zpt>& path) {
  float d = 1e30f;
  for (size_t k = 0; k + 1 < path.size(); ++k) d = std::min(d, segdist(p, path[k], path[k + 1]));
  return d;
}

// Points along an outline item: its ends and, for arcs, its middle.
std::vector<zpt> samples(const zitem* i) {
  const zgeomline& g = asline(i)->geom;
  std::vector<zpt> v{{g.startx, g.starty}, {g.endx, g.endy}};
  if (g.radius >= 0.0f) {
    const float a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + g.sweep / 2;
    v.push_back({g.centrex + g.radius * std::cos(a), g.centrey + g.radius * std::sin(a)});
  }
  return v;
}

// Every outline is closed, lies within reach of the path (half the width,
// more at square caps) and gets that far; returns the summed absolute area.
float checkoutlines(const std::vector<zoutline>& os, const std::vector<zpt>& path, float reach) {
  float area = 0.0f;
  float far = 0.0f;
  for (const zoutline& o : os) {
    zitem* chain = chainof(o);
    const zgeomline& first = asline(chain)->geom;
    zitem* last = chain;
    while (last->next != nullptr) last = last->next;
    EXPECT_NEAR(asline(last)->geom.endx, first.startx, 0.005f) << o.name;
    EXPECT_NEAR(asline(last)->geom.endy, first.starty, 0.005f) << o.name;
    for (zitem* i = chain; i != nullptr; i = i->next) {
      EXPECT_EQ(ashdr(i)->typecode, 14);
      for (zpt p : samples(i)) {
        const float d = pathdist(p, path);
        EXPECT_LE(d, reach * 1.01f + 0.0005f) << o.name << " at " << p.x << "," << p.y;
        far = std::max(far, d);
      }
    }
    area += std::fabs(calcchainarea(chain));
    idelitemlist_impl(&chain);
  }
  EXPECT_NEAR(far, reach, reach * 0.01f);
  return area;
}

TEST(StrokeOutlines, UnstrokedGroupsStayAsTheyAre) {
  clearmsg();
  zitem* list = group(10, 1.0f);
  outlinestrokes(list);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(countlist(list), 3);
  EXPECT_EQ(assection(list)->u.sub.strokecode, 10);
  idelitemlist_impl(&list);
}

TEST(StrokeOutlines, OpenLineBecomesOneBandWithItsCaps) {
  struct zcase {
    int style;
    float width;
    int count;        // items of the outline
    int arcs;         // of them arcs
    float area;
    float reach;      // farthest outline point from the line
  };
  const float pi = 3.14159265f;
  for (const zcase& c : {zcase{1, 1.0f, 4, 0, 10.0f, 0.5f}, zcase{4, 1.0f, 4, 2, 10.0f + pi / 4, 0.5f},
                         zcase{7, 1.0f, 8, 0, 11.0f, std::sqrt(0.5f)},
                         zcase{1, 0.00005f, 4, 0, 0.0005f, 0.000025f}}) {
    SCOPED_TRACE(c.style);
    clearmsg();
    zitem* list = group(c.style, c.width);
    outlinestrokes(list);
    ASSERT_TRUE(msgok());
    const zsectionitem* head = assection(list);
    EXPECT_EQ(head->u.sub.strokecode, 10);
    EXPECT_EQ(head->u.sub.strokewidth, 0.0f);
    const std::vector<zoutline> os = outlines(list);
    ASSERT_EQ(os.size(), 1u);
    EXPECT_EQ(os[0].name, "P1");
    EXPECT_EQ(os[0].itemnum, 10);
    EXPECT_EQ(os[0].code, 1001);
    EXPECT_EQ(os[0].stroke, 20);
    ASSERT_EQ(os[0].count, c.count);
    int arcs = 0, num = 0;
    zitem* j = os[0].items;
    for (int k = 0; k < c.count; ++k, j = j->next) {
      num += 100;
      EXPECT_EQ(ashdr(j)->itemnum, num);
      if (asline(j)->geom.radius >= 0.0f) {
        ++arcs;
        EXPECT_NEAR(asline(j)->geom.radius, c.width / 2, 0.001f);
      }
    }
    EXPECT_EQ(arcs, c.arcs);
    EXPECT_NEAR(checkoutlines(os, {{0, 0}, {10, 0}}, c.reach), c.area, c.area * 0.01f);
    idelitemlist_impl(&list);
  }
}

// The caps of a curved stroke stand square to the path where it ends, not
// to the chord of its last arc.
TEST(StrokeOutlines, CapsOfACurvedStrokeFollowItsEndTangents) {
  const float pi = 3.14159265f;
  for (const int style : {7, 4}) {
    SCOPED_TRACE(style);
    clearmsg();
    zitem* list = group(style, 1.0f, {{10, 0}, {0, 10}});
    // The path is the quarter circle about the origin from (10, 0) to (0, 10).
    zgeomline& g = asline(list->next)->geom;
    g.centrex = 0.0f;
    g.centrey = 0.0f;
    g.radius = 10.0f;
    g.sweep = pi / 2;
    g.length = 10.0f * pi / 2;
    outlinestrokes(list);
    ASSERT_TRUE(msgok());
    const std::vector<zoutline> os = outlines(list);
    ASSERT_EQ(os.size(), 1u);
    zitem* chain = chainof(os[0]);
    const float band = pi / 2 * 10.0f;
    const float caps = style == 7 ? 1.0f : pi / 4;
    EXPECT_NEAR(std::fabs(calcchainarea(chain)), band + caps, 0.02f);
    // No outline point lies beyond the half width ahead of either end.
    for (const zitem* i = chain; i != nullptr; i = i->next) {
      for (zpt p : samples(i)) {
        EXPECT_GE(p.x, -0.5f - 0.005f);
        EXPECT_GE(p.y, -0.5f - 0.005f);
      }
    }
    idelitemlist_impl(&chain);
    idelitemlist_impl(&list);
  }
}

TEST(StrokeOutlines, FilledAndStrokedGroupGainsAStrokedCopy) {
  clearmsg();
  zitem* list = group(11, 1.0f);
  zitem* after = nullptr;
  allocitem(&after, ITEM_LINE);
  zitem* tail = list;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = after;
  outlinestrokes(list);
  ASSERT_TRUE(msgok());
  // The filled group keeps its line; the copy follows it, then the rest.
  EXPECT_EQ(assection(list)->u.sub.strokecode, 10);
  EXPECT_EQ(list->next->type, ITEM_LINE);
  EXPECT_EQ(ashdr(list->next)->typecode, 1);
  zitem* copy = list->next->next->next;
  ASSERT_EQ(copy->type, ITEM_SECTION);
  EXPECT_EQ(std::string(assection(copy)->name, 10), "G1S       ");
  EXPECT_EQ(assection(copy)->itemnum, 6);
  EXPECT_EQ(assection(copy)->typecode, 1001);
  const std::vector<zoutline> os = outlines(copy);
  ASSERT_EQ(os.size(), 1u);
  EXPECT_EQ(os[0].count, 4);
  zitem* last = copy;
  while (last->next != after) last = last->next;
  EXPECT_EQ(last->type, ITEM_SECEND);
  idelitemlist_impl(&list);
}

TEST(StrokeOutlines, ClosedPathBecomesBandsAroundIt) {
  clearmsg();
  const std::vector<zpt> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  zitem* list = group(1, 1.0f, square);
  outlinestrokes(list);
  ASSERT_TRUE(msgok());
  const std::vector<zoutline> os = outlines(list);
  ASSERT_GE(os.size(), 2u);
  for (size_t k = 0; k < os.size(); ++k) {
    EXPECT_EQ(os[k].name, "P" + std::to_string(k + 1));
    EXPECT_EQ(os[k].itemnum, 10 * static_cast<int>(k + 1));
  }
  // The bands cover the stroke: about its length times its width.
  EXPECT_NEAR(checkoutlines(os, square, 0.5f), 40.0f, 1.0f);
  idelitemlist_impl(&list);
}

TEST(StrokeOutlines, PathTurningBackCloseToItselfIsBroken) {
  clearmsg();
  const std::vector<zpt> hairpin{{0, 0}, {10, 0}, {10, 0.6f}, {1, 0.6f}};
  zitem* list = group(1, 1.0f, hairpin);
  outlinestrokes(list);
  ASSERT_TRUE(msgok());
  const std::vector<zoutline> os = outlines(list);
  // The break falls halfway up the turn, where the path runs straight on.
  ASSERT_EQ(os.size(), 2u);
  zitem* second = chainof(os[1]);
  EXPECT_NEAR(asline(second)->geom.startx, 10.5f, 0.001f);
  EXPECT_NEAR(asline(second)->geom.starty, 0.3f, 0.001f);
  idelitemlist_impl(&second);
  checkoutlines(os, hairpin, 0.5f);
  idelitemlist_impl(&list);
}

}  // namespace

namespace {

TEST(StrokeOutlines, SectionOutputTakesTheOutlineAsOneChain) {
  for (bool withend : {true, false}) {
    SCOPED_TRACE(withend);
    clearmsg();
    zitem* list = group(1, 1.0f);
    if (!withend) {
      // Gathered items may stop before the section's end.
      zitem* end = list->next->next;
      list->next->next = nullptr;
      ideleteitem_impl(&end);
    }
    zitem* outline = strokeoutline(list);
    ASSERT_TRUE(msgok());
    ASSERT_EQ(countlist(outline), 4);
    float area = 0;
    for (const zitem* i = outline; i != nullptr; i = i->next) {
      ASSERT_EQ(i->type, ITEM_LINE);
      const zgeomline& g = asline(i)->geom;
      area += (g.startx * g.endy - g.endx * g.starty) / 2;
    }
    EXPECT_NEAR(std::fabs(area), 10.0f, 0.1f);
    idelitemlist_impl(&outline);
  }
  // An unstroked section has no outline.
  EXPECT_EQ(strokeoutline(group(10, 1.0f)), nullptr);
  EXPECT_EQ(strokeoutline(nullptr), nullptr);
}

}  // namespace

namespace {

TEST(StrokeOutlines, OnlyTheFirstClassGroupOfAListIsExpanded) {
  clearmsg();
  // A plain section, then two stroked groups of classes 1001.
  zitem* list = nullptr;
  allocitem(&list, ITEM_SECTION);
  assection(list)->typecode = 900;
  assection(list)->u.sub.strokecode = 1;
  zitem* plainend = nullptr;
  allocitem(&plainend, ITEM_SECEND);
  list->next = plainend;
  zitem* first = group(1, 1.0f);
  zitem* second = group(1, 1.0f);
  plainend->next = first;
  iappitemlist_impl(second, &list);
  expandgroupsections(&list);
  ASSERT_TRUE(msgok());
  EXPECT_EQ(assection(list)->u.sub.strokecode, 1);
  EXPECT_EQ(assection(first)->u.sub.strokecode, 10);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->next->type, ITEM_SECTION);  // its outline group
  EXPECT_EQ(assection(second)->u.sub.strokecode, 1);
  idelitemlist_impl(&list);
  zitem* none = nullptr;
  expandgroupsections(&none);
  expandgroupsections(nullptr);
}

}  // namespace
