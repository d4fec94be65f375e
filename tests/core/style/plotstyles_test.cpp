/*
 * Runs the pen maps end to end: styles are created, merged into the list at gwork->plotstylelist,
 * given pen entries and asked for the pen, colour and subtype of a rule. That list is shared state
 * which outlives a test, so the fixture empties it afterwards. Cache behaviour is measured through
 * a running hit counter, and the last tests cover the conversion between selection texts and check
 * boxes and the width a rule is plotted at.
 */
#include <cstring>
#include <string>

#include "core/model/view.h"
#include "core/style/plotstyles.h"
#include "core/style/stylesel.h"
#include "stylefixture.h"

namespace {

class PlotStyles : public StyleTest {
 protected:
  // Deletes the head until the list is empty, so it relies on each delete unlinking its style. The
  // call gets the address of a local copy, not of the list head itself.
  void TearDown() override {
    while (gwork->plotstylelist != nullptr) {
      zplotstyle* s = gwork->plotstylelist;
      ideleteuserplotstyle_impl(&s);
    }
    StyleTest::TearDown();
  }
  // Drops what the merge returns, so it suits only names that are not in the list yet. A merge
  // over an existing name hands back the displaced style, which the caller has to free.
  zplotstyle* add(const char* name) {
    zplotstyle* s = nullptr;
    inewplotstyle_impl(name, &s);
    imergeuserplotstyle_impl(s);
    return s;
  }
};

TEST_F(PlotStyles, ANewPenMapDrawsSpecialRulesWithPenOne) {
  zplotstyle* map = add("Map");
  zitem* line = rule(0, 0, 1, 0, 60);
  int16_t pen = 0, subtype = 0;
  // Starts at -1 so that the 0 expected below can only come from the lookup.
  int32_t colour = -1;
  findplotstyle(line, &doc, map, &pen, &colour, &subtype);
  EXPECT_EQ(pen, 10101);
  EXPECT_EQ(subtype, 1);
  EXPECT_EQ(colour, 0);
  int a = 0, b = 0, c = 0;
  decodepen(10101, &a, &b, &c);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 10);
  decodepen(205, &a, &b, &c);
  EXPECT_EQ(a, 52);
  ashdr(line)->typecode = 1;  // no style: pen value 1
  findplotstyle(line, &doc, map, &pen, &colour, &subtype);
  EXPECT_EQ(pen, 1);
  EXPECT_EQ(subtype, 0);
  ideleteitem_impl(&line);
}

TEST_F(PlotStyles, RepeatedLookupsComeFromTheCache) {
  zplotstyle* map = add("Map");
  iaddpensel_impl(map, nullptr, 5, 3, 0, 7, 2);
  zitem* line = rule(0, 0, 1, 0, 5);
  int16_t pen = 0, subtype = 0;
  int32_t colour = 0;
  // The counter is not reset between tests, so only differences count: the first lookup misses and
  // the second hits, which gives before + 1.
  const int64_t before = plotstylecachehits();
  findplotstyle(line, &doc, map, &pen, &colour, &subtype);
  findplotstyle(line, &doc, map, &pen, &colour, &subtype);
  EXPECT_EQ(plotstylecachehits(), before + 1);
  EXPECT_EQ(pen, 3);
  EXPECT_EQ(colour, 7);
  EXPECT_EQ(subtype, 2);
  // A new style empties the cache.
  iaddpensel_impl(map, nullptr, 6, 4, 0, 0, 0);
  findplotstyle(line, &doc, map, &pen, &colour, &subtype);
  EXPECT_EQ(plotstylecachehits(), before + 1);
  // A style whose filter is not simple keeps the cache empty.
  char message[kStyleMessageSize];
  ASSERT_TRUE(parsestylesel("LIN TYPE 9", message, sizeof message));
  zstyleentry* e = newstyleentry();
  // The parse leaves its result in the global commandfilter. It must be copied into the entry
  // before the next line resets the global.
  e->filter = commandfilter;
  iinitseldata_impl(&commandfilter);
  e->next = map->entries;
  map->entries = e;
  // The entry was linked in by hand at the head, bypassing iaddpensel_impl, so the style has to be
  // refreshed before the next lookup.
  refreshstyle(map);
  ashdr(line)->typecode = 9;
  findplotstyle(line, &doc, map, &pen, &colour, &subtype);
  findplotstyle(line, &doc, map, &pen, &colour, &subtype);
  EXPECT_EQ(plotstylecachehits(), before + 1);
  EXPECT_EQ(pen, 0);
  ideleteitem_impl(&line);
}

TEST_F(PlotStyles, NamesMergingAndDeleting) {
  add("PEN");
  add("pen2");
  char name[kStyleNameSize] = "Pen";
  inewplotstylename_impl(name);
  // Names are compared without case: "PEN" and "pen2" are taken, so "Pen" moves on to 3 and keeps
  // its own spelling.
  EXPECT_STREQ(name, "Pen3");
  std::strcpy(name, "A (b), c!");
  inewplotstylename_impl(name);
  EXPECT_STREQ(name, "Abc");
  zplotstyle* other = nullptr;
  inewplotstyle_impl("PEN", &other);
  zplotstyle* old = imergeuserplotstyle_impl(other);
  ASSERT_NE(old, nullptr);
  // The displaced style is no longer in the list, so TearDown would not free it.
  ideletepenmap_impl(&old);
  zplotstyle* found = nullptr;
  int id = -1;
  findpenmap("pen", &found, &id);
  EXPECT_EQ(found, other);
  view.viewoptions.plotstyle = other;
  icheckplotstyledocdelete_impl(&doc, &view, other, nullptr);
  EXPECT_NE(view.viewoptions.plotstyle, other);
  EXPECT_STREQ(view.stylename, "pen2");
  findpenmap("NOTHERE", &found, &id);
  EXPECT_TRUE(msgis("UIDSTY"));
  EXPECT_EQ(found, nullptr);
  clearmsg();
  // The view still points at "pen2", which TearDown is about to delete.
  view.viewoptions.plotstyle = nullptr;
  view.viewoptions.plotstyle2 = nullptr;
}

TEST_F(PlotStyles, SelectionTextsAsCheckBoxes) {
  zstyleseldata data;
  char message[kStyleMessageSize];
  ASSERT_TRUE(igetstyleseldata_impl("TYPE 41..79 SUBTYPE 2 POINT 1.5..3 SLOTWIDTH 0.5", 1.0f, &data, message,
                                    sizeof message));
  // The flags are indexed by type code and both ends of the range count: 40 is off, 41 and 79 are
  // on.
  EXPECT_EQ(data.types[40], 0);
  EXPECT_EQ(data.types[41], 1);
  EXPECT_EQ(data.types[79], 1);
  std::string text;
  igetstyleseltypetext_impl(data.types, false, &text);
  EXPECT_EQ(text, "TYPE 41..79");
  EXPECT_TRUE(igetstyleselsubtypetext_impl(data.subtypes, &text));
  EXPECT_EQ(text, "SUBTYPE 2");
  igetstyleselpoitext_impl(&data, &text);
  EXPECT_EQ(text, "POINT 1.5..3");
  igetstyleselslottext_impl(&data, 1.0f, &text);
  EXPECT_EQ(text, "SLOTWIDTH 0.50*#M");
  uint8_t all[kStyleTypeFlags];
  // With every box set there is nothing to restrict, so the text is empty, the reverse of the
  // empty text parsed below.
  std::memset(all, 1, sizeof all);
  igetstyleseltypetext_impl(all, false, &text);
  EXPECT_EQ(text, "");
  // Without blocks every box is set.
  ASSERT_TRUE(igetstyleseldata_impl("", 1.0f, &data, message, sizeof message));
  EXPECT_EQ(data.subtypes[100], 1);
  EXPECT_FLOAT_EQ(data.slotmax, 1e10f);
  // A text that does not parse, or does not fit, leaves its message only.
  EXPECT_FALSE(igetstyleseldata_impl("TYPE", 1.0f, &data, message, sizeof message));
  EXPECT_TRUE(msgok());
  EXPECT_NE(message[0], '\0');
  const std::string huge(5000, 'X');
  EXPECT_FALSE(parsestylesel(huge.c_str(), message, sizeof message));
  EXPECT_TRUE(msgok());
  EXPECT_NE(message[0], '\0');
}

TEST_F(PlotStyles, PlottedRuleWidth) {
  entry(1, {{"TCODE", 41}, {"SIDBEV", 1}, {"WIDTH", 1}, {"BURNTP", 1}, {"SLOT", 0.7f}});
  zitem* line = rule(0, 0, 1, 0, 41);
  // SLOT decides here, not the WIDTH of 1.
  EXPECT_FLOAT_EQ(plotrulewidth(&doc, line), 0.7f);
  ashdr(line)->typecode = 1;
  // A pointage of 255 means one and a half points: 1.5 * 0.3556 = 0.5334. Other values multiply
  // directly, as with 3 below.
  asline(line)->pointage = 255;
  EXPECT_FLOAT_EQ(plotrulewidth(&doc, line), 0.5334f);
  asline(line)->pointage = 3;
  EXPECT_FLOAT_EQ(plotrulewidth(&doc, line), 3 * 0.3556f);
  ideleteitem_impl(&line);
}

}  // namespace
