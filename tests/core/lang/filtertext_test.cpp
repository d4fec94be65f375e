// Item filters written back as command text, and the text list of a
// section.
#include "core/lang/filtertext.h"

#include <gtest/gtest.h>

#include <string>

#include "../model/designfixture.h"
#include "core/lang/longstr.h"
#include "core/model/selfilter.h"

namespace {

// A filter of the kinds given (all when none) with one block list.
struct FilterFixture {
  FilterFixture() { iinitseldata_impl(&filter); }
  ~FilterFixture() { idelseldata_impl(&filter); }
  void only(std::initializer_list<int> kinds) {
    clearselflags(&filter);
    for (int k : kinds) filter.kindflags[k] = 1;
  }
  void intblock(int kind, int from, int to) {
    zselblock* b = allocselblock();
    b->kind = kind;
    b->u.i.rangefrom = static_cast<int16_t>(from);
    b->u.i.rangeto = static_cast<int16_t>(to);
    b->nextblock = filter.blocks;
    filter.blocks = b;
  }
  void realblock(int kind, float from, float to) {
    zselblock* b = allocselblock();
    b->kind = kind;
    b->u.r.rangefrom = from;
    b->u.r.rangeto = to;
    b->nextblock = filter.blocks;
    filter.blocks = b;
  }
  std::string text(float unit = 1.0f, bool linesonly = false) {
    std::string t = "leftover";
    filtertext(t, linesonly, unit, &filter);
    return t;
  }
  zseldata filter{};
};

TEST(FilterText, KindsAndBlocks) {
  {
    FilterFixture f;
    EXPECT_EQ(f.text(), "");
  }
  {
    FilterFixture f;
    f.only({SELF_STRAIGHT});
    f.realblock(SELK_LENGTHS, 10.0f, 20.0f);
    EXPECT_EQ(f.text(), " STRAIGHT LEN 10.00*#M..20.00*#M");
    // In an inch design lengths are written in inches.
    EXPECT_EQ(f.text(25.4f), " STRAIGHT LEN 0.394*#I..0.787*#I");
  }
  {
    FilterFixture f;
    f.intblock(SELK_ITEMS, 1250, kSelOpenEnd);
    EXPECT_EQ(f.text(), " ITE 12.5..");
  }
  {
    FilterFixture f;
    f.realblock(SELK_POINTAGES, 1.5f, 3.0f);
    EXPECT_EQ(f.text(), " POI 1.5..3");
  }
  {
    FilterFixture f;
    f.only({SELF_STRAIGHT, SELF_ARC, SELF_TEXT, SELF_DIMENSION});
    f.intblock(SELK_TYPES, 5, 5);
    f.intblock(SELK_CLASSES, 3, kSelOpenEnd);
    f.realblock(SELK_ORIENTS, -1e10f, 1.5707963f);
    EXPECT_EQ(f.text(), " LIN TEXT DIM ORI ..90.000 CLASS 3.. TYPE 5");
    // Lines only: the other kinds and lines of every kind are left out.
    std::string t;
    appendfilterkinds(t, true, &f.filter);
    EXPECT_EQ(t, " LIN");
  }
}

TEST(FilterText, ItemNumbers) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {{12.0f, "12"}, {12.5f, "12.5"}, {12.25f, "12.25"}, {1.0f, " 1"}, {300.0f, "300"}};
  for (const Case& c : cases) {
    char buffer[32];
    formatitemnumber(buffer, c.value);
    EXPECT_STREQ(buffer, c.text) << c.value;
  }
}

TEST(FilterText, TypeAndPointagePart) {
  FilterFixture f;
  f.realblock(SELK_POINTAGES, 2.0f, 4.0f);
  f.realblock(SELK_LENGTHS, 1.0f, 2.0f);
  f.intblock(SELK_TYPES, 1, 3);
  std::string t;
  igettypepoisel_impl(&f.filter, 1.0f, t);
  EXPECT_EQ(t, "LINTYPE 1..3 LINPOI 2..4");
  // The working copy goes back to the pool every time.
  const int pooled = selblockpoolcount();
  igettypepoisel_impl(&f.filter, 1.0f, t);
  EXPECT_EQ(selblockpoolcount(), pooled);
}

class TextList : public DesignTest {};

TEST_F(TextList, TextsAndOptionallyDimensions) {
  auto addtext = [&](int number, const char* text) {
    zitem* t = nullptr;
    allocitem(&t, ITEM_TEXT);
    ashdr(t)->itemnum = static_cast<uint16_t>(number);
    astext(t)->cell.size = 2.5f;
    setlongstr(&astext(t)->text, text, static_cast<int>(std::strlen(text)));
    additemnode(&doc, t, doc.rootsection, nullptr);
  };
  addtext(100, "first");
  addline(doc.rootsection, 200, 0, 0, 10, 0);
  zitem* d = nullptr;
  allocitem(&d, ITEM_DIM1);
  ashdr(d)->itemnum = 300;
  std::memcpy(asdim(d)->text, "42", 2);
  asdim(d)->textlen = 2;
  additemnode(&doc, d, doc.rootsection, nullptr);
  addtext(400, "second");
  zenviron top;
  initenviron(&doc, doc.rootsection, &top);
  for (bool dims : {false, true}) {
    zitem* list = igettextlist_impl(&top, dims);
    std::vector<std::string> texts;
    for (zitem* i = list; i != nullptr; i = i->next) {
      char buffer[64];
      int16_t n = 0;
      igettextstr_impl(astext(i)->text, buffer, &n);
      texts.emplace_back(buffer, static_cast<size_t>(n));
    }
    idelitemlist_impl(&list);
    const std::vector<std::string> expected =
        dims ? std::vector<std::string>{"first", "42", "second"} : std::vector<std::string>{"first", "second"};
    EXPECT_EQ(texts, expected);
  }
}

}  // namespace
