// Item filters set and read back through the desktop's selection records,
// selections made from them, and the masks and shared properties of what a
// selection holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/itemrefs.h"
#include "core/model/plothints.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "iface/selectionqueries.h"
#include "iface/selectionrecords.h"
#include "tests/core/model/designfixture.h"

namespace {

class IfaceSelectionRecords : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    additemnode(&doc, rule(150, 0, 0, 10, 0, 1), doc.rootsection, nullptr);
    additemnode(&doc, rule(200, 0, 5, 10, 5, 5), doc.rootsection, nullptr);
    const zcoord_tag centre{20, 20};
    zlineitem* circle = newcircle(&centre, 4, 5);
    circle->itemnum = 300;
    circle->pointage = 2;
    additemnode(&doc, circle, doc.rootsection, nullptr);
    setdefaultdocview(nullptr, nullptr);
  }
  static zitem* rule(int number, float x0, float y0, float x1, float y1, int16_t type) {
    zlineitem* l = static_cast<zlineitem*>(line(number, x0, y0, x1, y1, type));
    l->pointage = 2;
    return l;
  }
  std::string text(const zseldata* filter) {
    char out[kFilterTextSize];
    itextseldata(&doc, &view, filter, out);
    return out;
  }
  bool holds(const zselection& s, int number) { return iiteminselection(&view.workenv, number, s.refs); }
};

TEST_F(IfaceSelectionRecords, FilterTextsBuildTheSameFilterAgain) {
  const std::vector<std::string> cases = {"ARC TYPE 5 GRAPH", "LIN NOGRAPH", "TYPE 1..3,7", "TYPE 2..9", "LINLEN 2..10", "",
                                          // Written texts that begin with words that are also verbs.
                                          "STRAIGHT GRAPH", "ITEMS 1.5..2 NOGRAPH", "TEXT DIM CLASS 3..",
                                          "STRAIGHT LENGTHS 10..20 ITEMS 12.25..12.5"};
  for (const std::string& words : cases) {
    zseldata first{}, again{};
    isetseldata(&doc, &view, nullptr, nullptr, words.c_str(), &first, 0);
    ASSERT_TRUE(msgok()) << words;
    const std::string written = text(&first);
    isetseldata(&doc, &view, nullptr, nullptr, written.c_str(), &again, 0);
    ASSERT_TRUE(msgok()) << written;
    EXPECT_EQ(text(&again), written) << words;
    EXPECT_EQ(std::memcmp(first.kindflags, again.kindflags, kSelKinds), 0) << words;
    EXPECT_EQ(first.graphicsmode, again.graphicsmode) << words;
    idelseldata_impl(&first);
    idelseldata_impl(&again);
  }
  // A whole upper bound is not written padded: the reader ends a range at a blank.
  zseldata f{};
  isetseldata(&doc, &view, nullptr, nullptr, "ITEMS 1.5..2", &f, 0);
  EXPECT_EQ(text(&f), "ITE 1.5..2");
  idelseldata_impl(&f);
  isetseldata(&doc, &view, nullptr, nullptr, "ARC TYPE 5 GRAPH", &f, 0);
  EXPECT_EQ(f.graphicsmode, 1);
  EXPECT_EQ(f.kindflags[SELF_STRAIGHT], 0);
  EXPECT_NE(f.kindflags[SELF_ARC], 0);
  EXPECT_NE(text(&f).find("GRAPH"), std::string::npos);

  // One kind's text; none for a kind the filter lacks.
  char one[kFilterTextSize] = "x";
  EXPECT_EQ(itextseldatatype(SELK_TYPES, &f, one), 1);
  EXPECT_STREQ(one, "TYPE 5");
  EXPECT_EQ(itextseldatatype(SELK_LENGTHS, &f, one), 0);
  EXPECT_STREQ(one, "");

  // A text that does not compile leaves the filter as it was.
  zselblock* blocks = f.blocks;
  isetseldata(&doc, &view, nullptr, nullptr, "TYPE (", &f, 0);
  EXPECT_FALSE(msgok());
  clearmsg();
  EXPECT_EQ(f.blocks, blocks);
  EXPECT_EQ(f.graphicsmode, 1);

  // The record's kinds and level are set over the text's.
  zselkeywords keys{};
  keys.level = 2;
  keys.kindflags[SELF_STRAIGHT] = 1;
  isetseldata(&doc, &view, &keys, nullptr, "TYPE 5", &f, 0);
  EXPECT_EQ(f.level, 2);
  EXPECT_NE(f.kindflags[SELF_STRAIGHT], 0);
  EXPECT_EQ(f.kindflags[SELF_ARC], 0);
  EXPECT_NE(findselblock(&f, SELK_TYPES), nullptr);
  idelseldata_impl(&f);
  EXPECT_EQ(getcurdoc(), nullptr);
}

TEST_F(IfaceSelectionRecords, ViewFilterTextLeavesOutConstructionAndMasks) {
  const std::string all = text(nullptr);
  EXPECT_EQ(all.find("CON"), std::string::npos) << all;
  EXPECT_EQ(all.find("MAS"), std::string::npos) << all;
  EXPECT_NE(all.find("LIN"), std::string::npos) << all;
  EXPECT_NE(view.viewfilter.kindflags[SELF_CONSTRUCT], 0) << "the view's own filter is untouched";
  EXPECT_NE(view.viewfilter.kindflags[SELF_MASK], 0);
}

TEST_F(IfaceSelectionRecords, SelectionsHoldWhatTheWordsAndTheViewPass) {
  struct row {
    const char* words;
    bool straightinview;
    std::vector<int> held;
  };
  const std::vector<row> rows = {
      {"TYPE 5", true, {200, 300}},
      {"ARC", true, {300}},
      {"LIN TYPE 1", true, {150}},
      {"TYPE 5", false, {300}},
      {"ITEMS 1.5..2", true, {150, 200}},
      {"TYPE 9", true, {}},
  };
  for (const row& r : rows) {
    view.viewfilter.kindflags[SELF_STRAIGHT] = r.straightinview ? 1 : 0;
    zselection s{1, nullptr};
    isetselection(&doc, &view, nullptr, nullptr, r.words, &s, nullptr);
    EXPECT_TRUE(msgok()) << r.words;
    for (int n : {150, 200, 300}) {
      const bool want = std::find(r.held.begin(), r.held.end(), n) != r.held.end();
      EXPECT_EQ(holds(s, n), want) << r.words << " item " << n;
    }
    idelselitemlst_impl(&s.refs);
  }
  view.viewfilter.kindflags[SELF_STRAIGHT] = 1;
  zselection s{1, nullptr};
  isetselection(&doc, &view, nullptr, nullptr, "TYPE (", &s, nullptr);
  EXPECT_FALSE(msgok());
  clearmsg();
  EXPECT_EQ(s.refs, nullptr);
  isetselection(&doc, &view, nullptr, nullptr, "", nullptr, nullptr);  // no selection: nothing
  EXPECT_TRUE(msgok());
}

TEST_F(IfaceSelectionRecords, MasksAndSharedPropertiesOfTheSelectedItems) {
  zselection s{1, makeselitemrefrange(&view.workenv, 1, 30000)};
  auto mask = std::make_unique<zselmask>();
  float pointage = -1;
  EXPECT_TRUE(igetselmask(&doc, &view, &s, nullptr, mask.get(), &pointage));
  EXPECT_EQ(mask->kindcount[SELF_STRAIGHT], 2);
  EXPECT_EQ(mask->kindcount[SELF_ARC], 1);
  EXPECT_EQ(mask->typebits[0], (1 << 1) | (1 << 5));
  EXPECT_EQ(pointage, 2.0f);

  // Given a mask, the selection's items are added to it, in place too.
  EXPECT_TRUE(igetselmask(&doc, &view, &s, mask.get(), mask.get(), nullptr));
  EXPECT_EQ(mask->kindcount[SELF_STRAIGHT], 4);
  auto copy = std::make_unique<zselmask>();
  EXPECT_EQ(icopyselmask(mask.get(), copy.get()), 1);
  EXPECT_EQ(std::memcmp(mask.get(), copy.get(), sizeof(zselmask)), 0);
  EXPECT_EQ(icopyselmask(nullptr, copy.get()), 0);

  zitemproperties props{};
  igetallproperties(&doc, &view, s.refs, &props);
  EXPECT_EQ(props.count, 3);
  EXPECT_EQ(props.ruletype, -1) << "types 1 and 5 differ";
  EXPECT_EQ(props.pointage, 2.0f);
  zselitemref* two = makeselitemrefrange(&view.workenv, 200, 300);
  igetallproperties(&doc, &view, two, &props);
  EXPECT_EQ(props.count, 2);
  EXPECT_EQ(props.ruletype, 5);
  idelselitemlst_impl(&two);

  zselection none{1, nullptr};
  EXPECT_FALSE(igetselmask(&doc, &view, &none, nullptr, mask.get(), &pointage));
  EXPECT_EQ(mask->kindcount[SELF_STRAIGHT], 0);
  EXPECT_EQ(pointage, 0.0f);
  igetallproperties(&doc, &view, nullptr, &props);
  EXPECT_EQ(props.count, 0);
  EXPECT_EQ(props.ruletype, 0);
  EXPECT_TRUE(msgok());
  idelselitemlst_impl(&s.refs);
}

TEST_F(IfaceSelectionRecords, SelectionsHighlightedOnlyWhenTheViewDoesNotDrawThem) {
  auto count = [&] {
    int n = 0;
    for (const zextendrec* r = view.extlist1; r != nullptr; r = r->next) ++n;
    return n;
  };
  zplothints hints{};
  zselection lines{1, makeselitemrefrange(&view.workenv, 1, 30000)};
  iadd_extend_sel(&doc, &view, &hints, &lines);
  EXPECT_EQ(count(), 0) << "lines are highlighted by the view itself";
  EXPECT_EQ(hints.hintword3 & 0xff, 0);
  zselection knives{20, lines.refs};
  iadd_extend_sel(&doc, &view, &hints, &knives);
  EXPECT_EQ(count(), 3);
  EXPECT_EQ(hints.hintword3 & 0xff, 1);
  iadd_extend_sel(&doc, &view, nullptr, nullptr);
  EXPECT_EQ(count(), 3);
  idelselitemlst_impl(&lines.refs);
}

}  // namespace
