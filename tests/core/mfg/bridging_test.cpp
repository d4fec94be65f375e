// Bridge counts of the spacing method, the settings of a new design, and
// shared bridge records taken by value.
#include "core/mfg/bridging.h"

#include <gtest/gtest.h>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgereset.h"
#include "core/model/doc.h"
#include "core/model/item.h"

namespace {

zbridgedata scratch;

TEST(Bridging, SpacingMethodCountsAndInsets) {
  zdoc_tag doc;
  initdoc(&doc);
  zbritune b = doc.bridging;
  b.method = 2;
  // INSETD, MINBRI, MAXBRI, ONEBRI, FACLIM, INSFAC
  const float spacing[6] = {10, 50, 100, 20, 0, 0.1f};
  for (int k = 0; k < 6; ++k) b.spacing[k] = spacing[k];
  struct Case {
    float faclim;
    float length;
    int kind, count;
    float inset;
  } cases[] = {
      {0, 15, 0, 0, 0},     // below the least rule length: none
      {0, 40, 1, 1, 0},     // inner 20 below the least inner length: one
      {0, 300, 2, 4, 10},   // inner 280: three spacings of at most 100
      {0, 70, 2, 2, 10},    // inner 50: two, at the insets
      // Below the factor limit the inset is a share of the length and the
      // count is the spacing count all the same.
      {400, 300, 2, 4, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    b.spacing[4] = c.faclim;
    scratch = zbridgedata{};
    scratch.count = 77;  // nothing of an earlier count may survive
    calcbridgecount(&b, false, c.length, true, &scratch);
    EXPECT_EQ(scratch.kind, c.kind);
    EXPECT_EQ(scratch.count, c.count);
    if (c.kind == 2) {
      EXPECT_FLOAT_EQ(scratch.centres[0], c.inset);
    }
  }
  freedoc(&doc);
}

TEST(Bridging, EqualLastLimitsEndTheTable) {
  zbritune b{};
  const float lims[5] = {10, 20, 20, 0, 0};
  for (int k = 0; k < 5; ++k) b.countlengths[k] = lims[k];
  EXPECT_EQ(bridgecountbylength(&b, false, 1000), 3);
  EXPECT_EQ(bridgecountbylength(&b, false, 15), 1);
  EXPECT_EQ(bridgecountbylength(nullptr, false, 15), 0);
}

TEST(Bridging, SharedRecordsByValue) {
  scratch = zbridgedata{};
  scratch.kind = 1;
  scratch.count = 2;
  scratch.width = 3;
  zlineitem* a = newlinexy(0, 0, 100, 0);
  zlineitem* b = newlinexy(0, 10, 100, 10);
  zbridgedata* ra = setitembridges(&scratch, a);
  zbridgedata* rb = setitembridges(&scratch, b);
  ASSERT_NE(ra, nullptr);
  EXPECT_EQ(ra, rb);  // equal data, one record
  EXPECT_EQ(ra->refcount, 2);
  EXPECT_EQ(igetbridgedata_impl(a, &scratch), 1);
  EXPECT_EQ(scratch.count, 2);
  // Any other kind of item has no bridges and gets none.
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  EXPECT_EQ(setitembridges(&scratch, text), nullptr);
  EXPECT_EQ(igetbridgedata_impl(text, &scratch), 0);
  EXPECT_EQ(scratch.count, 0);
  EXPECT_EQ(ra->refcount, 2);
  zitem* ia = a;
  zitem* ib = b;
  ideleteitem_impl(&ia);
  EXPECT_EQ(ra->refcount, 1);
  ideleteitem_impl(&ib);
  ideleteitem_impl(&text);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

// A second start of the core sets the table up again; records pooled by the
// first are given back, not lost (the sanitizer run reports them otherwise).
TEST(Bridging, SettingTheTableUpAgainKeepsNoPooledRecord) {
  zbridgedata* rec = allocbridgedata(2, 2, 0, 0);
  ASSERT_NE(rec, nullptr);
  linkbridgedata(rec);
  freebridgedata(rec);
  initbridgetable();
  zbridgedata* again = allocbridgedata(2, 2, 0, 0);
  ASSERT_NE(again, nullptr);
  freebridgedata(again);
}

}  // namespace

namespace {

// Single widths that differ set the flag: the bridge width is the largest,
// the nick width the last that differed; widths within 0.005 share a record
// with uniform data.
TEST(Bridging, VaryingWidthsAndEmptyData) {
  scratch = zbridgedata{};
  scratch.kind = 3;
  scratch.count = 3;
  scratch.nickcount = 3;
  const float bw[3] = {2.0f, 3.0f, 2.003f};
  const float nw[3] = {2.0f, 3.0f, 2.0f};
  for (int i = 0; i < 3; ++i) {
    scratch.centres[i] = 10.0f + 20.0f * static_cast<float>(i);
    scratch.widths[i] = bw[i];
    scratch.nickcentres[i] = 15.0f + 20.0f * static_cast<float>(i);
    scratch.nickwidths[i] = nw[i];
  }
  EXPECT_TRUE(normalisebridgewidths(&scratch));
  EXPECT_EQ(scratch.varying, 1);
  EXPECT_FLOAT_EQ(scratch.width, 3.0f);
  EXPECT_FLOAT_EQ(scratch.nickwidth, 2.0f);

  zlineitem* a = newlinexy(0, 0, 100, 0);
  zlineitem* b = newlinexy(0, 10, 100, 10);
  static zbridgedata uniform;
  uniform = zbridgedata{};
  uniform.kind = 3;
  uniform.count = 2;
  uniform.width = 2.0f;
  uniform.centres[0] = 10.0f;
  uniform.centres[1] = 50.0f;
  zbridgedata* ra = setitembridges(&uniform, a);
  uniform.varying = 1;
  uniform.widths[0] = 2.0f;
  uniform.widths[1] = 2.004f;
  uniform.centres[1] = 50.004f;
  EXPECT_EQ(setitembridges(&uniform, b), ra);
  EXPECT_EQ(ra->varying, 0);
  EXPECT_EQ(ra->refcount, 2);
  igetbridgedata_impl(b, &scratch);
  EXPECT_FLOAT_EQ(scratch.centres[1], 50.0f);  // the shared record's centre

  // Explicit kind without bridges or nicks is not entered; the kind byte stays.
  uniform = zbridgedata{};
  uniform.kind = 3;
  EXPECT_EQ(setitembridges(&uniform, a), nullptr);
  EXPECT_EQ(a->bridgekind, 3);
  EXPECT_EQ(a->bridge, nullptr);
  igetbridgedata_impl(a, &scratch);
  EXPECT_EQ(scratch.kind, 0);
  EXPECT_EQ(ra->refcount, 1);
  zitem* ia = a;
  zitem* ib = b;
  ideleteitem_impl(&ia);
  ideleteitem_impl(&ib);
}

// A transformed rule leaves nicks off its ends and close neighbours alone;
// any other refit drops the first and merges the pair at its midpoint.
TEST(Bridging, NicksRefitByMode) {
  for (int mode : {6, 0}) {
    zlineitem* line = newlinexy(0, 0, 100, 0);
    scratch = zbridgedata{};
    scratch.nickcount = 3;
    scratch.nickwidth = 2.0f;
    const float at[3] = {-1.0f, 40.0f, 41.0f};
    for (int i = 0; i < 3; ++i) {
      scratch.nickcentres[i] = at[i];
      scratch.nickwidths[i] = 2.0f;
    }
    setitembridges(&scratch, line);
    placebridges(mode, line, 100.0f);
    igetbridgedata_impl(line, &scratch);
    if (mode == 6) {
      ASSERT_EQ(scratch.nickcount, 3);
      EXPECT_FLOAT_EQ(scratch.nickcentres[0], -1.0f);
    } else {
      ASSERT_EQ(scratch.nickcount, 1);
      EXPECT_FLOAT_EQ(scratch.nickcentres[0], 40.5f);
    }
    zitem* it = line;
    ideleteitem_impl(&it);
  }
}

}  // namespace
