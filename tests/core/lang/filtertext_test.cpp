// Item filters written back as command text, and the text list of a
// section.
#include "core/lang/filtertext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../model/designfixture.h"
#include "core/lang/longstr.h"
#include "core/model/selfilter.h"
#include "core/model/typefilter.h"

namespace {

// A filter of the kinds given (all when none) with one block list.
struct FilterFixture {
  // Blocks come from a shared pool and the destructor gives them back with the filter. Pass the
  // fixture by reference, since a copy would hand the same blocks back twice.
  FilterFixture() { iinitseldata_impl(&filter); }
  ~FilterFixture() { idelseldata_impl(&filter); }
  // Clears every kind first, so only the kinds listed stay selected. An empty list leaves no flag
  // set.
  void only(std::initializer_list<int> kinds) {
    clearselflags(&filter);
    for (int k : kinds) filter.kindflags[k] = 1;
  }
  void intblock(int kind, int from, int to) {
    zselblock* b = allocselblock();
    b->kind = kind;
    b->u.i.rangefrom = static_cast<int16_t>(from);
    b->u.i.rangeto = static_cast<int16_t>(to);
    // New lists go to the front, so the newest is the first one written. The expected texts depend
    // on this: types, classes, then angles comes out as ORI, CLASS, TYPE.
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
  void textblock(int kind, const char* text) {
    zselblock* b = allocselblock();
    b->kind = kind;
    // A name too long for the block is cut, and the result is still terminated.
    std::snprintf(b->u.text, sizeof b->u.text, "%s", text);
    b->nextblock = filter.blocks;
    filter.blocks = b;
  }
  void textrange(const char* text) {
    zselblock* b = allocselblock();
    b->kind = filter.blocks->kind;
    std::snprintf(b->u.text, sizeof b->u.text, "%s", text);
    filter.blocks->nextrange = b;
  }
  // A further range on the list the last block call started.
  void intrange(int from, int to) {
    // Needs an earlier block call, because the kind is taken from the list at the front. The new
    // range goes to the end of that list, so ranges are written in the order they were added.
    zselblock* b = allocselblock();
    b->kind = filter.blocks->kind;
    b->u.i.rangefrom = static_cast<int16_t>(from);
    b->u.i.rangeto = static_cast<int16_t>(to);
    zselblock* last = filter.blocks;
    while (last->nextrange != nullptr) last = last->nextrange;
    last->nextrange = b;
  }
  std::string text(float unit = 1.0f, bool linesonly = false) {
    // The string starts with content to show that filtertext replaces it and does not append.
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
    // Item numbers are held in hundredths, so 1250 is item 12.5. The open end is written as
    // nothing after the dots.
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
    // A lower bound of -1e10 counts as open and is left blank before the dots. The upper bound is
    // in radians, and 1.5707963 is written as 90.000 degrees.
    f.realblock(SELK_ORIENTS, -1e10f, 1.5707963f);
    // Straight lines and arcs together are written as the one word LIN. A range with equal ends is
    // written as a single value, so 5 to 5 becomes "TYPE 5".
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
    // Trailing zeros are dropped, and a single digit gets a blank in front, as in " 1".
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
  // Only the type and pointage lists are written, under their LIN words, and the length list is
  // left out. Unlike filtertext, the result has no leading blank.
  EXPECT_EQ(t, "LINTYPE 1..3 LINPOI 2..4");
  // The working copy goes back to the pool every time.
  const int pooled = selblockpoolcount();
  igettypepoisel_impl(&f.filter, 1.0f, t);
  EXPECT_EQ(selblockpoolcount(), pooled);
}

// What a filter selects, independent of the order of its lists: the kinds
// the words can name and every range of every list.
struct FilterShape {
  // Bounds are held as doubles whatever their stored type, so one comparison serves all kinds. The
  // maps put the kinds in a fixed order, while ranges of one kind stay in list order.
  std::vector<int> kinds;
  std::map<int, std::vector<std::pair<double, double>>> ranges;
  std::map<int, std::vector<std::string>> names;
};

// Tells which member of the block's union holds the bounds. A new integer kind has to be added
// here, or shapeof would read its two short integers as floats and compare meaningless values.
bool integerkind(int kind) {
  switch (kind) {
    case SELK_ITEMS: case SELK_SUBTYPES: case SELK_TYPES: case SELK_GENTYPES: case SELK_BRIDGES:
    case SELK_CORNERS: case SELK_CLASSES: case SELK_FONTTYPE: case SELK_LINTYPE: case SELK_BRINUM:
      return true;
    default:
      return false;
  }
}

FilterShape shapeof(const zseldata& f) {
  FilterShape s;
  for (int k : {SELF_STRAIGHT, SELF_ARC, SELF_BEZIER, SELF_CONSTRUCT, SELF_TEXT, SELF_DIMENSION, SELF_ARROW,
                SELF_IMAGE, SELF_MASK}) {
    if (f.kindflags[k] != 0) s.kinds.push_back(k);
  }
  // Windows hang on their own list, apart from the other blocks. Each box becomes two ranges,
  // first x and then y.
  for (const zselblock* w = f.windows; w != nullptr; w = w->nextblock) {
    s.ranges[SELK_WINDOW].emplace_back(w->u.box.xmin, w->u.box.xmax);
    s.ranges[SELK_WINDOW].emplace_back(w->u.box.ymin, w->u.box.ymax);
  }
  for (const zselblock* b = f.blocks; b != nullptr; b = b->nextblock) {
    // This creates the entry even for a kind whose names go elsewhere. The later comparison of map
    // sizes therefore still notices a name list that is missing.
    auto& list = s.ranges[b->kind];
    for (const zselblock* r = b; r != nullptr; r = r->nextrange) {
      if (b->kind == SELK_SNAMES || b->kind == SELK_INCLUDE) {
        s.names[b->kind].emplace_back(r->u.text);
      } else if (b->kind == SELK_FLAT || b->kind == SELK_ROTARY) {
        // These kinds have no bounds. The pair of zeros only records that the list is there.
        list.emplace_back(0.0, 0.0);
      } else if (integerkind(b->kind)) {
        list.emplace_back(r->u.i.rangefrom, r->u.i.rangeto);
      } else {
        list.emplace_back(r->u.r.rangefrom, r->u.r.rangeto);
      }
    }
  }
  return s;
}

// Supplies the design that the reader needs, and the message code printed when a reading fails.
class FilterRoundTrip : public DesignTest {};

// Every filter the writer can be handed comes back from its own text as the
// same filter, and its text settles after one reading.
TEST_F(FilterRoundTrip, WrittenFiltersReadBackAsTheSameFilter) {
  // The upper bound that stands for an open end in a list of real numbers. Integer lists use
  // kSelOpenEnd.
  constexpr float kOpen = 1e10f;
  struct Case {
    const char* name;
    float unit;
    std::function<void(FilterFixture&)> build;
    // The text expected without its leading blank.
    const char* written;  // null: not checked
  };
  const std::vector<Case> cases = {
      {"straight lines alone", 1.0f, [](FilterFixture& f) { f.only({SELF_STRAIGHT}); }, "STRAIGHT"},
      {"arcs alone", 1.0f, [](FilterFixture& f) { f.only({SELF_ARC}); }, "ARC"},
      {"beziers alone", 1.0f, [](FilterFixture& f) { f.only({SELF_BEZIER}); }, "BEZIER"},
      {"construction alone", 1.0f, [](FilterFixture& f) { f.only({SELF_CONSTRUCT}); }, "CON"},
      {"texts alone", 1.0f, [](FilterFixture& f) { f.only({SELF_TEXT}); }, "TEXT"},
      {"dimensions alone", 1.0f, [](FilterFixture& f) { f.only({SELF_DIMENSION}); }, "DIM"},
      {"arrows alone", 1.0f, [](FilterFixture& f) { f.only({SELF_ARROW}); }, "ARR"},
      {"images alone", 1.0f, [](FilterFixture& f) { f.only({SELF_IMAGE}); }, "IMAGE"},
      {"masks alone", 1.0f, [](FilterFixture& f) { f.only({SELF_MASK}); }, "MAS"},
      {"several kinds", 1.0f,
       [](FilterFixture& f) { f.only({SELF_STRAIGHT, SELF_ARC, SELF_BEZIER, SELF_TEXT, SELF_ARROW}); },
       "LIN BEZIER TEXT ARR"},
      {"straight lines of some lengths", 1.0f,
       [](FilterFixture& f) {
         f.only({SELF_STRAIGHT});
         f.realblock(SELK_LENGTHS, 10.0f, 20.0f);
       },
       "STRAIGHT LEN 10.00*#M..20.00*#M"},
      {"lengths in an inch design", 25.4f, [](FilterFixture& f) { f.realblock(SELK_LENGTHS, 25.4f, 50.8f); },
       "LEN 1.000*#I..2.000*#I"},
      {"whole item numbers", 1.0f,
       [](FilterFixture& f) {
         // In hundredths: 100 to 300 is items 1 to 3, and 500 to 500 is the single item 5.
         f.intblock(SELK_ITEMS, 100, 300);
         f.intrange(500, 500);
       },
       "ITE 1..3 5"},
      {"fractional item bounds", 1.0f, [](FilterFixture& f) { f.intblock(SELK_ITEMS, 150, 200); }, "ITE 1.5..2"},
      {"hundredths and an open end", 1.0f,
       [](FilterFixture& f) {
         // Shows that only needed decimals are kept: 1225 is written as 12.25 and 1250 as 12.5.
         f.intblock(SELK_ITEMS, 1225, 1250);
         f.intrange(1300, kSelOpenEnd);
       },
       "ITE 12.25..12.5 13.."},
      {"rule types", 1.0f,
       [](FilterFixture& f) {
         f.intblock(SELK_TYPES, 1, 3);
         f.intrange(7, 7);
       },
       "TYPE 1..3 7"},
      {"generic and sub types", 1.0f,
       [](FilterFixture& f) {
         f.intblock(SELK_GENTYPES, 2, 9);
         f.intblock(SELK_SUBTYPES, 4, 4);
       },
       nullptr},
      {"classes", 1.0f,
       [](FilterFixture& f) {
         // Zero is an ordinary value here and has to be written, not taken for a bound that was
         // left out.
         f.intblock(SELK_CLASSES, 0, 0);
         f.intrange(100, kSelOpenEnd);
       },
       "CLASS 0 100.."},
      {"line rule types and pointages", 1.0f,
       [](FilterFixture& f) {
         f.intblock(SELK_LINTYPE, 5, 5);
         f.realblock(SELK_LINPOI, 1.5f, 3.0f);
         f.realblock(SELK_POINTAGES, 2.0f, 4.0f);
       },
       nullptr},
      {"angles", 1.0f,
       [](FilterFixture& f) {
         f.realblock(SELK_ORIENTS, 0.0f, 1.5707963f);
         f.realblock(SELK_LINROT, 0.7853982f, 0.7853982f);
       },
       nullptr},
      {"other measures", 1.0f,
       [](FilterFixture& f) {
         f.only({SELF_STRAIGHT, SELF_ARC});
         f.realblock(SELK_RADIUSS, 2.5f, 2.5f);
         f.realblock(SELK_WIDTHS, 0.5f, 1.0f);
         f.realblock(SELK_LINLEN, 3.0f, kOpen);
         f.realblock(SELK_VALUES, 1.25f, 2.5f);
         f.intblock(SELK_BRIDGES, 2, 4);
         f.intblock(SELK_BRINUM, 1, 1);
         f.realblock(SELK_BRIWIDTH, 3.0f, 6.0f);
         f.realblock(SELK_NICKWIDTH, 0.3f, 0.3f);
         f.intblock(SELK_CORNERS, 0, 1);
         f.intblock(SELK_FONTTYPE, 2, 2);
       },
       nullptr},
      {"text sizes", 1.0f, [](FilterFixture& f) { f.realblock(SELK_TEXSIZE, 2.54f, 5.08f); }, nullptr},
      {"text sizes in an inch design", 25.4f, [](FilterFixture& f) { f.realblock(SELK_TEXSIZE, 2.54f, 2.54f); },
       nullptr},
      {"a window", 1.0f,
       [](FilterFixture& f) {
         f.only({SELF_TEXT});
         zselblock* w = allocselblock();
         w->kind = SELK_WINDOW;
         // The box is given as xmin, xmax, ymin, ymax, but the command names its corners, so the
         // text reads xmin, ymin, xmax, ymax: -5, 2.5, 10, 20.
         w->u.box = {-5.0f, 10.0f, 2.5f, 20.0f};
         f.filter.windows = w;
       },
       "TEXT WIN -5.00*#M 2.50*#M 10.00*#M 20.00*#M"},
      {"a window in an inch design", 25.4f,
       [](FilterFixture& f) {
         zselblock* w = allocselblock();
         w->kind = SELK_WINDOW;
         w->u.box = {0.0f, 25.4f, 0.0f, 12.7f};
         f.filter.windows = w;
       },
       "WIN 0.000*#I 0.000*#I 1.000*#I 0.500*#I"},
      {"section names and included files", 1.0f,
       [](FilterFixture& f) {
         // Two lists of the same kind, not one list with two ranges. shapeof collects the names of
         // both in one vector, so the reader may return either form, but their order must agree.
         f.textblock(SELK_SNAMES, "KK");
         f.textblock(SELK_SNAMES, "LL");

         f.textblock(SELK_INCLUDE, "LIDS");
       },
       nullptr},
      {"flat and rotary", 1.0f,
       [](FilterFixture& f) {
         f.intblock(SELK_FLAT, 0, 0);
         f.intblock(SELK_ROTARY, 0, 0);
       },
       nullptr},
  };
  for (const Case& c : cases) {
    // The writer is given the unit as an argument while the reader has the design, so both must be
    // set to the same value before a case runs.
    doc.unitscale = c.unit;
    FilterFixture built;
    c.build(built);
    std::string written = built.text(c.unit);
    // The writer puts a blank before each word. The first is removed to match the expected text.
    if (!written.empty()) written.erase(0, 1);
    if (c.written != nullptr) {
      EXPECT_EQ(written, c.written) << c.name;
    }
    zseldata read{};
    ASSERT_TRUE(parsetypefilter(&doc, written.c_str(), &read)) << c.name << ": " << written << " " << code();
    const FilterShape want = shapeof(built.filter);
    const FilterShape got = shapeof(read);
    EXPECT_EQ(got.kinds, want.kinds) << c.name << ": " << written;
    // Together with the search for each wanted kind below, equal sizes mean that the reader has
    // added no list of its own.
    EXPECT_EQ(got.ranges.size(), want.ranges.size()) << c.name << ": " << written;
    EXPECT_EQ(got.names, want.names) << c.name << ": " << written;
    for (const auto& [kind, ranges] : want.ranges) {
      const auto at = got.ranges.find(kind);
      ASSERT_NE(at, got.ranges.end()) << c.name << ": kind " << kind << " in " << written;
      ASSERT_EQ(at->second.size(), ranges.size()) << c.name << ": kind " << kind;
      for (size_t i = 0; i < ranges.size(); ++i) {
        // The text keeps only two or three decimals, so bounds cannot come back exactly. The
        // tolerance grows with the value: for 20 it is 0.021, while rounding to two decimals moves
        // it by 0.005 at most.
        EXPECT_NEAR(at->second[i].first, ranges[i].first, 1e-3 * (1 + std::fabs(ranges[i].first))) << c.name;
        // A bound from 1e9 up is an open end. It only has to come back as open, not as the same
        // number.
        if (ranges[i].second < 1e9) {
          EXPECT_NEAR(at->second[i].second, ranges[i].second, 1e-3 * (1 + std::fabs(ranges[i].second))) << c.name;
        } else {
          EXPECT_GE(at->second[i].second, 1e9) << c.name;
        }
      }
    }
    // The reader keeps its own order of lists; from there the text is stable.
    std::string again;
    filtertext(again, false, c.unit, &read);
    zseldata reread{};
    ASSERT_TRUE(parsetypefilter(&doc, again.c_str(), &reread)) << c.name << ": " << again;
    std::string third;
    filtertext(third, false, c.unit, &reread);
    // The first text is not part of this comparison, because the reader may reorder the lists. The
    // second and third must agree.
    EXPECT_EQ(third, again) << c.name;
    // These two are plain structures without the fixture's destructor, so their blocks have to be
    // given back by hand in every round.
    idelseldata_impl(&read);
    idelseldata_impl(&reread);
  }
  doc.unitscale = 1.0f;
}

class TextList : public DesignTest {};

TEST_F(TextList, TextsAndOptionallyDimensions) {
  // Builds a text item and links it into the root section. The order of the calls is the order in
  // which the list should return the texts.
  auto addtext = [&](int number, const char* text) {
    zitem* t = nullptr;
    allocitem(&t, ITEM_TEXT);
    ashdr(t)->itemnum = static_cast<uint16_t>(number);
    astext(t)->cell.size = 2.5f;
    setlongstr(&astext(t)->text, text, static_cast<int>(std::strlen(text)));
    additemnode(&doc, t, doc.rootsection, nullptr);
  };
  addtext(100, "first");
  // A line between the texts checks that items without text are passed over.
  addline(doc.rootsection, 200, 0, 0, 10, 0);
  zitem* d = nullptr;
  allocitem(&d, ITEM_DIM1);
  ashdr(d)->itemnum = 300;
  // Two bytes without a terminator, so textlen has to be set with them.
  std::memcpy(asdim(d)->text, "42", 2);
  asdim(d)->textlen = 2;
  additemnode(&doc, d, doc.rootsection, nullptr);
  addtext(400, "second");
  zenviron top;
  initenviron(&doc, doc.rootsection, &top);
  for (bool dims : {false, true}) {
    zitem* list = igettextlist_impl(&top, dims);
    std::vector<std::string> texts;
    // Every entry is read as a text item, the one made from a dimension included, so a user of the
    // list need not tell them apart.
    for (zitem* i = list; i != nullptr; i = i->next) {
      char buffer[64];
      int16_t n = 0;
      igettextstr_impl(astext(i)->text, buffer, &n);
      // The string is built from the returned length and does not depend on a terminator.
      texts.emplace_back(buffer, static_cast<size_t>(n));
    }
    // The caller has to free the list. Its entries are separate from the design, as the second
    // round still finds every item after the first list is deleted.
    idelitemlist_impl(&list);
    const std::vector<std::string> expected =
        dims ? std::vector<std::string>{"first", "42", "second"} : std::vector<std::string>{"first", "second"};
    EXPECT_EQ(texts, expected);
  }
}

}  // namespace
