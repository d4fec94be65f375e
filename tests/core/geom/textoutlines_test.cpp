#include "core/geom/textoutlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/engineutil.h"
#include "core/lang/longstr.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/style/fonts.h"
#include "core/style/glyphs.h"

namespace {

zitem* text(const char* s, float size, int code = 3, float width = 1.0f) {
  zitem* t = nullptr;
  allocitem(&t, ITEM_TEXT);
  ztextitem* x = astext(t);
  x->typecode = static_cast<int16_t>(code);
  x->cell.size = size;
  x->widthscale = width;
  makelongstr(s, (int)std::strlen(s), &x->text);
  return t;
}

TEST(TextOutlines, FirstGlyphPlacedAtScaleOne) {
  zitem* out = nullptr;
  textoutlines(nullptr, nullptr, nullptr, 0, text("L", 9.144f), false, &out);
  ASSERT_EQ(countlist(out), 2);
  // The glyph's first stroke starts at (6.8316, 0.1685) in glyph units.
  EXPECT_NEAR(asline(out)->geom.startx, 2.56032f + 6.8316f, 2e-3);
  EXPECT_NEAR(asline(out)->geom.starty, 3.2004f + 0.1685f, 2e-3);
  EXPECT_NEAR(asline(out)->geom.length, 5.6628f, 2e-3);
  idelitemlist_impl(&out);
}

TEST(TextOutlines, CodesDoubleByteAndWidth) {
  zitem* out = nullptr;
  textoutlines(nullptr, nullptr, nullptr, 0, text("LL", 10, 99), false, &out);
  EXPECT_EQ(out, nullptr);

  // A double-byte character is an asterisk.
  zitem* star = nullptr;
  float ext[2];
  strokeglyph('*', ext, &star);
  textoutlines(nullptr, nullptr, nullptr, 1, text("\xB0\xA1", 9.144f, 5), false, &out);
  EXPECT_EQ(countlist(out), countlist(star));
  EXPECT_EQ(ashdr(out)->typecode, 5);
  idelitemlist_impl(&out);
  idelitemlist_impl(&star);

  // Width factor 2 doubles the advance between characters.
  for (float w : {1.0f, 2.0f}) {
    textoutlines(nullptr, nullptr, nullptr, 0, text("||", 9.144f, 3, w), false, &out);
    ASSERT_EQ(countlist(out), 2);
    EXPECT_NEAR(asline(out->next)->geom.startx - asline(out)->geom.startx, 9.144f * w, 1e-3) << w;
    idelitemlist_impl(&out);
  }
}

// A stroke font record with no file: its glyph cache and tables are filled
// by hand.
struct ScratchFont {
  zfont font{};
  ScratchFont() {
    font.kernunit = 20.0f;
    font.slantdone = 1;
    for (float& w : font.widths) w = 10.0f;
  }
  ~ScratchFont() {
    for (zitem*& g : font.glyphs) idelitemlist_impl(&g);
  }
  void glyph(int c, zitem* items) {
    font.glyphs[c - 32] = items;
    font.glyphloaded[c - 32] = 1;
  }
};

zitem* line(float x1, float y1, float x2, float y2) {
  const zcoord_tag p{x1, y1}, q{x2, y2};
  zlineitem* l = newlineitem(&p, &q);
  l->typecode = 1;
  return l;
}

TEST(TextOutlines, AFontDrawsItsOwnGlyphsInMode0) {
  ScratchFont f;
  f.glyph('A', line(0, 0, 0, 20));
  f.font.xoffsets['A' - 32] = 1.0f;
  zitem* out = nullptr;
  // Size 10 in a font 20 high: half scale; advance 10 x 10 / 20 = 5.
  textoutlines(nullptr, nullptr, &f.font, 0, text("AA", 10.0f), false, &out);
  ASSERT_EQ(countlist(out), 2);
  const float x0 = 0.28f * 10.0f, y0 = 0.35f * 10.0f;
  EXPECT_NEAR(asline(out)->geom.startx, x0 + 0.5f, 1e-4);
  EXPECT_NEAR(asline(out)->geom.starty, y0, 1e-4);
  EXPECT_NEAR(asline(out)->geom.endy, y0 + 10.0f, 1e-4);
  EXPECT_NEAR(asline(out->next)->geom.startx, x0 + 0.5f + 5.0f, 1e-4);
  EXPECT_EQ(ashdr(out)->typecode, 1);
  idelitemlist_impl(&out);
  // The cached glyph is the font's: it was copied, not handed out.
  ASSERT_NE(f.font.glyphs['A' - 32], nullptr);
  EXPECT_FLOAT_EQ(asline(f.font.glyphs['A' - 32])->geom.endy, 20.0f);
}

TEST(TextOutlines, BuiltInGlyphsStandingInForAFontAreWidenedAtMost1Point1) {
  zitem* plain = nullptr;
  textoutlines(nullptr, nullptr, nullptr, 1, text("L", 9.144f), false, &plain);
  zsize_tag plainbox;
  itemlistextent(plain, &plainbox);
  ScratchFont f;
  f.font.widths['L' - 32] = 400.0f;  // far wider than the built-in glyph
  zitem* out = nullptr;
  textoutlines(nullptr, nullptr, &f.font, 1, text("L", 9.144f, 7), false, &out);
  ASSERT_EQ(countlist(out), countlist(plain));
  zsize_tag box;
  itemlistextent(out, &box);
  EXPECT_NEAR((box.xmax - box.xmin) / (plainbox.xmax - plainbox.xmin), 1.1f, 1e-3);
  // Items drawn for a font carry rule type 20.
  EXPECT_EQ(ashdr(out)->typecode, 20);
  idelitemlist_impl(&out);
  idelitemlist_impl(&plain);
}

TEST(TextOutlines, OutlineGroupsKeepOnlyTheFilledGroups) {
  zcoord_tag a{0, 0}, b{1, 0}, c{1, 1};
  zitem* line1 = newlineitem(&a, &b);
  zitem* line2 = newlineitem(&b, &c);
  zitem* line3 = newlineitem(&c, &a);
  // A stray item, a group of code 20 holding a nested group of code 20, a
  // group of code 5 and one of code 10.
  zitem* list = newlineitem(&a, &c);
  zitem* filled = nullptr;
  wrapglyphsection("P2", line1, 20, &filled);
  zitem* outer = nullptr;
  wrapglyphsection("P1", nullptr, 20, &outer);
  // Nest the code-20 group inside the outer one: start, P2 group, end.
  zitem* outerend = outer->next;
  outer->next = filled;
  zitem* t = filled;
  while (t->next != nullptr) t = t->next;
  t->next = outerend;
  zitem* stroked = nullptr;
  wrapglyphsection("S1", line2, 5, &stroked);
  zitem* plain = nullptr;
  wrapglyphsection("F1", line3, 10, &plain);
  zitem* tail = list;
  for (zitem* part : {outer, stroked, plain}) {
    tail->next = part;
    while (tail->next != nullptr) tail = tail->next;
  }
  zitem* kept = outlinegroups(1004, list);
  // P1 { P2 { line } } and F1 { line }: 3 starts, 2 lines, 3 ends.
  std::vector<int> types;
  for (zitem* i = kept; i != nullptr; i = i->next) {
    types.push_back(i->type);
    if (i->type == ITEM_SECTION) {
      EXPECT_EQ(assection(i)->u.sub.strokecode, 10);
      EXPECT_EQ(assection(i)->typecode, 1004);
    }
  }
  const std::vector<int> expected{ITEM_SECTION, ITEM_SECTION, ITEM_LINE, ITEM_SECEND, ITEM_SECEND,
                                  ITEM_SECTION, ITEM_LINE, ITEM_SECEND};
  EXPECT_EQ(types, expected);
  EXPECT_EQ(outlinegroups(1004, nullptr), nullptr);
  idelitemlist_impl(&kept);
  ideleteitem_impl(&line1);
  ideleteitem_impl(&line2);
  ideleteitem_impl(&line3);
}

}  // namespace
