/*
 * Follows range texts from typed characters to selections: single ranges are checked and turned
 * into numbers, lists become chains of zselblock, and filter texts are compiled as commands
 * through the shared gwork state. Later tests apply such chains to a small design, asking whether
 * all items of a rule are selected or rewriting the ITEMS ranges for overlays and one-ups. Item
 * numbers are held in hundredths, so item 3 is 300, while type numbers are held as typed. Ranges
 * of one kind hang together by nextrange and blocks by nextblock; the tests own these chains and
 * free them after use.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/model/rangesel.h"
#include "core/model/search.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "designfixture.h"
#include "tests/fuzz/rangetextinput.h"

namespace {

using RangeSelTest = DesignTest;

// With the flag at 1 a bound is a whole number of at most four digits, and either end may be left
// open: 9999 passes, 10000 does not. With the flag at 0 a bound may be an expression, such as 2*3.
TEST_F(RangeSelTest, OneRangeOfWholeNumbers) {
  struct Case {
    const char* text;
    bool ok;
  };
  for (const Case& c : {Case{"12", true}, Case{"..40", true}, Case{"3..", true}, Case{"1..9999", true},
                        Case{"12345", false}, Case{"1.5", false}, Case{"a..3", false}, Case{"1..10000", false}})
    EXPECT_EQ(ioneselrangeok_impl(c.text, 1), c.ok) << c.text;
  EXPECT_TRUE(ioneselrangeok_impl("1.5..2*3", 0));
  EXPECT_FALSE(ioneselrangeok_impl("1..(", 0));
  EXPECT_TRUE(msgok()) << "a refused expression leaves no message";
}

TEST_F(RangeSelTest, IntegerBoundsAreScaledTruncatedAndKeptInRange) {
  struct Case {
    const char* text;
    int items;
    int16_t from, to;
  };
  // The third value chooses the scale: 2.5..3 gives 250..300 as items but is cut to 2..3
  // otherwise. An open start becomes 0 and an open end 32767. Item 400 would be 40000, beyond
  // int16_t, so it stops at 32767, while 300 still fits as 30000. Negative bounds rise to 0.
  // Hundredths are cut, not rounded, so 2.999 gives 299, yet 0.29 must not slip to 28.
  for (const Case& c : {Case{"2.5..3", 1, 250, 300}, Case{"2.5..3", 0, 2, 3}, Case{"..5", 0, 0, 5},
                        Case{"7..", 1, 700, 32767}, Case{"4", 1, 400, 400},
                        // 400 passes the integer test; times 100 it would wrap below zero.
                        Case{"400", 1, 32767, 32767}, Case{"300..400", 1, 30000, 32767},
                        Case{"-3", 0, 0, 0},
                        // Hundredths whose binary fraction falls just short stay whole.
                        Case{"0.29..100.99", 1, 29, 10099}, Case{"0.57", 1, 57, 57}, Case{"2.999", 1, 299, 299}}) {
    // Both start at -1, a value no case expects, so a bound that is left unwritten shows up.
    int16_t from = -1, to = -1;
    parseintrangetext(c.text, &from, &to, c.items);
    EXPECT_EQ(from, c.from) << c.text;
    EXPECT_EQ(to, c.to) << c.text;
  }
}

TEST_F(RangeSelTest, RealRangesForLengthsAndAngles) {
  float from = 0, to = 0;
  int count = -1;
  parserealrangetext("3..", &from, &to, &count);
  EXPECT_EQ(count, 0);
  // An open upper end of a real range is the large number 9.9e9, not a flag.
  EXPECT_FLOAT_EQ(to, 9.9e9f);
  doc.unitscale = 1.0f;
  realrangefromtext("10", 1, &from, &to);
  // A single length becomes a narrow range around itself, here 10 plus and minus 0.012954.
  EXPECT_FLOAT_EQ(from, 9.987046f);
  EXPECT_FLOAT_EQ(to, 10.012954f);
  doc.unitscale = 25.4f;
  realrangefromtext("1..2", 1, &from, &to);
  // Lengths are multiplied by unitscale before the tolerance is added: 1..2 turns into 25.4..50.8,
  // widened by 0.005 at both ends.
  EXPECT_FLOAT_EQ(from, 25.4f - 0.005f);
  EXPECT_FLOAT_EQ(to, 50.8f + 0.005f);
  realrangefromtext("90", 0, &from, &to);
  // With 0 as the second argument the text is an angle: degrees become radians and the unitscale
  // of 25.4, still set, has no effect.
  EXPECT_FLOAT_EQ(from, 90 * 0.01745329f);
  EXPECT_TRUE(numberinrangetext("12", "10..20"));
  EXPECT_FALSE(numberinrangetext("21", "10..20"));
  // 1.5 lies between 1 and 2 and is refused all the same.
  EXPECT_FALSE(numberinrangetext("1.5", "1..2"));
}

TEST_F(RangeSelTest, RangeListsBecomeChainsOfTheKind) {
  zselblock* chain = nullptr;
  isetuprangesel_impl(SELK_ITEMS, "1,3..4", &chain);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->kind, SELK_ITEMS);
  EXPECT_EQ(chain->u.i.rangefrom, 100);
  EXPECT_EQ(chain->u.i.rangeto, 100);
  ASSERT_NE(chain->nextrange, nullptr);
  EXPECT_EQ(chain->nextrange->u.i.rangefrom, 300);
  EXPECT_EQ(chain->nextrange->u.i.rangeto, 400);
  EXPECT_EQ(chain->nextrange->nextrange, nullptr);
  freeselranges(&chain);

  // SELK_TYPES ranges are not scaled: the 5 stays 5, where an ITEMS list would hold 500.
  isetuprangesel_impl(SELK_TYPES, ",5", &chain);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->u.i.rangeto, 0) << "an empty item is 0..0";
  EXPECT_EQ(chain->nextrange->u.i.rangefrom, 5);
  freeselranges(&chain);

  isetuprangesel_impl(SELK_TYPES, "", &chain);
  EXPECT_EQ(chain, nullptr);
  // A list longer than the dialog's field is refused, never cut.
  const std::string longlist = "1," + std::string(298, '2');
  isetuprangesel_impl(SELK_ITEMS, longlist.c_str(), &chain);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(code(), "UITBUF");
}

TEST_F(RangeSelTest, FilterTextsCompileAsDupCommands) {
  // These marker values stand for a command already being read. The parser works in the same
  // gwork, so it has to put both back, after success and after failure alike.
  gwork->scanpos = 17;
  gwork->filelevel = 2;
  zseldata filter;
  iinitseldata_impl(&filter);
  ASSERT_TRUE(parseselfiltertext(&doc, "type 1..3", &filter)) << code();
  // The text is compiled behind a DUP prefix, and the word type is turned into GENTYPE; TYPES
  // further down goes through unchanged. The string is built from cmdtextlen, not from a
  // terminator.
  EXPECT_EQ(std::string(gwork->cmdtext, gwork->cmdtextlen), "DUP GENTYPE 1..3");
  const zselblock* types = findselblock(&filter, SELK_GENTYPES);
  ASSERT_NE(types, nullptr);
  EXPECT_EQ(types->u.i.rangefrom, 1);
  EXPECT_EQ(types->u.i.rangeto, 3);
  idelseldata_impl(&filter);
  EXPECT_EQ(gwork->scanpos, 17);
  EXPECT_EQ(gwork->filelevel, 2);

  parseselfiltertext(&doc, "TYPES 1", &filter);
  EXPECT_EQ(std::string(gwork->cmdtext, gwork->cmdtextlen), "DUP TYPES 1");
  idelseldata_impl(&filter);
  clearmsg();

  EXPECT_FALSE(parseselfiltertext(&doc, "NOSUCHWORD 1", &filter));
  EXPECT_FALSE(msgok());
  EXPECT_EQ(gwork->scanpos, 17);
  EXPECT_EQ(gwork->filelevel, 2);
  EXPECT_EQ(gwork->icodeblocksize, 1024);
  // gwork outlives this filter, so the markers are taken out again before the test ends.
  gwork->scanpos = 0;
  gwork->filelevel = 0;
}

TEST_F(RangeSelTest, AllRulesOfACodeSelected) {
  zitemtree* s = addsection(doc.rootsection, "S", 100);
  addline(s, 100, 0, 0, 1, 0);
  zenviron root = env("");
  // With no item of the rule present the answer is false, not true for want of a counterexample.
  EXPECT_FALSE(iisallruleselected_impl(&root, 7, nullptr)) << "no rule of the code anywhere";
  additemnode(&doc, line(200, 0, 1, 1, 1, 7), s, nullptr);
  additemnode(&doc, line(300, 0, 2, 1, 2, 7), s, nullptr);
  // The search starts at the root and still finds both lines inside S. A null reference list sets
  // no limit.
  EXPECT_TRUE(iisallruleselected_impl(&root, 7, nullptr));
  zenviron e = env("S");
  zselitemref* refs = makeselitemrefrange(&e, 200, 300);
  EXPECT_TRUE(iisallruleselected_impl(&root, 7, refs));
  refs->ranges->to = 200;
  EXPECT_FALSE(iisallruleselected_impl(&root, 7, refs)) << "one of the two left out";
  idelselitemlst_impl(&refs);
  EXPECT_TRUE(msgok());
}

TEST_F(RangeSelTest, SectionNamesOfTheItemsBlock) {
  // Ten characters for the name and one for the terminator.
  char out[11];
  trimsectionname("ABC       ", out);
  EXPECT_STREQ(out, "ABC");
  trimsectionname("          ", out);
  // An all-blank name is cut down to one space, not to an empty string.
  EXPECT_STREQ(out, " ");
  addsection(doc.rootsection, "DIE", 300);
  zseldata filter;
  iinitseldata_impl(&filter);
  EXPECT_TRUE(itemsblocknamessection(&doc, &filter, "DIE")) << "no ITEMS block";
  filter.blocks = allocselblock();
  filter.blocks->kind = SELK_ITEMS;
  filter.blocks->u.i.rangefrom = 100;
  filter.blocks->u.i.rangeto = 400;
  // DIE is item 300, inside 100..400. STRIP names no section of this design, so it fails even
  // though a range is set.
  EXPECT_TRUE(itemsblocknamessection(&doc, &filter, "DIE"));
  EXPECT_FALSE(itemsblocknamessection(&doc, &filter, "STRIP"));
  idelseldata_impl(&filter);
}

TEST_F(RangeSelTest, PlotItemNumbersKeepTheSelectedOverlays) {
  addsection(doc.rootsection, "S", 700);
  addsection(doc.rootsection, "O2", 900);
  ASSERT_EQ(setrealvarbyname(&doc, "ZNOL", 2.0f), 1);
  // Overlay 1 has no section; the table gives each overlay's item number.
  const int16_t table[3] = {300, 400, 500};
  zseldata filter;
  iinitseldata_impl(&filter);
  filter.blocks = allocselblock();
  filter.blocks->kind = SELK_ITEMS;
  filter.blocks->u.i.rangefrom = 450;
  filter.blocks->u.i.rangeto = 550;
  ifixplotitemnums_impl(&doc, table, &filter);
  std::vector<std::pair<int, int>> ranges;
  for (const zselblock* r = findselblock(&filter, SELK_ITEMS); r != nullptr; r = r->nextrange)
    ranges.push_back({r->u.i.rangefrom, r->u.i.rangeto});
  // The ranges are tested against the table's numbers, but the result holds the sections' own: 500
  // lies in 450..550, so O2 enters as 900. The entry 300 lies outside, so S at 700 drops out. The
  // range 10..20 is present with and without an ITEMS block.
  EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{10, 20}, {900, 900}}));
  // This also leaves the filter without blocks, which the next part relies on when it uses it
  // again.
  idelseldata_impl(&filter);

  // Without an ITEMS block every overlay counts.
  ifixplotitemnums_impl(&doc, table, &filter);
  ranges.clear();
  for (const zselblock* r = findselblock(&filter, SELK_ITEMS); r != nullptr; r = r->nextrange)
    ranges.push_back({r->u.i.rangefrom, r->u.i.rangeto});
  EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{10, 20}, {700, 700}, {900, 900}}));
  idelseldata_impl(&filter);
  EXPECT_TRUE(msgok());
}

// The ITEMS selection of a design: with a layer slot for every overlay the
// marked layers that exist are kept one by one up to the first missing one;
// with none of them there, nothing qualifies.
TEST_F(RangeSelTest, OneUpLayersOfTheItemsSelection) {
  addsection(doc.rootsection, "A", 100);
  addsection(doc.rootsection, "B", 200);
  // Builds one ITEMS block whose further ranges hang on nextrange. The chain passes to the caller,
  // which has to release it with idelseldata_impl.
  auto items = [](std::vector<std::pair<int, int>> ranges) {
    zseldata f;
    iinitseldata_impl(&f);
    zselblock* last = nullptr;
    for (const auto& [from, to] : ranges) {
      zselblock* r = allocselblock();
      r->kind = SELK_ITEMS;
      r->u.i.rangefrom = static_cast<int16_t>(from);
      r->u.i.rangeto = static_cast<int16_t>(to);
      if (last == nullptr) f.blocks = r;
      else last->nextrange = r;
      last = r;
    }
    return f;
  };
  // Follows both links and flattens them, so the result does not tell whether a range sits in the
  // first block or a later one.
  auto ranges = [](const zseldata& f) {
    std::vector<std::pair<int, int>> out;
    for (const zselblock* b = f.blocks; b != nullptr; b = b->nextblock)
      for (const zselblock* r = b; r != nullptr; r = r->nextrange) out.push_back({r->u.i.rangefrom, r->u.i.rangeto});
    return out;
  };
  struct zcase {
    int docmode;
    float znol;
    std::vector<std::pair<int, int>> before, after;
  };
  // In the first case layers 100 and 200 exist and 300 does not, so the walk ends there with two
  // single ranges. In the second neither 300 nor 400 exists, and 0..0 takes their place. Both also
  // gain 10..20; the last two cases stay as they were.
  const zcase cases[] = {
      {1, 100, {{100, 300}}, {{100, 100}, {200, 200}, {10, 20}}},
      {4, 100, {{300, 400}}, {{0, 0}, {10, 20}}},
      {1, 0, {{100, 300}}, {{100, 300}}},    // no one-up flagged among the few slots
      {0, 100, {{100, 300}}, {{100, 300}}},  // not a design kind that has one-ups
  };
  for (const zcase& c : cases) {
    doc.docmode = c.docmode;
    // The variable stays in doc from one case to the next, so each case sets it anew.
    ASSERT_EQ(setrealvarbyname(&doc, "ZNOL", c.znol), 1);
    zseldata f = items(c.before);
    excludeflaggedoneups(&f);
    EXPECT_TRUE(msgok());
    EXPECT_EQ(ranges(f), c.after) << "kind " << c.docmode << ", ZNOL " << c.znol;
    idelseldata_impl(&f);
  }
}

TEST_F(RangeSelTest, RandomRangeTexts) {
  // The fixed seed makes the sequence repeat, so a failing round can be run again.
  std::mt19937 rng(299);
  // Two seeds sit at 299 and 300 characters, around the length that the list test above sees
  // refused.
  const std::vector<std::string> seeds = {"1,3..4", "..40", "2.5..3", "type 1..3", "400", "1..", ",,",
                                          std::string(299, '9'), std::string(300, ','), "1e30..-1e30"};
  for (int round = 0; round < 300; ++round) {
    std::string input = seeds[rng() % seeds.size()];
    const int edits = static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      // The input may be empty, at first or after erasing. The position is then 0, which insert
      // accepts, while the other two edits are skipped.
      const size_t at = input.empty() ? 0 : rng() % input.size();
      switch (rng() % 3) {
        case 0:
          if (!input.empty()) input[at] = static_cast<char>(rng() & 0xff);
          break;
        case 1:
          input.insert(at, 1, ".,0159-"[rng() % 7]);
          break;
        default:
          if (!input.empty()) input.erase(at, 1);
          break;
      }
    }
    // The length is passed along because an edit may have put a zero byte into the text. Nothing
    // is compared here: the round passes if run comes back without a failure. Every fourth round
    // sets the last argument.
    rangetextinput::run(reinterpret_cast<const uint8_t*>(input.data()), input.size(), round % 4 == 0);
  }
}

}  // namespace
