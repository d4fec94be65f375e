// Rule designs: found on the search path, opened into a temporary document,
// evaluated in a document's context, built for a length and closed.
#include "core/cmds/ruledesigns.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/cmds/geomtools.h"
#include "core/lang/varstore.h"
#include "core/model/itemlist.h"
#include "core/model/searchlist.h"
#include "tests/core/cmds/cmdfixture.h"
#include "tests/core/cmds/ruledesignfile.h"

namespace {

// Fixture that gives each test a directory of its own and makes it the current one. Design files
// go one level deeper, into lib, so a bare name such as PROFILE.QRD does not match anything in the
// current directory.
class RuleDesigns : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    doc_.unitscale = 1.0f;
    // Read before the current directory changes below, since TearDown goes back to it.
    keep_ = std::filesystem::current_path();
    // The process id keeps test processes that run at the same time out of each other's files.
    dir_ = std::filesystem::path(::testing::TempDir()) / ("ruledesigns_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "lib");
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // Step out of the directory before deleting it, or the process would be left with a current
    // directory that no longer exists.
    std::filesystem::current_path(keep_);
    std::filesystem::remove_all(dir_);
    CmdTest::TearDown();
  }
  std::string lib(const char* name) const { return (dir_ / "lib" / name).string(); }
  // The lengths of the line items of a list, in order.
  static std::vector<float> lengths(const zitem* list) {
    // Items of other types are skipped and a null list gives an empty vector, so the size checked
    // by the tests counts lines only.
    std::vector<float> out;
    for (const zitem* i = list; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE) out.push_back(asline(i)->geom.length);
    return out;
  }
  std::filesystem::path keep_, dir_;
};

TEST_F(RuleDesigns, MissingOrDamagedFilesOpenNothing) {
  zruledesign design;
  EXPECT_EQ(openruledesign("NOSUCH.QRD", &design), 0);
  EXPECT_TRUE(msgis("UFANEX"));
  EXPECT_EQ(design.side, nullptr);
  clearmsg();
  EXPECT_EQ(openruledesign("", &design), 0);
  EXPECT_TRUE(msgis("UIFMIS"));
  clearmsg();
  // Bytes that are no design, and a design cut short.
  writeruledesign(lib("WHOLE.QRD"), {"FROM 0,0 TO L,0"});
  // Read back as raw bytes so that the file can be cut at an exact size.
  std::ifstream in(lib("WHOLE.QRD"), std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With more than 64 bytes here, the half written to CUT.QRD still has at least 32, so that case
  // is a truncated file and not an empty one.
  ASSERT_GT(whole.size(), 64u);
  // The stream is a temporary that closes at the end of the statement, so the bytes are on file
  // before openruledesign reads them.
  std::ofstream(lib("JUNK.QRD"), std::ios::binary) << "not a design at all, just some text\n";
  std::ofstream(lib("CUT.QRD"), std::ios::binary) << whole.substr(0, whole.size() / 2);
  for (const char* name : {"JUNK.QRD", "CUT.QRD"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(openruledesign(lib(name).c_str(), &design), 0);
    // A file that exists but cannot be read as a design gives a different message from the missing
    // file above.
    EXPECT_TRUE(msgis("UFAREA"));
    EXPECT_EQ(design.side, nullptr);
    EXPECT_EQ(getcurdoc(), &doc_);
    EXPECT_EQ(getcurview(), &view_);
    clearmsg();
    // After a failed open the same struct can still be passed to build and close, and then be used
    // for the next name.
    EXPECT_EQ(buildruledesign(&design, 10.0f), nullptr);
    closeruledesign(&design);
  }
  // Evaluating a design that is not open returns 0 without raising a message.
  EXPECT_EQ(evalruledesign(&doc_, &view_, &design, nullptr), 0);
  EXPECT_TRUE(msgok());
}

// A length reaches the design as "L" over its unit scale, and every build
// replays the log again.
TEST_F(RuleDesigns, BuiltForALength) {
  writeruledesign(lib("METRIC.QRD"), {"FROM 0,0 TO L,0", "FROM L,0 TO L,2"});
  writeruledesign(lib("INCH.QRD"), {"FROM 0,0 TO L,0", "FROM L,0 TO L,2"}, {}, false);
  for (const char* name : {"METRIC.QRD", "INCH.QRD"}) {
    SCOPED_TRACE(name);
    zruledesign design;
    ASSERT_EQ(openruledesign(lib(name).c_str(), &design), 1);
    EXPECT_EQ(getcurdoc(), &doc_);
    // The lengths go down and then up, so a value left over from the previous build would show.
    // For the inch design 50.8 becomes L = 50.8 / 25.4 = 2, and the line comes back as 50.8.
    for (const float length : {50.8f, 25.4f, 127.0f}) {
      zitem* built = buildruledesign(&design, length);
      const std::vector<float> l = lengths(built);
      // Exactly two lines each time: a replay that added to the earlier result would give four on
      // the second pass.
      ASSERT_EQ(l.size(), 2u) << length;
      EXPECT_NEAR(l[0], length, 1e-3f);
      // The fixed height of 2 is in design units, so it comes back as 2 from the metric file and
      // as 50.8 from the inch file.
      EXPECT_NEAR(l[1], name[0] == 'I' ? 2 * 25.4f : 2.0f, 1e-3f);
      // The caller owns the built list and deletes it.
      idelitemlist_impl(&built);
      EXPECT_TRUE(msgok());
      EXPECT_EQ(getcurdoc(), &doc_);
      EXPECT_EQ(getcurview(), &view_);
    }
    EXPECT_EQ(buildruledesign(&design, -1.0f), nullptr) << "no negative lengths";
    closeruledesign(&design);
    EXPECT_EQ(design.side, nullptr);
    EXPECT_EQ(getcurdoc(), &doc_);
    EXPECT_EQ(getcurview(), &view_);
  }
}

// A bare name is found in the plain-file folders of the search path.
TEST_F(RuleDesigns, FoundOnTheSearchPath) {
  writeruledesign(lib("PROFILE.QRD"), {"FROM 0,0 TO L,0"});
  zruledesign design;
  // The file is in lib, which is neither the current directory nor on the search path yet.
  EXPECT_EQ(openruledesign("PROFILE.QRD", &design), 0);
  clearmsg();
  const std::string folder = (dir_ / "lib").string() + "/";
  ASSERT_EQ(iaddsearch_impl(folder.c_str(), "", kSearchText, true), 1);
  clearmsg();
  ASSERT_EQ(openruledesign("PROFILE.QRD", &design), 1);
  zitem* built = buildruledesign(&design, 12.0f);
  EXPECT_EQ(lengths(built), std::vector<float>{12.0f});
  idelitemlist_impl(&built);
  closeruledesign(&design);
  // Removed with the same string it was added with, so the entry does not outlast the test.
  iremovesearch_impl(folder.c_str(), kSearchText);
  clearmsg();
}

// Evaluated in a document, the design's prompted formulas see the
// document's variables; with length 0 the design keeps its own values.
TEST_F(RuleDesigns, ParametersEvaluatedInTheDocument) {
  zruledesignvars vars;
  vars.records = {"STDV.", "STDV.M1.", "STDV.M1.V1."};
  vars.reals = {{"STDV.NMEN", 1}, {"STDV.M1.NVAR", 1}, {"STDV.M1.GTPRM", 1}, {"STDV.M1.V1.TYPE", 0}, {"H", 3}};
  // The prompted variable is H, and its formula DH*2 uses a name the design itself does not
  // define.
  vars.texts = {{"STDV.M1.EXE$", "NAMEMENU"}, {"STDV.M1.V1.VAR$", "H"}, {"STDV.M1.V1.FORM$", "DH*2"}};
  writeruledesign(lib("NAME.QRD"), {"FROM 0,0 TO H,0"}, vars);
  // DH is set in the document only, so the result 7 * 2 = 14 below can come only from evaluating
  // there.
  setrealvarbyname(&doc_, "DH", 7.0f);
  clearmsg();
  zruledesign design;
  ASSERT_EQ(openruledesign(lib("NAME.QRD").c_str(), &design), 1);
  zitem* own = buildruledesign(&design, 0);
  EXPECT_EQ(lengths(own), std::vector<float>{3.0f}) << "its own value before it is evaluated";
  idelitemlist_impl(&own);
  // A second view on the same document, different from the current one, so the checks after the
  // evaluation show that view_ is current again.
  zview_tag view{};
  iinitview_impl(&view);
  bindviewtodoc(&doc_, &view);
  ztoolparams params;
  EXPECT_EQ(evalruledesign(&doc_, &view, &design, &params), 1);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(getcurdoc(), &doc_);
  EXPECT_EQ(getcurview(), &view_);
  // H was 3 in the file and is now 14, and length 0 leaves it alone.
  zitem* built = buildruledesign(&design, 0);
  EXPECT_EQ(lengths(built), std::vector<float>{14.0f});
  idelitemlist_impl(&built);
  EXPECT_NE(ruledesigndoc(&design), nullptr);
  closeruledesign(&design);
  EXPECT_EQ(ruledesigndoc(&design), nullptr);
  freeview(&view);
  setcurdoc(&doc_);
  setcurview(&view_);
}

// A design without a log is the geometry it holds, whatever the length;
// with length 0 its texts come along too.
TEST_F(RuleDesigns, PlainDesignsGiveWhatTheyHold) {
  // The lines run from (0,0) to (8,0) and from (8,0) to (8,1), hence the lengths 8 and 1.
  writeplaindesign(lib("PLAIN.QRD"), {{0, 0, 8, 0, 110}, {8, 0, 8, 1, 0}});
  zruledesign design;
  ASSERT_EQ(openruledesign(lib("PLAIN.QRD").c_str(), &design), 1);
  for (const float length : {0.0f, 30.0f}) {
    zitem* built = buildruledesign(&design, length);
    EXPECT_EQ(lengths(built), (std::vector<float>{8.0f, 1.0f})) << length;
    idelitemlist_impl(&built);
  }
  closeruledesign(&design);
  // Closing a design a second time is allowed and raises no message.
  closeruledesign(&design);
  EXPECT_TRUE(msgok());
}

}  // namespace
