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
#include "core/mfg/loops.h"
#include "core/model/itemrefs.h"
#include "core/model/doc.h"
#include "core/geom/transform.h"
#include "core/model/sectiontree.h"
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
  // Makes a line with pointage 2, the same as the circle's, so that the pointage is shared by the
  // whole design while the types differ.
  static zitem* rule(int number, float x0, float y0, float x1, float y1, int16_t type) {
    zlineitem* l = static_cast<zlineitem*>(line(number, x0, y0, x1, y1, type));
    l->pointage = 2;
    return l;
  }
  // A null filter asks for the text of the view's own filter.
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
  // Words are compiled, written, compiled again and written again. The two written texts are
  // compared, not the words, because writing shortens them: "ITEMS 1.5..2" comes back as "ITE
  // 1.5..2".
  for (const std::string& words : cases) {
    zseldata first{}, again{};
    isetseldata(&doc, &view, nullptr, nullptr, words.c_str(), &first, 0);
    ASSERT_TRUE(msgok()) << words;
    const std::string written = text(&first);
    isetseldata(&doc, &view, nullptr, nullptr, written.c_str(), &again, 0);
    ASSERT_TRUE(msgok()) << written;
    EXPECT_EQ(text(&again), written) << words;
    // Equal texts alone would not show a kind flag that the text leaves out, so flags and graphics
    // mode are compared as well.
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
  // The result tells whether the filter has that kind, 1 or 0; without it the "TYPE 5" left in the
  // buffer is emptied.
  EXPECT_EQ(itextseldatatype(SELK_TYPES, &f, one), 1);
  EXPECT_STREQ(one, "TYPE 5");
  EXPECT_EQ(itextseldatatype(SELK_LENGTHS, &f, one), 0);
  EXPECT_STREQ(one, "");

  // A text that does not compile leaves the filter as it was.
  zselblock* blocks = f.blocks;
  isetseldata(&doc, &view, nullptr, nullptr, "TYPE (", &f, 0);
  EXPECT_FALSE(msgok());
  // The message stays set until it is cleared, and would make the later msgok() checks fail.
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
  // Construction and masks are left out of the written text only; their flags in the view have to
  // stay set.
  EXPECT_NE(view.viewfilter.kindflags[SELF_CONSTRUCT], 0) << "the view's own filter is untouched";
  EXPECT_NE(view.viewfilter.kindflags[SELF_MASK], 0);
}

TEST_F(IfaceSelectionRecords, SelectionsHoldWhatTheWordsAndTheViewPass) {
  struct row {
    const char* words;
    bool straightinview;
    std::vector<int> held;
  };
  // An item must pass both the words and the view. "TYPE 5" matches 200 and 300, but with straight
  // lines off in the view only circle 300 remains. "ITEMS 1.5..2" stands for numbers 150 to 200,
  // both ends included.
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
      // Each of the three numbers is tested for being held or not, so an item too many fails as
      // well as a missing one.
      const bool want = std::find(r.held.begin(), r.held.end(), n) != r.held.end();
      EXPECT_EQ(holds(s, n), want) << r.words << " item " << n;
    }
    idelselitemlst_impl(&s.refs);
  }
  // The rows change the view's filter, so straight lines are turned on again before the failing
  // text is tried; the empty result then comes from the error and not from the view.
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
  // -1 is no pointage of the design, so an unwritten output would show.
  float pointage = -1;
  EXPECT_TRUE(igetselmask(&doc, &view, &s, nullptr, mask.get(), &pointage));
  EXPECT_EQ(mask->kindcount[SELF_STRAIGHT], 2);
  EXPECT_EQ(mask->kindcount[SELF_ARC], 1);
  // Each rule type sets the bit of its own number: types 1 and 5 give 2 + 32 = 34. Types repeat
  // without changing the bits, whereas kindcount counts each item.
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
  EXPECT_EQ(props.subtype, 0);
  zselitemref* two = makeselitemrefrange(&view.workenv, 200, 300);
  igetallproperties(&doc, &view, two, &props);
  EXPECT_EQ(props.count, 2);
  EXPECT_EQ(props.ruletype, 5);
  EXPECT_EQ(props.specialtype, 0);
  idelselitemlst_impl(&two);
  // A special rule among them is told even where the types differ.
  additemnode(&doc, rule(400, 0, 9, 10, 9, 45), doc.rootsection, nullptr);
  zselitemref* mixed = makeselitemrefrange(&view.workenv, 300, 400);
  igetallproperties(&doc, &view, mixed, &props);
  EXPECT_EQ(props.ruletype, -1);
  EXPECT_EQ(props.specialtype, 1);
  idelselitemlst_impl(&mixed);

  zselection none{1, nullptr};
  // Without entries the mask, which still held a count of 4, is emptied and pointage set to 0, and
  // the answer is false.
  EXPECT_FALSE(igetselmask(&doc, &view, &none, nullptr, mask.get(), &pointage));
  EXPECT_EQ(mask->kindcount[SELF_STRAIGHT], 0);
  EXPECT_EQ(pointage, 0.0f);
  igetallproperties(&doc, &view, nullptr, &props);
  EXPECT_EQ(props.count, 0);
  // With nothing selected ruletype is 0; -1 is kept for types that differ.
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
  // The same references under selection kind 20: now the items are listed in the view, one record
  // each for 150, 200 and 300. Both selections share one list, which is therefore freed once,
  // through lines.
  zselection knives{20, lines.refs};
  iadd_extend_sel(&doc, &view, &hints, &knives);
  EXPECT_EQ(count(), 3);
  EXPECT_EQ(hints.hintword3 & 0xff, 1);
  // Null hints and a null selection are accepted and add nothing.
  iadd_extend_sel(&doc, &view, nullptr, nullptr);
  EXPECT_EQ(count(), 3);
  idelselitemlst_impl(&lines.refs);
}

class IfaceAttrsUsed : public DesignTest {};

TEST_F(IfaceAttrsUsed, TypesPointagesAndBridgesOfTheShownLayers) {
  // S is the design's base section, layer 0, and O1 is overlay 1. Item numbers count within a
  // section, so both may hold a number 1.
  zitemtree* s = addsection(doc.rootsection, "S", 100);
  zitemtree* o1 = addsection(doc.rootsection, "O1", 200);
  auto ruled = [](int number, float y, int16_t type, int16_t pointage) {
    zlineitem* l = static_cast<zlineitem*>(line(number, 0, y, 10, y, type));
    l->pointage = pointage;
    return l;
  };
  additemnode(&doc, ruled(1, 0, 1, 2), s, nullptr);
  additemnode(&doc, ruled(2, 5, 1, 2), s, nullptr);
  additemnode(&doc, ruled(1, 10, 5, 3), o1, nullptr);
  const zcoord_tag centre{20, 20};
  zlineitem* circle = newcircle(&centre, 4, 7);
  circle->itemnum = 2;
  circle->pointage = 255;
  additemnode(&doc, circle, o1, nullptr);

  auto used = std::make_unique<zattrsrecord>();
  auto types = [&] {
    std::vector<std::pair<int, zdoc_tag*>> t;
    for (int i = 0; i < used->count; ++i) t.emplace_back(used->types[i], used->documents[i]);
    return t;
  };
  using Types = std::vector<std::pair<int, zdoc_tag*>>;
  uint8_t kinds[kSelKinds];
  // With neither a view nor a layer table, both sections are looked through and the kinds reported
  // include construction.
  igetattrsused(&doc, nullptr, nullptr, kAttrsTypes | kAttrsPointages | kAttrsBridges, used.get(), kinds);
  EXPECT_TRUE(msgok());
  // Type 1 is drawn twice but listed once, and the entries come in rising order. Likewise the
  // pointages 2, 3 and 255 on four items make three entries.
  EXPECT_EQ(types(), (Types{{1, &doc}, {5, &doc}, {7, &doc}}));
  ASSERT_EQ(used->pointagecount, 3);
  EXPECT_EQ(used->pointages[0], 1.5f);
  EXPECT_EQ(used->pointages[2], 3.0f);
  EXPECT_EQ(used->bridgecountcount, 1);
  EXPECT_EQ(kinds[SELF_CONSTRUCT], 1);

  // Only the flagged layer counts; only the asked kinds are collected.
  auto layers = std::make_unique<zoverlayuse>();
  // count is 1 for the single overlay O1; shown[0] belongs to the base and is not part of the
  // count. With shown[0] at 0, type 1 in S is left out.
  layers->count = 1;
  layers->shown[1] = 1;
  igetattrsused(&doc, nullptr, layers.get(), kAttrsTypes, used.get(), nullptr);
  EXPECT_EQ(types(), (Types{{5, &doc}, {7, &doc}}));
  // The record is filled anew by each call, so pointages that were not asked for are 0 and not
  // left over from the call before.
  EXPECT_EQ(used->pointagecount, 0);
  layers->shown[1] = 0;
  igetattrsused(&doc, nullptr, layers.get(), kAttrsTypes, used.get(), nullptr);
  EXPECT_EQ(used->count, 0);

  // The view's filter decides what is in use; its kinds come back.
  ihidelinetype_impl(&view.viewfilter, 5);
  view.viewfilter.kindflags[SELF_CONSTRUCT] = 0;
  igetattrsused(&doc, &view, nullptr, kAttrsTypes, used.get(), kinds);
  EXPECT_EQ(types(), (Types{{1, &doc}, {7, &doc}}));
  EXPECT_EQ(kinds[SELF_CONSTRUCT], 0);

  // An included design's rules are its own: the same code from two
  // documents is two entries.
  auto placed = std::make_unique<zdoc_tag>();
  initdoc(placed.get());
  std::strcpy(placed->docfilename, "INNER.DES");
  placed->rootsection = newnamedtreenode("");
  additemnode(placed.get(), ruled(100, 0, 45, 2), placed->rootsection, nullptr);
  additemnode(placed.get(), ruled(200, 5, 1, 2), placed->rootsection, nullptr);
  zitem* item = newsectionitem();
  zsectionitem* inc = assection(item);
  inc->itemnum = 3;
  std::memcpy(inc->name, "INNER", 5);
  inc->include = 1;
  // The section item names the same file as the inner document, which is itself handed to
  // addincludenode below.
  std::strcpy(inc->u.filename, placed->docfilename);
  inc->placement = identitytrans;
  addincludenode(item, placed.get(), o1);
  // The item is deleted at once, yet the next call still finds the inner design's rules, so the
  // node does not depend on it.
  ideleteitem_impl(&item);
  igetattrsused(&doc, nullptr, nullptr, kAttrsTypes, used.get(), nullptr);
  // Type 1 occurs in both documents and gives two entries, the outer design's first; type 45 comes
  // from the inner one only.
  EXPECT_EQ(types(), (Types{{1, &doc}, {1, placed.get()}, {5, &doc}, {7, &doc}, {45, placed.get()}}));
  EXPECT_TRUE(msgok());
  // The tree that places the design goes before the design.
  ideletetree_impl(&doc.rootsection);
  freedoc(placed.get());
}

// A design drawn without a base section: its own sections at the top are
// layer 0, and what they use counts when that layer is shown.
TEST_F(IfaceAttrsUsed, TheOwnSectionsOfADesignWithoutABaseSectionAreLayerZero) {
  doc.docmode = 1;
  // No section S here: U1 is the design's own section and O1 is overlay 1, each with one line, of
  // type 3 and type 6.
  zitemtree* u1 = addsection(doc.rootsection, "U1", 15000);
  zitemtree* o1 = addsection(doc.rootsection, "O1", 100);
  additemnode(&doc, line(1, 0, 0, 10, 0, 3), u1, nullptr);
  additemnode(&doc, line(1, 0, 5, 10, 5, 6), o1, nullptr);
  auto used = std::make_unique<zattrsrecord>();
  auto layers = std::make_unique<zoverlayuse>();
  layers->count = 1;
  struct Case {
    uint8_t base, overlay;
    std::vector<int> types;
  } cases[] = {{1, 0, {3}}, {1, 1, {3, 6}}, {0, 1, {6}}};
  for (const Case& c : cases) {
    layers->shown[0] = c.base;
    layers->shown[1] = c.overlay;
    igetattrsused(&doc, nullptr, layers.get(), kAttrsTypes, used.get(), nullptr);
    EXPECT_TRUE(msgok());
    // Only the first count entries are copied; what lies behind them in the array is not part of
    // the answer.
    std::vector<int> types(used->types, used->types + used->count);
    EXPECT_EQ(types, c.types) << "layer 0 " << int(c.base) << ", layer 1 " << int(c.overlay);
  }
}

}  // namespace
