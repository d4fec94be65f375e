// Texts turned into cutting geometry.
#include "core/mfg/textpaths.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/textitems.h"
#include "core/style/fonts.h"
#include "tests/core/style/stylefixture.h"

namespace {

class TextPaths : public StyleTest {
 protected:
  void TearDown() override {
    idelitemlist_impl(&texts);
    StyleTest::TearDown();
  }
  zitem* maketext(zfont* font, int16_t number, const char* s) {
    zitem* t = nullptr;
    newtextitem(font, 0.0f, 1.0f, s, static_cast<int>(std::strlen(s)), {0, 0}, ztextsas{5, 0, 0}, number, &t);
    t->next = nullptr;
    return t;
  }
  zitem* texts = nullptr;
};

TEST_F(TextPaths, OutlinesKeptOrSingleLinesAllOfTheRuleType) {
  fontentry(1, "TTF R", "Arial", 41);
  zfont* arial = getfont(&doc, 41);
  ASSERT_NE(arial, nullptr);
  // A second text after the first: only the one asked for is converted.
  texts = maketext(arial, 41, "L");
  texts->next = maketext(arial, 41, "WWW");
  zitem* kept = texttopaths(&doc, texts, 2, 18, true, 0);
  zitem* single = texttopaths(&doc, texts, 2, 18, false, 0);
  zitem* outlined = texttopaths(&doc, texts, 3, 18, false, 0);
  for (const zitem* list : {kept, single, outlined}) {
    ASSERT_NE(list, nullptr);
    for (const zitem* i = list; i != nullptr; i = i->next) {
      EXPECT_TRUE(i->type == ITEM_LINE || i->type == ITEM_BEZIER);
      EXPECT_EQ(static_cast<const zitemhdr*>(i)->typecode, 18);
    }
  }
  // An L's outline runs round both sides of its strokes; its centre line
  // once along them, and no "WWW" in any of them.
  EXPECT_NEAR(listlength(kept), listlength(outlined), 1e-3);
  EXPECT_LT(listlength(single), 0.7f * listlength(kept));
  EXPECT_LT(listlength(kept), 40.0f);
  EXPECT_EQ(texts->next->type, ITEM_TEXT);
  idelitemlist_impl(&kept);
  idelitemlist_impl(&single);
  idelitemlist_impl(&outlined);
  zitem* l = line(100, 0, 0, 1, 1);
  EXPECT_EQ(texttopaths(&doc, l, 2, 18, false, 0), nullptr);
  ideleteitem_impl(&l);
  EXPECT_TRUE(msgok());
}

}  // namespace
