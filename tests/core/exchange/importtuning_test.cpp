// Import format codes and the import tuning file reader.
#include "core/exchange/importtuning.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "core/lang/message.h"
#include "tests/core/scratchdir.h"

namespace {

// The temporary stream is destroyed at the end of its statement, so the text is flushed and closed
// before the path is returned. Binary mode keeps the line ends as given. A second call with the
// same name replaces the file.
std::string writefile(const std::string& name, const std::string& text) {
  const std::string path = scratchdir("importtuning") + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Runs the reader in the constructor and keeps its result, its error text and the filled table for
// the checks. Every instance writes the same t.tun, which works because the file has been read by
// the time the constructor ends. The destructor frees the document inside the table before the
// unique_ptr releases the table itself.
struct tuned {
  std::unique_ptr<zimporttune> tune{new zimporttune()};
  char error[200] = {0};
  int result = 0;
  tuned(const std::string& content, const char* format, int nattr) {
    result = ireadimporttunefile_impl(writefile("t.tun", content).c_str(), format, nattr, tune.get(), error);
    clearmsg();
  }
  ~tuned() { freedoc(&tune->doc); }
};

}  // namespace

TEST(ImportTuning, FormatsAndFlags) {
  EXPECT_STREQ(iGetImportFormatName_impl(4), "DXF");
  // A code without a format gives an empty string, not a null pointer.
  EXPECT_STREQ(iGetImportFormatName_impl(9), "");
  EXPECT_STREQ(iGetImportRecVar_impl(10), "ELC.");
  EXPECT_STREQ(iGetImportRecVar_impl(6), "DDES.");
  EXPECT_EQ(iGetImportNumAttrs_impl(4), 3);
  EXPECT_EQ(iGetImportNumAttrs_impl(11), 4);
  EXPECT_EQ(iGetImportNumAttrs_impl(12), 2);
  EXPECT_EQ(importformatcode("elcede"), 10);
  // DWB has no format code, although the file reader accepts it as a format name (see the end of
  // FileGrammar).
  EXPECT_EQ(importformatcode("DWB"), -1);

  int32_t ints[20] = {1, 0, 5, 0, 0, 0, 0, 2};
  double reals[20] = {0, 0, 0, 0.5};
  // The outputs start with values that differ from the expected ones, so a flag the call leaves
  // unset shows up.
  int side = -1, outside = -1, grain = -1, unit = -1, layout = -1;
  float scale = 0, area = 0;
  char absolute = 9;
  iGetImportTuningFlags_impl(4, ints, reals, 8, &side, &outside, &grain, &unit, &scale, &layout, &area, &absolute);
  EXPECT_EQ(side, 1);
  EXPECT_EQ(outside, 1);
  EXPECT_EQ(grain, 0);
  EXPECT_EQ(unit, 3);
  EXPECT_EQ(layout, 2);
  EXPECT_FLOAT_EQ(scale, 1.0f);
  EXPECT_FLOAT_EQ(area, 165.0f);
  EXPECT_EQ(absolute, 0);
  // The same options are taken differently by format: code 4 leaves the scale at 1 in spite of the
  // 0.5 in reals[3], while code 7 yields 0.5 and resets unit and layout, which still hold 3 and 2
  // from the first call.
  iGetImportTuningFlags_impl(7, ints, reals, 8, &side, &outside, &grain, &unit, &scale, &layout, &area, &absolute);
  EXPECT_FLOAT_EQ(scale, 0.5f);
  EXPECT_EQ(unit, 0);
  EXPECT_EQ(layout, 0);
}

TEST(ImportTuning, FileGrammar) {
  // An empty file (-2) is told apart from one that cannot be opened (-1, below); positive results
  // are line numbers.
  EXPECT_EQ(tuned("", "DXF", 3).result, -2);
  zimporttune* none = new zimporttune();
  EXPECT_EQ(ireadimporttunefile_impl("/no/such/tuning", "DXF", 3, none, nullptr), -1);
  delete none;

  std::string options;
  // 25 options are offered and 20 kept: the last slot, optints[19], holds 20, and 21 to 25 are
  // dropped without an error.
  for (int i = 1; i <= 25; ++i) options += std::to_string(i) + " ";
  tuned a(options + "\nCUT * 2\nOUTER 12 *\n\"LAYER 7\" * *\n2 * 3\n", "DXF", 3);
  EXPECT_EQ(a.result, 0);
  EXPECT_EQ(a.tune->optioncount, 20);
  EXPECT_EQ(a.tune->optints[19], 20);
  // An entry is two lines: nattr patterns, then layer, rule type and pointage. Quotes keep a blank
  // inside one pattern, and a * in a number's place is stored as -1, so "2 * 3" gives layer "2",
  // rule type -1 and pointage 3.
  EXPECT_EQ(a.tune->entrycount, 2);
  EXPECT_STREQ(a.tune->rules[0].patterns[0], "CUT");
  EXPECT_STREQ(a.tune->rules[0].patterns[2], "2");
  EXPECT_STREQ(a.tune->rules[0].layer, "OUTER");
  EXPECT_EQ(a.tune->rules[0].ruletype, 12);
  EXPECT_EQ(a.tune->rules[0].pointage, -1);
  EXPECT_STREQ(a.tune->rules[1].patterns[0], "LAYER 7");
  EXPECT_EQ(a.tune->rules[1].ruletype, -1);
  EXPECT_EQ(a.tune->rules[1].pointage, 3);

  tuned bad("0 0\nCUT * 2\nOUTER 12345 *\n", "DXF", 3);
  EXPECT_EQ(bad.result, 3);
  EXPECT_STREQ(bad.error, "OUTER 12345 *");
  // A rule type given by name fails when no special rule of that name was defined; compare the
  // SpecialRules test.
  EXPECT_EQ(tuned("0\nCUT * 2\nOUTER Perf *\n", "DXF", 3).result, 3);
  EXPECT_EQ(tuned("0\nCUT\nOUTER 1 *\n", "DXF", 3).result, 2);
  // A blank line where an attribute line belongs has none of its patterns.
  EXPECT_EQ(tuned("0\nCUT * 2\nOUTER 1 *\n\nA * *\nL 1 2\n", "DXF", 3).result, 4);
  // Special rules before colours: the colour header is then an attribute
  // line of one token.
  EXPECT_EQ(tuned("0\n<SPECIALRULE>\n<SPECIALRULE>\n<PDFCOLOR>\n", "PDF", 3).result, 4);

  // The 201st entry is not read.
  std::string many = "0\n";
  for (int i = 0; i < 201; ++i) many += "A" + std::to_string(i) + " * *\nL 1 2\n";
  many += "broken\n";
  tuned m(many, "DXF", 3);
  EXPECT_EQ(m.result, 0);
  EXPECT_EQ(m.tune->entrycount, 200);

  // No option line in the DWB variant.
  tuned d("A B C\n7\n", "DWB", 3);
  // The first line is already an attribute line here, and a lone 7 below it is taken as the rule
  // type, not as a layer; the pointage stays -1.
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.tune->optioncount, 0);
  EXPECT_EQ(d.tune->rules[0].ruletype, 7);
  EXPECT_EQ(d.tune->rules[0].pointage, -1);
}

TEST(ImportTuning, PdfColourKeys) {
  // Between the two markers each colour takes three lines: a number with the name, four ink names,
  // and four amounts. The entries after the closing marker refer to these colours in their third
  // pattern, which the reader rewrites into four quoted names followed by four percentages.
  tuned p("0\n<PDFCOLOR>\n2 Mix\nYellow Cyan Black Magenta\n0 40 0 60\n1 Spot\nx\n-1 -1 -1 -1\n<PDFCOLOR>\n"
          "A B 50%Red\nL 1 2\nA B %Red\nL 1 2\nA B mix\nL 1 2\nA B Spot\nL 1 2\n",
          "PDF", 3);
  ASSERT_EQ(p.result, 0) << p.error;
  ASSERT_EQ(p.tune->entrycount, 4);
  EXPECT_STREQ(p.tune->rules[0].patterns[2], "'Red' '' '' '' 50.0 0.0 0.0 0.0");
  // Without a number before it, the percent sign belongs to the name, and the amount is 100.
  EXPECT_STREQ(p.tune->rules[1].patterns[2], "'%Red' '' '' '' 100.0 0.0 0.0 0.0");
  // The lower-case "mix" finds "Mix". Of Yellow 0, Cyan 40, Black 0 and Magenta 60 the inks with
  // nothing in them are dropped, and the rest move up in their order.
  EXPECT_STREQ(p.tune->rules[2].patterns[2], "'Cyan' 'Magenta' '' '' 40.0 60.0 0.0 0.0");
  EXPECT_STREQ(p.tune->rules[3].patterns[2], "'Spot' '' '' '' 100.0 0.0 0.0 0.0");
}

TEST(ImportTuning, SpecialRules) {
  // A special rule takes its name line and four more lines, blank here. The same name comes twice
  // but is stored once, and the entry that uses it gets rule type 0 with special set.
  tuned s("0\n<SPECIALRULE>\n1 'Perf 3'\n\n\n\n\n1 'Perf 3'\n\n\n\n\n<SPECIALRULE>\nA B C\nOUTER 'Perf 3' *\n", "DXF", 3);
  ASSERT_EQ(s.result, 0) << s.error;
  EXPECT_EQ(s.tune->specialcount, 1);
  EXPECT_STREQ(s.tune->specialnames[0], "Perf 3");
  EXPECT_EQ(s.tune->rules[0].special, 1);
  EXPECT_EQ(s.tune->rules[0].ruletype, 0);
}

TEST(ImportTuning, Ddes3LinesRefineEveryEntryTheyMatch) {
  std::unique_ptr<zimporttune> t(new zimporttune());
  initdoc(&t->doc);
  // The table the DDES3 file brought: three entries of its own.
  const char* codes[] = {"12", "13", "40"};
  for (int i = 0; i < 3; ++i) {
    zimptunerule& e = t->rules[i];
    std::snprintf(e.patterns[0], sizeof e.patterns[0], "%s", codes[i]);
    for (int k = 1; k < 4; ++k) std::snprintf(e.patterns[k], sizeof e.patterns[k], "A");
    std::snprintf(e.layer, sizeof e.layer, "MAIN");
    e.ruletype = 1;
    e.pointage = 2;
  }
  t->entrycount = 3;
  char error[200] = {0};
  const std::string path =
      writefile("d3.tun", "0 0 0 1\n1..20 * A *\nDIE 5 *\n13 * * *\nX 6 7\n99 * * *\n* * 4\n");
  ASSERT_EQ(ireadimporttunefile_impl(path.c_str(), "DDES3", 4, t.get(), error), 0) << error;
  clearmsg();
  // Both entries in the range take the line; the later line finds them
  // merged already and, matching nothing else, is added; so is the last.
  ASSERT_EQ(t->entrycount, 5);
  for (int i = 0; i < 2; ++i) {
    EXPECT_STREQ(t->rules[i].layer, "DIE") << i;
    EXPECT_EQ(t->rules[i].ruletype, 5) << i;
    // The * in "DIE 5 *" leaves the entry's own pointage of 2 alone.
    EXPECT_EQ(t->rules[i].pointage, 2) << i;
    EXPECT_EQ(t->rules[i].merged, 1) << i;
  }
  EXPECT_STREQ(t->rules[2].layer, "MAIN");
  EXPECT_EQ(t->rules[2].merged, 0);
  EXPECT_STREQ(t->rules[3].patterns[0], "13");
  EXPECT_EQ(t->rules[3].ruletype, 6);
  EXPECT_STREQ(t->rules[4].patterns[0], "99");
  // An added entry has no earlier layer to keep, so the * is stored as it stands.
  EXPECT_STREQ(t->rules[4].layer, "*");
  EXPECT_EQ(t->rules[4].pointage, 4);
  // A number alone is a range of one: the table's "040" takes a line "40".
  std::snprintf(t->rules[0].patterns[0], sizeof t->rules[0].patterns[0], "040");
  // The first read marked this entry as merged. With the mark left on, the new line would pass it
  // over and be added as a second entry.
  for (int i = 0; i < t->entrycount; ++i) t->rules[i].merged = 0;
  t->entrycount = 1;
  ASSERT_EQ(ireadimporttunefile_impl(writefile("d3b.tun", "0 0 0 1\n40 * * *\nZ 9 *\n").c_str(), "DDES3", 4, t.get(),
                                     error),
            0)
      << error;
  clearmsg();
  EXPECT_EQ(t->entrycount, 1);
  EXPECT_EQ(t->rules[0].ruletype, 9);
  freedoc(&t->doc);
}

TEST(ImportTuning, FileNamesAreDesignTexts) {
  // A tuning file in a folder of a Chinese name, passed as the core
  // passes names (code page 936).
  const std::string dir = scratchdir("importtuning");
  // The file's name on disk is UTF-8, while the name passed below spells the same two characters
  // in code page 936. Unless the reader converts it, the open fails and the result is -1.
  std::ofstream(dir + "/\xe8\xb0\x83\xe6\x95\xb4.tun", std::ios::binary) << "0\nA B C\nL 1 2\n";
  std::unique_ptr<zimporttune> t(new zimporttune());
  char error[200] = {0};
  EXPECT_EQ(ireadimporttunefile_impl((dir + "/\xb5\xf7\xd5\xfb.tun").c_str(), "DXF", 3, t.get(), error), 0);
  clearmsg();
  EXPECT_EQ(t->entrycount, 1);
  freedoc(&t->doc);
}
