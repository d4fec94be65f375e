#include "core/geom/textoutlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/geom/primitives.h"
#include "core/lang/engineutil.h"
#include "core/lang/longstr.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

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

}  // namespace
