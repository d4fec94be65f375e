// The line-type definition file: which definitions are kept, their dashes
// in the drawing's units, and the DXF line-type table built from them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "core/exchange/dxfwrite.h"
#include "core/exchange/linetypedefs.h"

namespace {

// Holds one case for each rule of the parser. From the first block four names survive; entries
// with an empty or missing name, a missing, zero or huge count, or another tag are dropped. That
// block is nested deeper than the second, so "first" goes by order in the text, not by depth.
const char* kDefinitions =
    "<?xml version=\"1.0\"?>\n"
    "<Root><Other><Definitions>\n"
    "  <Linetype name=\"Crease\" count=\"2\" Dash1=\"6.35\" Dash2=\"-3.175\"/>\n"
    "  <Linetype name=\"Fixed\" count=\"2\" Unitless=\"1\" Dash1=\"6.35\" Dash2=\"-3.175\"/>\n"
    "  <Linetype name=\"Gapped\" count=\"3\" Unitless=\"2\" Dash1=\"1\" Dash3=\"-2\"/>\n"
    "  <Linetype name=\"Twice\" count=\"1\" Dash1=\"1\"/>\n"
    "  <Linetype name=\"Twice\" count=\"1\" Dash1=\"5\"/>\n"
    "  <Linetype name=\"\" count=\"1\" Dash1=\"1\"/>\n"
    "  <Linetype count=\"1\" Dash1=\"1\"/>\n"
    "  <Linetype name=\"NoCount\" Dash1=\"1\"/>\n"
    "  <Linetype name=\"Zero\" count=\"0\"/>\n"
    "  <Linetype name=\"Huge\" count=\"2000000000\"/>\n"
    "  <Other name=\"NotALinetype\" count=\"1\" Dash1=\"1\"/>\n"
    "</Definitions></Other>\n"
    "<Definitions><Linetype name=\"Later\" count=\"1\" Dash1=\"1\"/></Definitions></Root>\n";

}  // namespace

TEST(LineDefinitions, KeptDefinitionsAndTheirUnits) {
  zlinedefinitions mm, inch;
  parselinedefinitions(kDefinitions, false, &mm);
  // With the flag set the dashes are converted from millimetres to inches: 6.35 / 25.4 = 0.25 and
  // -3.175 / 25.4 = -0.125.
  parselinedefinitions(kDefinitions, true, &inch);
  // Only the first Definitions element counts.
  ASSERT_EQ(mm.size(), 4u);
  for (const char* name : {"Crease", "Fixed", "Gapped", "Twice"}) EXPECT_EQ(mm.count(name), 1u) << name;

  const CLineDefinition& c = *inch.at("Crease");
  ASSERT_EQ(c.count, 2);
  EXPECT_NEAR(c.dashes[0], 0.25, 1e-12);
  EXPECT_NEAR(c.dashes[1], -0.125, 1e-12);
  // The length adds the dashes without their signs, 0.25 + 0.125; a plain sum would give 0.125.
  EXPECT_NEAR(c.patternlength(), 0.375, 1e-12);
  EXPECT_NEAR(mm.at("Crease")->dashes[0], 6.35, 1e-12);
  // Unitless patterns keep their numbers; Unitless other than 1 has units,
  // and a missing dash is 0.
  const CLineDefinition& f = *inch.at("Fixed");
  EXPECT_TRUE(f.unitless);
  EXPECT_NEAR(f.dashes[0], 6.35, 1e-12);
  EXPECT_NEAR(f.dashes[1], -3.175, 1e-12);
  const CLineDefinition& g = *mm.at("Gapped");
  EXPECT_FALSE(g.unitless);
  // The list is as long as count says, even though Dash2 is not given, so dashes[1] can be read.
  ASSERT_EQ(g.dashes.size(), 3u);
  EXPECT_EQ(g.dashes[1], 0.0);
  EXPECT_NEAR(g.patternlength(), 3.0, 1e-12);
  // When a name comes twice, the later definition replaces the earlier one.
  EXPECT_NEAR(mm.at("Twice")->dashes[0], 5.0, 1e-12);

  // Damaged or missing files leave the map empty.
  for (const char* bad : {"", "<Definitions><Linetype name=\"A\" count=\"1\"", "not xml", "<a/>"}) {
    zlinedefinitions m;
    // An entry left from before shows that the map is cleared even when nothing can be parsed.
    m["stale"] = nullptr;
    parselinedefinitions(bad, false, &m);
    EXPECT_TRUE(m.empty()) << bad;
  }
  zlinedefinitions none;
  readlinedefinitions("/nonexistent/LinetypeDefinitions.xml", false, &none);
  EXPECT_TRUE(none.empty());
}

// A line type with a definition is defined with its pattern; one without
// keeps the bare entry.
TEST(LineDefinitions, LineTypeTableOfTheTextFile) {
  // The process id keeps test runs going on at the same time from sharing one file.
  const std::string file =
      (std::filesystem::temp_directory_path() / ("qb_ltype_" + std::to_string(::getpid()) + ".dxf")).string();
  {
    CWriteDxfDwg w(true, "DXF", false, file.c_str(), nullptr);
    ASSERT_TRUE(w.ok());
    // The definitions must be in the writer before header() is called, because that call is given
    // the line types to list. The inch values are loaded, as the numbers expected below show.
    parselinedefinitions(kDefinitions, true, &w.linedefinitions());
    const char layers[1][81] = {"0"};
    w.header("0", "0", "1", "1", layers, 1, {"Crease", "Unknown"});
    w.beginentities();
    w.endfile();
    ASSERT_TRUE(w.close());
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::remove(file.c_str());
  const std::string t = ss.str();
  // Group 73 is the number of dashes, 40 the pattern length and each 49 one dash, negative for a
  // gap. So 0.25 and -0.125 come with a length of 0.375.
  EXPECT_NE(t.find("  0\r\nLTYPE\r\n  2\r\nCrease\r\n 70\r\n64\r\n  3\r\nCrease\r\n 72\r\n65\r\n 73\r\n2\r\n 40\r\n0.375\r\n"
                   " 49\r\n0.25\r\n 49\r\n-0.125\r\n"),
            std::string::npos)
      << t;
  // Without a definition the entry is still written, with no dashes and length 0.0, so that
  // entities can refer to the name.
  EXPECT_NE(t.find("  2\r\nUnknown\r\n 70\r\n64\r\n  3\r\nUnknown\r\n 72\r\n65\r\n 73\r\n0\r\n 40\r\n0.0\r\n"),
            std::string::npos);
}
