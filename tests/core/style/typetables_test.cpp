/*
 * Checks how rule types, colours and fonts are kept unique within one document and carried over
 * from another. A merge looks for an equal entry in the destination, adds one under a new code if
 * there is none, and rewrites the type codes of the arriving items to match. Most tests therefore
 * fill a source and a destination table, merge, and then read both the items and the TYPES
 * variables. Pasting works on a loose item list, merging into a section works on its items in the
 * tree, and appending needs no items at all.
 */
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/style/doccolours.h"
#include "core/style/fonts.h"
#include "core/style/ruleappend.h"
#include "core/style/typetables.h"
#include "core/style/typevars.h"
#include "core/model/environ.h"
#include "core/model/sectiontree.h"
#include "stylefixture.h"

namespace {

class TypeTables : public StyleTest {
 protected:
  void SetUp() override {
    StyleTest::SetUp();
    // The second document is set up by hand and marked as loaded, since no design is read into it.
    // It is freed before the base fixture takes down its own document.
    initdoc(&source);
    source.loaded = 1;
  }
  void TearDown() override {
    freedoc(&source);
    StyleTest::TearDown();
  }
  std::vector<std::string> names(zdoc_tag* d) {
    std::vector<std::string> out;
    const int n = typescount(d);
    for (int i = 1; i <= n; ++i) {
      char path[40], buffer[200];
      std::snprintf(path, sizeof path, "TYPES.TP%d.NAME$", i);
      gettextvarbyname(d, path, buffer, 199);
      out.push_back(buffer);
    }
    return out;
  }
  static void colour(zdoc_tag* d, int n, float c, float m, float y, float k) {
    zcolourentry e{};
    e.cyan = c;
    e.magenta = m;
    e.yellow = y;
    e.black = k;
    // The TYPES record has to exist before a colour entry can be written into it.
    deftypesrecord(d);
    writecolourentry(d, n, &e);
  }
  zdoc_tag source{};
};

// The last of several equal names keeps it and the earlier one is renamed. "Copy1 of Perf" is
// already taken by entry 2, so entry 1 becomes "Copy2 of Perf". A second pass finds no duplicates
// and changes nothing.
TEST_F(TypeTables, RecolorMakesNamesUniqueOnce) {
  entry(1, {{"TCODE", 41}, {"GENTP", 1}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}}, "Perf");
  entry(2, {{"TCODE", 42}, {"GENTP", 1}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}}, "Copy1 of Perf");
  entry(3, {{"TCODE", 43}, {"GENTP", 1}, {"CUT", 2}, {"GAP", 1}, {"LAND", 0}}, "Perf");
  refreshtypetables(&doc);
  EXPECT_TRUE(msgok());
  const std::vector<std::string> once = names(&doc);
  EXPECT_EQ(once, (std::vector<std::string>{"Copy2 of Perf", "Copy1 of Perf", "Perf"}));
  refreshtypetables(&doc);
  EXPECT_EQ(names(&doc), once);
  EXPECT_NE(findruletype(&doc, 43), nullptr);
}

TEST_F(TypeTables, ColoursFoundOrAdded) {
  // The result is the number of the colour's entry, counted from 1. Asking again for the same
  // values returns the same number, while a change in cyan alone makes entry 2.
  EXPECT_EQ(igetcmykcolor_impl(&doc, 10, 20, 30, 0), 1);
  EXPECT_EQ(igetcmykcolor_impl(&doc, 10, 20, 30, 0), 1);
  EXPECT_EQ(igetcmykcolor_impl(&doc, 40, 20, 30, 0), 2);
  // Equal bytes and black within 3: the same colour.
  EXPECT_EQ(igetcmykcolor_impl(&doc, 100, 100, 100, 50), 3);
  EXPECT_EQ(igetcmykcolor_impl(&doc, 100, 100, 100, 52.5f), 3);
  EXPECT_EQ(var("TYPES.C2.CYAN"), 40.0f);
  // The CMYK keyword: a name "-" is no colour and adds nothing.
  clearcmdstate();
  for (float v : {5.0f, 5.0f, 5.0f, 5.0f}) pushcmdvalue(v);
  pushcmdtext("-", 1);
  closekeyword(KEY_CMYK);
  EXPECT_EQ(addcurrentcolor(&doc), kNoColour);
  float c = 0;
  EXPECT_EQ(getrealvarbyname(&doc, "TYPES.C4.CYAN", &c), 0);
  clearcmdstate();
  for (float v : {5.0f, 5.0f, 5.0f, 5.0f}) pushcmdvalue(v);
  pushcmdtext("Pale", 4);
  closekeyword(KEY_CMYK);
  EXPECT_EQ(addcurrentcolor(&doc), 4);
  EXPECT_EQ(text("TYPES.C4.NAME$"), "Pale");
  clearcmdstate();
}

TEST_F(TypeTables, MergingSpecialTypesColoursAndFonts) {
  entryin(&source, 1, {{"TCODE", 41}, {"GENTP", 1}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}}, "Perf");
  entryin(&source, 2, {{"TCODE", 42}, {"GENTP", 1}, {"CUT", 3}, {"GAP", 1}, {"LAND", 0}}, "New");
  entryin(&source, 3, {{"TCODE", 43}, {"GENTP", 1}, {"CUT", 5}, {"GAP", 1}, {"LAND", 0}}, "Unused");
  entry(1, {{"TCODE", 45}, {"GENTP", 1}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}}, "Perf");
  colour(&source, 1, 0, 100, 0, 0);
  colour(&doc, 1, 50, 0, 0, 0);
  colour(&doc, 2, 0, 100, 0, 0);
  zdocfont* e = nullptr;
  // findfont adds a font that the document does not have yet. TTF R thus becomes font 1 of the
  // source and TTF B font 1 of the destination, so code 41 on a text means a different font in
  // each.
  findfont(&source, "TTF R", "Arial", &e);
  findfont(&doc, "TTF B", "Arial", &e);
  clearmsg();
  zitem* list = nullptr;
  zitem* tail = nullptr;
  zitem* group = newsectionitem();
  ashdr(group)->typecode = 1001;
  appenditemtail(group, &list, &tail);
  zitem* a = rule(0, 0, 1, 0, 41);
  zitem* b = rule(0, 1, 1, 1, 42);
  appenditemtail(a, &list, &tail);
  appenditemtail(b, &list, &tail);
  zitem* t = nullptr;
  allocitem(&t, ITEM_TEXT);
  // The text carries the same number as rule a, but its code is looked up among the fonts and not
  // among the rule types, so the two end up with different codes.
  ashdr(t)->typecode = 41;
  appenditemtail(t, &list, &tail);
  // Rule code 41 finds its equal under 45. The type of code 42 differs in its cut, 3 against 1,
  // and gets 46, one past the highest code in use. The group's 1001 stands for colour 1 of the
  // source.
  mergepastedtypes(&source, &doc, 0, &list);
  ASSERT_TRUE(msgok());
  EXPECT_EQ(ashdr(a)->typecode, 45);   // the same type: the destination's code
  EXPECT_EQ(ashdr(b)->typecode, 46);   // a new one: the next code
  EXPECT_EQ(var("TYPES.NTYPE"), 2.0f);  // the unused type stays behind
  EXPECT_EQ(text("TYPES.TP2.NAME$"), "New");
  EXPECT_EQ(var("TYPES.TP2.TCODE"), 46.0f);
  EXPECT_EQ(ashdr(group)->typecode, 1002);  // magenta is the destination's colour 2
  EXPECT_EQ(ashdr(t)->typecode, 42);        // TTF R of Arial added after TTF B
  EXPECT_EQ(text("TYPES.F2.WNAME$"), "TTF R");
  idelitemlist_impl(&list);
}

// The merge works on the items of the destination's section alone; flip
// mode 2 turns one-sided rules over as they arrive.
TEST_F(TypeTables, MergeIntoASectionRecodesOnlyThatSection) {
  entryin(&source, 1, {{"TCODE", 41}, {"GENTP", 13}, {"WIDTH", 2}}, "Side");
  entryin(&source, 2, {{"TCODE", 42}, {"GENTP", 1}, {"CUT", 5}, {"GAP", 1}, {"LAND", 0}}, "Unused");
  entry(1, {{"TCODE", 41}, {"GENTP", 1}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}}, "Own");
  zitemtree* part = addsection(doc.rootsection, "PART", 100);
  zitem* inside = rule(0, 0, 1, 0, 41);
  zitem* outside = rule(0, 1, 1, 1, 41);
  additemnode(&doc, inside, part, nullptr);
  additemnode(&doc, outside, doc.rootsection, nullptr);
  zenviron env;
  // The environment ties the merge to the section PART. Both rules carry code 41, but only the one
  // inside means the source's type; the one outside means the document's own.
  initenviron(&doc, part, &env);
  mergeruletypes(&source, 2, &env);
  ASSERT_TRUE(msgok());
  EXPECT_EQ(ashdr(inside)->typecode, 42);   // the arriving type, under a new code
  EXPECT_EQ(ashdr(outside)->typecode, 41);  // the document's own type
  EXPECT_EQ(var("TYPES.NTYPE"), 2.0f);      // the unused type stays behind
  EXPECT_EQ(text("TYPES.TP2.NAME$"), "Side");
  EXPECT_EQ(var("TYPES.TP2.TCODE"), 42.0f);
  // The source's width of 2 arrives as -2, which is how flip mode 2 turns a one-sided rule over.
  EXPECT_EQ(var("TYPES.TP2.WIDTH"), -2.0f);
  // Merged again: the type is found, nothing is added.
  zitem* again = rule(0, 2, 1, 2, 41);
  zitemtree* more = addsection(doc.rootsection, "MORE", 200);
  additemnode(&doc, again, more, nullptr);
  initenviron(&doc, more, &env);
  // The source still says 2 and the stored type -2, so the type is found only because the flip is
  // taken into account. Otherwise this merge would add a third entry.
  mergeruletypes(&source, 2, &env);
  EXPECT_EQ(ashdr(again)->typecode, 42);
  EXPECT_EQ(var("TYPES.NTYPE"), 2.0f);
}

// Which values tell two types apart depends on the generic type: a cut
// rule by cut and gap (both or neither), a one-sided rule by its width.
TEST_F(TypeTables, MergeComparesTheKeysOfTheGenericType) {
  struct zcase {
    const char* what;
    zmembers source, dest;
    bool same;
  };
  // Each row gives the members of the two types and whether they count as one type. A member that
  // is left out is not set at all, which is what the first two rows are about.
  const zcase cases[] = {
      {"no cut: the gap is not compared", {{"GENTP", 2}, {"GAP", 1}}, {{"GENTP", 2}, {"GAP", 5}}, true},
      {"no land: the gap still counts", {{"GENTP", 2}, {"CUT", 1}, {"GAP", 1}}, {{"GENTP", 2}, {"CUT", 1}, {"GAP", 5}}, false},
      {"width is no key of a cut rule", {{"GENTP", 2}, {"CUT", 1}, {"GAP", 1}, {"WIDTH", 3}}, {{"GENTP", 2}, {"CUT", 1}, {"GAP", 1}}, true},
      {"a one-sided rule by width", {{"GENTP", 13}, {"CUT", 1}, {"WIDTH", 2}}, {{"GENTP", 13}, {"CUT", 9}, {"WIDTH", 2}}, true},
      {"a one-sided rule of other width", {{"GENTP", 13}, {"WIDTH", 2}}, {{"GENTP", 13}, {"WIDTH", 3}}, false},
  };
  for (const zcase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets fresh documents, so no type added by an earlier case can be found or push up
    // the next code.
    zdoc_tag from{}, to{};
    initdoc(&from);
    initdoc(&to);
    from.loaded = to.loaded = 1;
    zmembers s = c.source, d = c.dest;
    // Codes are added here so that the outcome can be read from the item: 45 when the
    // destination's type was taken, 46 when a new one was added after it.
    s.push_back({"TCODE", 41});
    d.push_back({"TCODE", 45});
    entryin(&from, 1, s, "R");
    entryin(&to, 1, d, "R");
    zitem* list = rule(0, 0, 1, 0, 41);
    mergepastedtypes(&from, &to, 0, &list);
    EXPECT_TRUE(msgok());
    EXPECT_EQ(ashdr(list)->typecode, c.same ? 45 : 46);
    idelitemlist_impl(&list);
    freedoc(&from);
    freedoc(&to);
  }
}

// A copied type keeps a width that is not one of its keys (a zipper's).
TEST_F(TypeTables, CopiedTypeKeepsItsOwnWidth) {
  entryin(&source, 1, {{"TCODE", 41}, {"ZIPPER", 4}, {"WIDTH", 1.5f}}, "Zip");
  zitem* list = rule(0, 0, 1, 0, 41);
  // Flip mode 2 is asked for here too, but the type is not a one-sided rule, so its width stays
  // +1.5 and is not turned to -1.5.
  mergepastedtypes(&source, &doc, 2, &list);
  ASSERT_TRUE(msgok());
  EXPECT_EQ(ashdr(list)->typecode, 41);
  EXPECT_EQ(var("TYPES.TP1.WIDTH"), 1.5f);
  idelitemlist_impl(&list);
}

// With 99 in use the next code would be 100, so the merge stops with a message. The item keeps its
// code 41 and the type count stays at 1: no entry is added that could not be numbered.
TEST_F(TypeTables, NewCodesNeverPassNinetyNine) {
  entryin(&source, 1, {{"TCODE", 41}, {"GENTP", 1}, {"CUT", 3}, {"GAP", 1}, {"LAND", 0}}, "New");
  entry(1, {{"TCODE", 99}, {"GENTP", 1}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}}, "Last");
  zitem* list = rule(0, 0, 1, 0, 41);
  mergepastedtypes(&source, &doc, 0, &list);
  EXPECT_TRUE(msgis("UITFUL"));
  clearmsg();
  EXPECT_EQ(ashdr(list)->typecode, 41);
  EXPECT_EQ(var("TYPES.NTYPE"), 1.0f);
  idelitemlist_impl(&list);
}

// The source's code 60 is not carried over, even though it is free in the destination: numbering
// starts at 41 when there are no types yet.
TEST_F(TypeTables, AnEmptyDestinationNumbersFromFortyOne) {
  entryin(&source, 1, {{"TCODE", 60}, {"GENTP", 1}, {"CUT", 3}, {"GAP", 1}, {"LAND", 0}}, "Sixty");
  zitem* list = rule(0, 0, 1, 0, 60);
  mergepastedtypes(&source, &doc, 0, &list);
  ASSERT_TRUE(msgok());
  EXPECT_EQ(ashdr(list)->typecode, 41);
  EXPECT_EQ(var("TYPES.TP1.TCODE"), 41.0f);
  idelitemlist_impl(&list);
}

TEST_F(TypeTables, AppendingTakesEveryTypeTheDocumentLacks) {
  entryin(&source, 1, {{"TCODE", 41}, {"GENTP", 1}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}}, "Perf");
  entryin(&source, 2, {{"TCODE", 42}, {"GENTP", 1}, {"CUT", 3}, {"GAP", 1}, {"LAND", 0}}, "New");
  entryin(&source, 3, {{"TCODE", 43}, {"GENTP", 1}, {"CUT", 5}, {"GAP", 1}, {"LAND", 0}}, "Unused");
  entry(1, {{"TCODE", 45}, {"GENTP", 1}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}}, "Perf");
  // No items are involved, so a type need not be in use to be taken. Perf is found under 45, and
  // the other two follow as 46 and 47 in the order of the source.
  appendruletypes(&doc, &source);
  ASSERT_TRUE(msgok());
  EXPECT_EQ(var("TYPES.NTYPE"), 3.0f);  // the same type is not taken twice
  EXPECT_EQ(names(&doc), (std::vector<std::string>{"Perf", "New", "Unused"}));
  EXPECT_EQ(var("TYPES.TP2.TCODE"), 46.0f);
  EXPECT_EQ(var("TYPES.TP3.TCODE"), 47.0f);
  // Again: nothing is new.
  appendruletypes(&doc, &source);
  EXPECT_EQ(var("TYPES.NTYPE"), 3.0f);
  // This source is loaded but has had no TYPES entries written, and appending from it is reported
  // with a message.
  zdoc_tag empty{};
  initdoc(&empty);
  empty.loaded = 1;
  appendruletypes(&doc, &empty);
  EXPECT_TRUE(msgis("UIVUND"));
  clearmsg();
  freedoc(&empty);
}

}  // namespace
