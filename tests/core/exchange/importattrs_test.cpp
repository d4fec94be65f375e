// Foreign attribute records of an import, their matching against tuning
// entries and the rule types the matches give the lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>
#include <memory>
#include <string>

#include "core/exchange/importforeign.h"
#include "core/exchange/importtuning.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "tests/core/scratchdir.h"

namespace {

std::string writefile(const std::string& name, const std::string& text) {
  const std::string path = scratchdir("importattrs") + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The record is zeroed first and each attribute is cut to kImpAttrSize with its terminator. The
// value -7 in matched and assigned differs from the -1 that means no match, so a field the
// matching never wrote shows up in a test.
zimpattr record(const char* a1, const char* a2 = "", const char* a3 = "") {
  zimpattr r;
  std::memset(&r, 0, sizeof r);
  std::snprintf(r.attrs[0], kImpAttrSize, "%s", a1);
  std::snprintf(r.attrs[1], kImpAttrSize, "%s", a2);
  std::snprintf(r.attrs[2], kImpAttrSize, "%s", a3);
  r.matched = r.assigned = -7;
  return r;
}

// Reads a tuning text through a real file. Each object writes the same t.tun, but the file is read
// inside the constructor, so a second object may be made while the first is still alive.
struct tuning {
  std::unique_ptr<zimporttune> tune{new zimporttune()};
  int result = 0;
  tuning(const std::string& text, const char* format, int nattr) {
    char error[200] = {};
    result = ireadimporttunefile_impl(writefile("t.tun", text).c_str(), format, nattr, tune.get(), error);
    // Drops any message the reader raised, so that a later msgok() speaks only of the step under
    // test.
    clearmsg();
  }
  // The destructor body runs before the members are destroyed, so the document inside the
  // structure is freed while the structure still exists.
  ~tuning() { freedoc(&tune->doc); }
};

// The record is taken by value, so the caller's copy keeps its marks. The result is the zero-based
// index of the entry that matched, or -1.
int matchindex(zimporttune* tune, zimpattr r) {
  imatchoneimportattr_impl(nullptr, tune, tune->entrycount, tune->attrcount, nullptr, nullptr, &r);
  return r.matched;
}

}  // namespace

TEST(ImportAttrs, PatternsOfPlainFormats) {
  // Entries come in pairs of lines, the patterns and then the result. The ranges overlap on
  // purpose, and the last one runs backwards and must match nothing.
  tuning t("0\n1..9 * *\n0 1 2\n5..20 * *\n0 2 2\n10 * *\n0 3 2\n..3 * *\n0 4 2\n9999999..1 * *\n0 5 2\n", "DXF",
           3);
  ASSERT_EQ(t.result, 0);
  ASSERT_EQ(t.tune->entrycount, 5);
  // 10 fits both 5..20 and the plain 10, and the earlier entry wins. In the same way 3 fits 1..9
  // and ..3 and gives index 0.
  EXPECT_EQ(matchindex(t.tune.get(), record("10", "X", "Y")), 1);
  EXPECT_EQ(matchindex(t.tune.get(), record("3", "X", "Y")), 0);
  EXPECT_EQ(matchindex(t.tune.get(), record("25", "X", "Y")), -1);
  EXPECT_EQ(matchindex(t.tune.get(), record("abc", "X", "Y")), -1);
  // Without the ranges before it, "10" matches the plain text.
  t.tune->rules[1].patterns[0][0] = 'x';
  EXPECT_EQ(matchindex(t.tune.get(), record("10", "X", "Y")), 2);
  // A number alone is a range of one: it takes the same number written
  // with leading zeros.
  EXPECT_EQ(matchindex(t.tune.get(), record("010", "X", "Y")), 2);
  // Read as a number this is 11, which lies outside the range of one that 10 stands for.
  EXPECT_EQ(matchindex(t.tune.get(), record("011", "X", "Y")), -1);
  // Five digits are text, not a number.
  tuning open("0\n100.. * *\n0 1 2\nCUT * *\n0 2 2\n", "DXF", 3);
  // An open upper end takes 9999, the largest number of four digits; one more makes five digits
  // and fails.
  EXPECT_EQ(matchindex(open.tune.get(), record("9999", "X", "Y")), 0);
  EXPECT_EQ(matchindex(open.tune.get(), record("10000", "X", "Y")), -1);
  EXPECT_EQ(matchindex(open.tune.get(), record("cut", "X", "Y")), 1);
}

TEST(ImportAttrs, PdfWidthsAndColours) {
  tuning t("0\nA -1 *\n0 1 2\nA -2 *\n0 2 2\nA 0.5 *\n0 3 2\nA 0.25 *\n0 4 2\n", "PDF", 3);
  ASSERT_EQ(t.result, 0);
  const char* colour = "'' 100.0 'Cyan' '' '' '' 100.0 0.0 0.0 0.0";
  const char* none = "'' -1.0 '' '' '' '' -1.0 -1.0 -1.0 -1.0";
  zimporttune* tune = t.tune.get();
  // The -1 entry takes the coloured record at 0.010 but not at 0.004, so the width decides there.
  // The -2 entry takes 0.004 only from the record without colour.
  EXPECT_EQ(matchindex(tune, record("A", "0.010", colour)), 0);
  EXPECT_EQ(matchindex(tune, record("A", "0.004", none)), 1);
  EXPECT_EQ(matchindex(tune, record("A", "0.004", colour)), -1);
  tune->rules[0].patterns[1][1] = '3';  // -3 too: only records without colour
  // Changing the first pattern to B takes this entry out of the contest, since the record's first
  // attribute is A. Only entry 0 can answer the next check.
  tune->rules[1].patterns[0][0] = 'B';
  EXPECT_EQ(matchindex(tune, record("A", "0.004", none)), 0);
  tune->rules[0].patterns[0][0] = 'B';
  // Widths match within about 0.005: 0.4951 and 0.5049 are taken as 0.5, while 0.4949 is not.
  EXPECT_EQ(matchindex(tune, record("A", "0.4951", colour)), 2);
  EXPECT_EQ(matchindex(tune, record("A", "0.5049", colour)), 2);
  EXPECT_EQ(matchindex(tune, record("A", "0.4949", colour)), -1);
  EXPECT_EQ(matchindex(tune, record("A", "0.250", colour)), 3);

  // The key is four names followed by four amounts. A named first colour leads it with its own
  // amount; when the first name is empty, as in the Cyan record, the four names and amounts after
  // it are used.
  EXPECT_EQ(pdfcolourkey("'Gold' 50.0 '' '' '' '' 0.0 0.0 0.0 0.0"), "'Gold' '' '' '' 50.0 0.0 0.0 0.0");
  EXPECT_EQ(pdfcolourkey(colour), "'Cyan' '' '' '' 100.0 0.0 0.0 0.0");
  // The colour pattern is compared with the key.
  tuning c("0\n<PDFCOLOR>\n1 Gold\n\n\n<PDFCOLOR>\n* * Gold\n0 5 2\n", "PDF", 3);
  ASSERT_EQ(c.result, 0);
  EXPECT_EQ(matchindex(c.tune.get(), record("A", "1", "'Gold' 100.0 '' '' '' '' 0.0 0.0 0.0 0.0")), 0);
  EXPECT_EQ(matchindex(c.tune.get(), record("A", "1", "'Silver' 100.0 '' '' '' '' 0.0 0.0 0.0 0.0")), -1);
}

// Two records that differ in their other attributes hit the same special entry, and the document
// must gain one rule type from it, not two.
TEST(ImportAttrs, SpecialEntriesDefineOneRuleType) {
  tuning t("0\n<SPECIALRULE>\n1 'Perf 3'\n\n\n\n\n<SPECIALRULE>\nA * *\n0 'Perf 3' *\nB * *\n0 2 *\n", "DXF", 3);
  ASSERT_EQ(t.result, 0);
  ASSERT_EQ(t.tune->rules[0].special, 1);
  // The document is built by hand without loading a file, so its loaded mark is set here before
  // the matching writes rule types into it.
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  doc->loaded = 1;
  zimpattrlist list;
  list.records = new zimpattr[3];
  list.records[0] = record("A", "x", "y");
  list.records[1] = record("A", "z", "w");
  list.records[2] = record("B", "x", "y");
  list.count = 3;
  matchallimportattrs(doc, t.tune.get(), &list);
  EXPECT_EQ(list.records[0].matched, 0);
  EXPECT_EQ(list.records[0].assigned, 1);
  EXPECT_EQ(list.records[1].assigned, 1);
  EXPECT_EQ(list.records[2].matched, 1);
  // A plain entry already names an existing type, so the record is matched but no type is made for
  // it.
  EXPECT_EQ(list.records[2].assigned, -1);
  float n = 0, code = 0;
  EXPECT_EQ(getrealvarbyname(doc, "TYPES.NTYPE", &n), 1);
  // Still one type after two hits. The entry keeps the number of the type it made in ruletype,
  // checked below.
  EXPECT_EQ(n, 1.0f);
  EXPECT_EQ(getrealvarbyname(doc, "TYPES.TP1.TCODE", &code), 1);
  EXPECT_EQ(code, 41.0f);
  EXPECT_EQ(t.tune->rules[0].ruletype, 1);
  clearmsg();
  freeimpattrs(&list);
  // freedoc releases what the document holds; the structure itself came from calloc and is freed
  // separately.
  freedoc(doc);
  std::free(doc);
}

// Runs the whole path: a DXF import, the matching of its attributes, and the rewriting of the
// lines in the sections those attributes belong to.
TEST(ImportAttrs, ApplyRewritesLinesOfAttributeSections) {
  const std::string dxf =
      "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nCUT\n62\n1\n10\n0\n20\n0\n11\n10\n21\n0\n"
      "0\nLINE\n8\nCREASE\n10\n0\n20\n5\n11\n10\n21\n5\n0\nLINE\n8\nOTHER\n10\n0\n20\n9\n11\n10\n21\n9\n"
      "0\nENDSEC\n0\nEOF\n";
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", writefile("a.dxf", dxf).c_str());
  clearmsg();
  importforeignfile(doc, 4, 0, "", 0);
  ASSERT_TRUE(msgok());
  EXPECT_EQ(iGetNumImportRec_impl(doc), 3);
  tuning t("0\nCUT * *\n0 2 3\nCREASE * *\n0 * 12\n", "DXF", 3);
  zimpattrlist list;
  // The list is filled by this call and is the caller's to free with freeimpattrs.
  iapplyimporttune1_impl(doc, 4, "DXF.", t.tune.get(), &list);
  ASSERT_EQ(list.count, 5);  // three layers, dimensions, texts
  EXPECT_STREQ(list.records[0].attrs[0], "CUT");
  EXPECT_STREQ(list.records[3].attrs[1], "[DIM]");
  EXPECT_STREQ(list.records[4].attrs[1], "[TEXT]");
  // Pairs of rule type and pointage in drawing order. The walk goes down through the sections
  // because the lines lie inside the attribute groups, and it is a std::function so that it can
  // call itself.
  std::vector<std::pair<int, int>> lines;
  std::function<void(zitemtree*)> walk = [&](zitemtree* s) {
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF && n->item->type == ITEM_LINE)
        lines.emplace_back(asline(n->item)->typecode, asline(n->item)->pointage);
      else if (n->header != nullptr)
        walk(n);
    });
  };
  walk(doc->rootsection);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::make_pair(2, 3));
  // The entry for CREASE has * in place of a type, so only the pointage of 12 is checked here.
  EXPECT_EQ(lines[1].second, 12);
  EXPECT_EQ(lines[2], std::make_pair(14, 0));  // no entry
  freeimpattrs(&list);
  freedoc(doc);
  std::free(doc);
}
