// Import format codes and the import tuning file reader.
#include "core/exchange/importtuning.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "core/lang/message.h"
#include "tests/core/scratchdir.h"

namespace {

std::string writefile(const std::string& name, const std::string& text) {
  const std::string path = scratchdir("importtuning") + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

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
  EXPECT_STREQ(iGetImportFormatName_impl(9), "");
  EXPECT_STREQ(iGetImportRecVar_impl(10), "ELC.");
  EXPECT_STREQ(iGetImportRecVar_impl(6), "DDES.");
  EXPECT_EQ(iGetImportNumAttrs_impl(4), 3);
  EXPECT_EQ(iGetImportNumAttrs_impl(11), 4);
  EXPECT_EQ(iGetImportNumAttrs_impl(12), 2);
  EXPECT_EQ(importformatcode("elcede"), 10);
  EXPECT_EQ(importformatcode("DWB"), -1);

  int32_t ints[20] = {1, 0, 5, 0, 0, 0, 0, 2};
  double reals[20] = {0, 0, 0, 0.5};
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
  iGetImportTuningFlags_impl(7, ints, reals, 8, &side, &outside, &grain, &unit, &scale, &layout, &area, &absolute);
  EXPECT_FLOAT_EQ(scale, 0.5f);
  EXPECT_EQ(unit, 0);
  EXPECT_EQ(layout, 0);
}

TEST(ImportTuning, FileGrammar) {
  EXPECT_EQ(tuned("", "DXF", 3).result, -2);
  zimporttune* none = new zimporttune();
  EXPECT_EQ(ireadimporttunefile_impl("/no/such/tuning", "DXF", 3, none, nullptr), -1);
  delete none;

  std::string options;
  for (int i = 1; i <= 25; ++i) options += std::to_string(i) + " ";
  tuned a(options + "\nCUT * 2\nOUTER 12 *\n\"LAYER 7\" * *\n2 * 3\n", "DXF", 3);
  EXPECT_EQ(a.result, 0);
  EXPECT_EQ(a.tune->optioncount, 20);
  EXPECT_EQ(a.tune->optints[19], 20);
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
  EXPECT_EQ(tuned("0\nCUT * 2\nOUTER Perf *\n", "DXF", 3).result, 3);
  EXPECT_EQ(tuned("0\nCUT\nOUTER 1 *\n", "DXF", 3).result, 2);

  // The 201st entry is not read.
  std::string many = "0\n";
  for (int i = 0; i < 201; ++i) many += "A" + std::to_string(i) + " * *\nL 1 2\n";
  many += "broken\n";
  tuned m(many, "DXF", 3);
  EXPECT_EQ(m.result, 0);
  EXPECT_EQ(m.tune->entrycount, 200);

  // No option line in the DWB variant.
  tuned d("A B C\n7\n", "DWB", 3);
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.tune->optioncount, 0);
  EXPECT_EQ(d.tune->rules[0].ruletype, 7);
  EXPECT_EQ(d.tune->rules[0].pointage, -1);
}

TEST(ImportTuning, PdfColourKeys) {
  tuned p("0\n<PDFCOLOR>\n2 Mix\nYellow Cyan Black Magenta\n0 40 0 60\n1 Spot\nx\n-1 -1 -1 -1\n<PDFCOLOR>\n"
          "A B 50%Red\nL 1 2\nA B %Red\nL 1 2\nA B mix\nL 1 2\nA B Spot\nL 1 2\n",
          "PDF", 3);
  ASSERT_EQ(p.result, 0) << p.error;
  ASSERT_EQ(p.tune->entrycount, 4);
  EXPECT_STREQ(p.tune->rules[0].patterns[2], "'Red' '' '' '' 50.0 0.0 0.0 0.0");
  EXPECT_STREQ(p.tune->rules[1].patterns[2], "'%Red' '' '' '' 100.0 0.0 0.0 0.0");
  EXPECT_STREQ(p.tune->rules[2].patterns[2], "'Cyan' 'Magenta' '' '' 40.0 60.0 0.0 0.0");
  EXPECT_STREQ(p.tune->rules[3].patterns[2], "'Spot' '' '' '' 100.0 0.0 0.0 0.0");
}

TEST(ImportTuning, SpecialRules) {
  tuned s("0\n<SPECIALRULE>\n1 'Perf 3'\n\n\n\n\n1 'Perf 3'\n\n\n\n\n<SPECIALRULE>\nA B C\nOUTER 'Perf 3' *\n", "DXF", 3);
  ASSERT_EQ(s.result, 0) << s.error;
  EXPECT_EQ(s.tune->specialcount, 1);
  EXPECT_STREQ(s.tune->specialnames[0], "Perf 3");
  EXPECT_EQ(s.tune->rules[0].special, 1);
  EXPECT_EQ(s.tune->rules[0].ruletype, 0);
}
