#include "core/geom/boxclip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

const zsize_tag kBox{0, 5, 0, 10};

zitem* line(float x1, float y1, float x2, float y2) { return newlinexy(x1, y1, x2, y2); }

zitem* bezier(zcoord_tag a, zcoord_tag b, zcoord_tag c, zcoord_tag d) {
  zitem* it = nullptr;
  allocitem(&it, ITEM_BEZIER);
  asbezier(it)->p[0] = a;
  asbezier(it)->p[1] = b;
  asbezier(it)->p[2] = c;
  asbezier(it)->p[3] = d;
  return it;
}

int count(const zitem* l) { return countlist(l); }

TEST(BoxClip, LinesAreCutAtTheBox) {
  zitem* out = nullptr;
  iclipitem_impl(line(-10, 5, 10, 5), &kBox, &out);
  ASSERT_EQ(count(out), 1);
  const zgeomline& g = asline(out)->geom;
  EXPECT_FLOAT_EQ(g.startx, 0);
  EXPECT_FLOAT_EQ(g.endx, 5);
  EXPECT_FLOAT_EQ(g.starty, 5);
  EXPECT_FLOAT_EQ(g.length, 5);
  idelitemlist_impl(&out);

  // Reversed direction and a slanted line through two edges.
  iclipitem_impl(line(10, 12, -10, -8), &kBox, &out);
  ASSERT_EQ(count(out), 1);
  EXPECT_NEAR(asline(out)->geom.startx, 5, 1e-5);
  EXPECT_NEAR(asline(out)->geom.starty, 7, 1e-5);
  EXPECT_NEAR(asline(out)->geom.endx, 0, 1e-5);
  EXPECT_NEAR(asline(out)->geom.endy, 2, 1e-5);
  idelitemlist_impl(&out);

  iclipitem_impl(line(6, 0, 9, 9), &kBox, &out);
  EXPECT_EQ(out, nullptr);
}

TEST(BoxClip, CirclesKeepThePiecesInside) {
  zcoord_tag c{5, 5};
  zitem* out = nullptr;
  iclipitem_impl(newcircle(&c, 4, 1), &kBox, &out);  // crosses x = 5 twice
  ASSERT_GE(count(out), 1);
  float total = 0;
  for (zitem* p = out; p != nullptr; p = p->next) {
    zcoord_tag m;
    igetmidpt_impl(p, &m);
    EXPECT_LE(m.x, 5.0001f);
    total += asline(p)->geom.length;
  }
  EXPECT_NEAR(total, 3.1415927f * 2, 1e-3);  // half of the circle
  idelitemlist_impl(&out);

  zcoord_tag in{2.5f, 5};
  iclipitem_impl(newcircle(&in, 2, 1), &kBox, &out);
  ASSERT_EQ(count(out), 1);
  EXPECT_NEAR(asline(out)->geom.length, 3.1415927f * 2, 1e-3);
  idelitemlist_impl(&out);
}

TEST(BoxClip, TextsConstructionLinesAndUnknownKinds) {
  zitem* t = nullptr;
  allocitem(&t, ITEM_TEXT);
  ztextitem* tx = astext(t);
  tx->cell = {2, 0, 0, 7, 5, 2, 2};  // box beside the right edge
  tx->justify = 4;
  zitem* out = nullptr;
  zsize_tag touching{0, 6, 0, 10};
  iclipitem_impl(t, &touching, &out);
  EXPECT_EQ(out, nullptr);

  zitem* con = nullptr;
  allocitem(&con, ITEM_CONLINE);
  ascon(con)->typecode = 98;
  ascon(con)->point = {1, 1};
  ascon(con)->vector = {1, 0};
  iclipitem_impl(con, &kBox, &out);
  EXPECT_EQ(out, nullptr);

  allocitem(&con, ITEM_CONLINE);
  ascon(con)->typecode = 7;
  ascon(con)->point = {1, 1};
  ascon(con)->vector = {1, 0};
  iclipitem_impl(con, &kBox, &out);
  ASSERT_EQ(count(out), 1);
  EXPECT_EQ(out->type, ITEM_LINE);
  EXPECT_EQ(ashdr(out)->typecode, 7);
  EXPECT_NEAR(asline(out)->geom.length, 5, 1e-4);
  idelitemlist_impl(&out);

  // A kind the clip does not know is passed on, not lost.
  zitem* fw = nullptr;
  allocitem(&fw, ITEM_FILEWIN);
  iclipitem_impl(fw, &kBox, &out);
  EXPECT_EQ(out, fw);
  idelitemlist_impl(&out);
}

TEST(BoxClip, BezierPieces) {
  zitem* out = nullptr;
  zitem* inside = bezier({1, 1}, {2, 4}, {3, 4}, {4, 1});
  iclipitem_impl(inside, &kBox, &out);
  EXPECT_EQ(out, inside);
  idelitemlist_impl(&out);

  // Enters through the left edge and leaves through the right edge once.
  zitem* across = bezier({-2, 2}, {0, 6}, {8, 6}, {7, 2});
  iclipitem_impl(across, &kBox, &out);
  ASSERT_EQ(count(out), 1);
  const zcoord_tag* p = asbezier(out)->p;
  EXPECT_NEAR(p[0].x, 0, 2e-3);
  EXPECT_NEAR(p[3].x, 5, 2e-3);
  idelitemlist_impl(&out);
}

TEST(BoxClip, TargetPassesWholeSectionsUnclipped) {
  zcliptarget tg{};
  tg.box = kBox;
  zitem* top = newsectionitem();
  assection(top)->extent = {-50, 50, -50, 50};
  zitem* sub = newsectionitem();
  assection(sub)->extent = {1, 2, 1, 2};
  zitem* l = line(1, 1, 2, 20);  // reaches outside, but its section is inside
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  zitem* l2 = line(-10, 5, 10, 5);
  for (zitem* it : {top, sub, l, end, l2}) cliptotarget(&tg, it);
  int lines = 0;
  for (zitem* it = tg.out; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    ++lines;
    if (lines == 1) {
      EXPECT_FLOAT_EQ(asline(it)->geom.endy, 20);
    } else {
      EXPECT_FLOAT_EQ(asline(it)->geom.length, 5);
    }
  }
  EXPECT_EQ(lines, 2);
  idelitemlist_impl(&tg.out);
  for (zitem* it : {top, sub, l, end, l2}) ideleteitem_impl(&it);
}

}  // namespace

namespace {

// A rule along y = 5 from x = -10 to 10 with explicit bridges at 3, 12 and
// 18 along it, 2 wide, and a nick at 14.
zitem* bridgedrule() {
  zitem* it = newlinexy(-10, 5, 10, 5);
  auto rec = std::make_unique<zbridgedata>();
  igetbridgedata_impl(it, rec.get());
  rec->kind = 3;
  rec->count = 3;
  rec->width = 2;
  const float at[] = {3, 12, 18};
  for (int i = 0; i < 3; ++i) {
    rec->centres[i] = at[i];
    rec->widths[i] = 2;
  }
  rec->nickcount = 1;
  rec->nickwidth = 0.5f;
  rec->nickcentres[0] = 14;
  rec->nickwidths[0] = 0.5f;
  setitembridges(rec.get(), it);
  return it;
}

}  // namespace

TEST(BoxClip, BridgesGoWithThePiecesThatKeepThem) {
  initbridgetable();
  zitem* in = bridgedrule();
  zitem* out = clipkeepbridges(in, &kBox);
  ASSERT_EQ(count(out), 1);
  zbridgedata got{};
  igetbridgedata_impl(out, &got);
  // The piece starts 10 along the rule: the bridge at 12 stands 2 into it,
  // the one at 3 lies before it and the one at 18 past its end (3 beyond,
  // more than half a width less 0.005); the nick at 14 goes over as 4.
  EXPECT_EQ(got.kind, 3);
  ASSERT_EQ(got.count, 1);
  EXPECT_NEAR(got.centres[0], 2.0f, 1e-4f);
  EXPECT_NEAR(got.width, 2.0f, 1e-6f);
  ASSERT_EQ(got.nickcount, 1);
  EXPECT_NEAR(got.nickcentres[0], 4.0f, 1e-4f);
  idelitemlist_impl(&out);

  // The list form keeps the order of the items and clips each.
  zitem* list = bridgedrule();
  list->next = newlinexy(1, 1, 4, 1);
  zitem* pieces = cliplistkeepbridges(list, &kBox);
  ASSERT_EQ(count(pieces), 2);
  EXPECT_NEAR(asline(pieces)->geom.startx, 0.0f, 1e-5f);
  zbridgedata first{};
  igetbridgedata_impl(pieces, &first);
  EXPECT_EQ(first.count, 1);
  EXPECT_NEAR(asline(pieces->next)->geom.startx, 1.0f, 1e-5f);
  idelitemlist_impl(&pieces);
}
