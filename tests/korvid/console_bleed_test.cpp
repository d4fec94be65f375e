// BLEED, VARNISH and SENDBACK run from command files in the korvid console
// over a flat carton of two panels (a crease at x 100), read back through
// the item functions.
#include <string>
#include <utility>

#include "console_process.h"

namespace {

const char* const kCarton =
    "FROM 0,0 TO 100,0\nFROM 100,0 TO 200,0\nFROM 200,0 TO 200,100\nFROM 200,100 TO 100,100\n"
    "FROM 100,100 TO 0,100\nFROM 0,100 TO 0,0\nFROM 100,0 TO 100,100 TYPE 2\n";

class ConsoleBleed : public KorvidProcessTest {
 protected:
  static std::string near(const std::string& expr, const std::string& value) {
    return "ABS(" + expr + "-(" + value + "))<0.01";
  }
  static std::string refused(const std::string& code, const std::string& statement) {
    return "SET OK = 0\nTRY " + code + "\n  " + statement + "\nRECOVER\n  SET OK = 1\nENDTRY\n" +
           check("OK=1", ("ZZR" + code).c_str());
  }
  void runall(const std::string& body) {
    std::string text = kCarton + body;
    ASSERT_EQ(run("'" + write("a.cmd", text) + "'"), 0) << err_;
  }
};

TEST_F(ConsoleBleed, BleedLiesOutsideTheCutsAndSkipsAPanelCutOut) {
  std::string body = "BLEED OFFSET 3\n";  // BL8
  const std::pair<std::string, const char*> whole[] = {
      {"TYPE((:BL8,1))=11", "ZZB1"},
      {near("YORD(START((:BL8,1)))", "103"), "ZZB2"},
      {near("XORD(START((:BL8,3)))", "-3") + " OR " + near("XORD(END((:BL8,3)))", "-3"), "ZZB3"},
  };
  for (const auto& [c, n] : whole) body += check(c, n);
  // The left panel cut out: the bleed's edge lies 3 beyond the crease. The
  // outline is followed from the middle of its rightmost edge, upwards.
  body += "BLEED 50,30 OFFSET 3 2\n";  // BL9
  const std::pair<std::string, const char*> right[] = {
      {near("XORD(START((:BL9,3)))", "97") + " AND " + near("XORD(END((:BL9,3)))", "97"), "ZZC1"},
      {near("YORD(START((:BL9,5)))", "-3"), "ZZC2"},
      {near("XORD(START((:BL9,7)))", "203"), "ZZC3"},
  };
  for (const auto& [c, n] : right) body += check(c, n);
  body += refused("UIDMIS", "BLEED 50,30");
  runall(body);
}

TEST_F(ConsoleBleed, VarnishCoversThePanelAndNeedsPoints) {
  std::string body = "VARNISH 50,30\n";  // VA8
  body += check("TYPE((:VA8,1))=85", "ZZV1");
  // Its edges run along the panel's cuts and crease.
  body += check(near("XORD(START((:VA8,8)))", "100") + " AND " + near("XORD(END((:VA8,8)))", "100"), "ZZV2");
  body += check(near("YORD(START((:VA8,2)))", "100"), "ZZV3");
  body += refused("UIDMIS", "VARNISH OFFSET 1");
  // A point outside every panel finds no loop.
  body += refused("UINPTH", "VARNISH 500,30");
  runall(body);
}

// A bleed already drawn lies outside the cuts: the varnish after it still
// runs along the panel's own cuts and crease.
TEST_F(ConsoleBleed, VarnishAfterBleedKeepsThePanelEdges) {
  std::string body = "BLEED OFFSET 3\nVARNISH 50,30\n";  // BL8, VA9
  body += check("TYPE((:VA9,1))=85", "ZZW1");
  body += check(near("XORD(START((:VA9,8)))", "100") + " AND " + near("XORD(END((:VA9,8)))", "100"), "ZZW2");
  body += check(near("YORD(START((:VA9,2)))", "100"), "ZZW3");
  runall(body);
}

TEST_F(ConsoleBleed, SendBackPutsTheItemFirstInTheArtworkStack) {
  std::string body =
      "FROM 0,0 TO 20,0\nFROM 0,0 TO 30,0\nFROM 0,0 TO 40,0\nFROM 0,0 TO 50,0\n"  // 8..11
      "GROUP 8..10 ITEMREF (150) SC\n"                                              // G1..G3 in G150
      "GROUP 11 ITEMREF (151) SC\n"
      "SENDBACK (:G150,3)\n";
  const std::pair<std::string, const char*> checks[] = {
      {near("XORD(END((:G150:G3,1)))", "40"), "ZZS1"},
      {"ITEMEXISTS((:G150,1)) AND ITEMEXISTS((:G150,2)) AND ITEMEXISTS((:G150,3))", "ZZS2"},
      {"NOT ITEMEXISTS((:G150,4))", "ZZS3"},
      {near("XORD(END((:G151,2)))", "50"), "ZZS4"},
      {"NOT ITEMEXISTS((:G151,1))", "ZZS5"},
  };
  for (const auto& [c, n] : checks) body += check(c, n);
  body += refused("UILNEX", "SENDBACK (:G150,9)");
  runall(body);
}

}  // namespace
