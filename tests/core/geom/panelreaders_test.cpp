/*
 * Checks that panel and dynamic art sections read back as plain values, that item lists split into
 * chains of lines, and that a time prints as fixed-width text. The section tests grow a tree under
 * the document's root, and two of them read again after adding a part, so later expectations rest
 * on the parts added before. The chain and time tests need no document, and the chain test frees
 * its own lists.
 */
#include "core/geom/panelreaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../model/designfixture.h"
#include "core/geom/linechains.h"
#include "core/lang/longstr.h"
#include "core/lang/varstore.h"
#include "core/model/itemlist.h"

namespace {

class PanelReaders : public DesignTest {};

TEST_F(PanelReaders, OutlineFlagAndPartNumber) {
  zitemtree* panel = addsection(doc.rootsection, "PANEL", 100, 908);
  addsection(panel, "L1", 100);
  addsection(panel, "T7", 200);
  zpanelinfo info;
  readpanel(&doc, panel, &info);
  EXPECT_EQ(info.outlineflag, 1);  // "L1" does not count as "L"
  EXPECT_EQ(info.number, 7);
  for (float v : info.cmyk) EXPECT_EQ(v, -1);
  addsection(panel, "L", 300);
  // The same info is passed again, so the flag must be written back from 1 to 0 rather than only
  // ever set.
  readpanel(&doc, panel, &info);
  EXPECT_EQ(info.outlineflag, 0);
  EXPECT_TRUE(msgok());
}

TEST_F(PanelReaders, DynamicArtColoursAndQuadrant) {
  ASSERT_EQ(definevarbyname(&doc, "C3."), 1);
  ASSERT_EQ(definevarbyname(&doc, "C3.CYAN"), 1);
  ASSERT_EQ(definevarbyname(&doc, "C3.MAGNTA"), 1);
  ASSERT_EQ(definevarbyname(&doc, "C3.YELLOW"), 1);
  ASSERT_EQ(definevarbyname(&doc, "C3.BLACK"), 1);
  ASSERT_EQ(setrealvarbyname(&doc, "C3.CYAN", 10), 1);
  ASSERT_EQ(setrealvarbyname(&doc, "C3.MAGNTA", 20), 1);
  ASSERT_EQ(setrealvarbyname(&doc, "C3.YELLOW", 30), 1);
  ASSERT_EQ(setrealvarbyname(&doc, "C3.BLACK", 40), 1);
  zitemtree* art = addsection(doc.rootsection, "ART", 100, 909);
  // X2 is given 1003 and takes its four colours from the C3. variables; Y5 is given 0 and keeps -1
  // in all four.
  addsection(art, "X2", 400, 1003);
  addsection(art, "Y5", 500, 0);
  zdynamicartinfo info;
  readdynamicart(&doc, art, &info);
  EXPECT_EQ(info.number400, 2);
  EXPECT_EQ(info.number500, 5);
  const float want[4] = {10, 20, 30, 40};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(info.cmyk1[i], want[i]);
    EXPECT_EQ(info.cmyk2[i], -1);
  }
  // Quadrants are centred on the multiples of 90 degrees: -30 is nearest 0 and gives 0, while -60
  // is nearest -90, the same as 270, and gives 3.
  struct {
    float deg;
    int q;
  } cases[] = {{-30, 0}, {-60, 3}, {100, 1}, {0, 0}, {180, 2}};
  for (auto& c : cases) EXPECT_EQ(anglequadrant(c.deg), c.q) << c.deg;
}

// The angle of a dynamic art object is that of its second text (or of the
// "I" part's text standing in for it) or of its third: the first text's own
// angle does not count.
TEST_F(PanelReaders, DynamicArtAngleComesFromTheLaterTexts) {
  auto text = [&](zitemtree* part, float degrees) {
    zitem* t = nullptr;
    allocitem(&t, ITEM_TEXT);
    astext(t)->itemnum = 100;
    astext(t)->cell.size = 5;
    // The item holds radians, while the info read back below is in degrees.
    astext(t)->cell.angle = degrees * 0.01745329f;
    additemnode(&doc, t, part, nullptr);
  };
  zitemtree* art = addsection(doc.rootsection, "ART", 100, 909);
  text(addsection(art, "X1", 400), 60);
  zdynamicartinfo info;
  readdynamicart(&doc, art, &info);
  EXPECT_EQ(info.angle, 0.0f);
  EXPECT_EQ(info.quadrant, 0);
  EXPECT_NEAR(info.text1.angle, 60.0f, 1e-3f);
  // With no second text yet, its height falls back to that of the first, though the angle stays 0.
  EXPECT_EQ(info.text2.height, info.text1.height);

  text(addsection(art, "I", 700), 100);
  readdynamicart(&doc, art, &info);
  EXPECT_NEAR(info.angle, 100.0f, 1e-3f);
  EXPECT_EQ(info.quadrant, 1);

  // Once Y2 has a text of its own, its -60 replaces the 100 of the "I" part.
  text(addsection(art, "Y2", 500), -60);
  readdynamicart(&doc, art, &info);
  EXPECT_NEAR(info.angle, -60.0f, 1e-3f);
  EXPECT_EQ(info.quadrant, 3);
  EXPECT_EQ(info.secondtext, 1);
  EXPECT_TRUE(msgok());
}

TEST(LineChains, ChainsPerOutermostSection) {
  auto sec = [](int code) {
    zitem* s = newsectionitem();
    ashdr(s)->typecode = static_cast<int16_t>(code);
    return s;
  };
  auto end = []() {
    zitem* e = nullptr;
    allocitem(&e, ITEM_SECEND);
    return e;
  };
  // S(5) [ l1 S [ l2 ] l3 S [ l4 ] ] t
  zitem* list = nullptr;
  appenditem(&list, sec(5));
  appenditem(&list, newlinexy(0, 0, 1, 0));
  appenditem(&list, sec(6));
  appenditem(&list, newlinexy(1, 0, 2, 0));
  appenditem(&list, end());
  appenditem(&list, newlinexy(2, 0, 3, 0));
  appenditem(&list, sec(7));
  appenditem(&list, newlinexy(3, 0, 4, 0));
  appenditem(&list, end());
  appenditem(&list, end());
  zitem* chains[8];
  int16_t codes[8];
  int n = 0;
  splitchains(list, chains, codes, &n);
  // Stops here on a wrong count, since entries of chains past n are never set.
  ASSERT_EQ(n, 2);
  EXPECT_EQ(countlist(chains[0]), 2);
  EXPECT_EQ(countlist(chains[1]), 2);
  for (int i = 0; i < n; ++i) {
    // Both chains carry the code of the outermost section, not the 6 or 7 of the inner ones.
    EXPECT_EQ(codes[i], 5);
    // The chains are copies: list is still walked by copylinework after they are freed.
    idelitemlist_impl(&chains[i]);
  }
  zitem* copies = nullptr;
  copylinework(list, &copies);
  EXPECT_EQ(countlist(copies), 4);
  idelitemlist_impl(&copies);
  idelitemlist_impl(&list);

  zitem* plain = newlinexy(0, 0, 1, 0);
  plain->next = newlinexy(1, 0, 2, 0);
  splitchains(plain, chains, codes, &n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(countlist(chains[0]), 2);
  idelitemlist_impl(&chains[0]);
  idelitemlist_impl(&plain);
}

TEST(TimeStamp, MonthDayYearTime) {
  std::tm t{};
  // Years count from 1900 and months from 0, so 124 and 2 mean March 2024.
  t.tm_year = 124;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
  t.tm_sec = 2;
  t.tm_isdst = -1;
  ztimestamp s;
  timestamptextat(std::mktime(&t), &s);
  EXPECT_EQ(s.length, 19);
  EXPECT_EQ(std::string(s.text, 19), "03/05/2024-09:07:02");
}

}  // namespace
