// Rule path questions and bridge edits of the front end over a design with
// a rule path layer of two paths of one shape and a third of another.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/geom/transform.h"
#include "core/model/itemlist.h"
#include "core/model/selitems.h"
#include "core/model/undoexec.h"
#include "iface/rulepaths.h"
#include "tests/core/model/designfixture.h"

namespace {

class IfaceRulePaths : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    addsection(doc.rootsection, "RULEPATH", 100);
    addsection(sec(":RULEPATH"), "RULE", 100);
    addsection(sec(":RULEPATH:RULE"), "PATH1", 100);
    addsection(sec(":RULEPATH:RULE"), "PATH2", 200);
    addsection(sec(":RULEPATH:RULE"), "PATH3", 300);
    // PATH2 is PATH1 moved up by 20 (within the shape tolerance); PATH3 is
    // longer.
    addrule(":RULEPATH:RULE:PATH1", 100, 0, 0, 10, 0, 5);
    addrule(":RULEPATH:RULE:PATH1", 200, 10, 0, 10, 4, 5);
    addrule(":RULEPATH:RULE:PATH2", 100, 0.01f, 20, 10.01f, 20, 5);
    addrule(":RULEPATH:RULE:PATH2", 200, 10.01f, 20, 10.01f, 24.02f, 5);
    addrule(":RULEPATH:RULE:PATH3", 100, 0, 40, 12, 40, 7);
    clearmsg();
  }
  void addrule(const char* path, int number, float x0, float y0, float x1, float y1, int16_t rule) {
    additemnode(&doc, line(number, x0, y0, x1, y1, rule), sec(path), nullptr);
  }
  zitem* item(const char* path, int number) {
    zitem* found = nullptr;
    foreachsectionentry(sec(path), [&](zitemtree* n) {
      if (n->kind == TREE_LEAF && n->firstnum == number) found = n->item;
    });
    return found;
  }
  void setbridges(const char* path, int number, std::vector<float> centres, float width) {
    auto rec = std::make_unique<zbridgedata>();
    std::memset(rec.get(), 0, sizeof(zbridgedata));
    rec->kind = 3;
    rec->count = static_cast<int16_t>(centres.size());
    rec->width = width;
    for (size_t i = 0; i < centres.size(); ++i) {
      rec->centres[i] = centres[i];
      rec->widths[i] = width;
    }
    setitembridges(rec.get(), item(path, number));
  }
  std::vector<float> bridges(int path) {
    float at[16] = {};
    const int n = igetrulepathbridges(&doc, path, 16, at);
    return std::vector<float>(at, at + n);
  }
};

TEST_F(IfaceRulePaths, PathsTheirNamesTypesAndAttributes) {
  int16_t numbers[8] = {};
  ASSERT_EQ(igetrulepathitemnums(&doc, numbers), 3);
  EXPECT_EQ(numbers[0], 100);
  EXPECT_EQ(numbers[2], 300);
  int16_t types[8] = {};
  ASSERT_EQ(igetrulepathtypes(&doc, types), 3);
  EXPECT_EQ(types[0], 5);
  EXPECT_EQ(types[2], 7);
  char name[16] = "x";
  EXPECT_EQ(igetrulepathsecname(&doc, 200, name), 1);
  EXPECT_STREQ(name, "PATH2");
  EXPECT_EQ(igetrulepathsecname(&doc, 250, name), 0);
  EXPECT_STREQ(name, "");

  setbridges(":RULEPATH:RULE:PATH1", 200, {2.0f}, 0.5f);
  int16_t rule = 0, code2 = 9, width = 0;
  int varying = 7;
  EXPECT_EQ(igetrulepathattrs(&doc, 100, &rule, &code2, &width, &varying), 1);
  EXPECT_EQ(rule, 5);
  EXPECT_EQ(width, 50) << "the width of the first bridged item, in hundredths";
  EXPECT_EQ(varying, 0);
  EXPECT_EQ(igetrulepathattrs(&doc, 400, &rule, &code2, &width, &varying), 0);
  EXPECT_EQ(rule, -1);
  EXPECT_EQ(igetrulepathbriwidth(&doc, 300, &varying), 0) << "a path without bridges";
  EXPECT_EQ(igetrulepathbriwidth(&doc, 400, &varying), -1);
  EXPECT_TRUE(msgok());

  // A rule picked inside PATH2 and the whole PATH3 picked in the rule
  // section (listed first) give their paths, ascending.
  zitemrangenode inpath{100, 100, nullptr};
  zitemrangenode whole{250, 300, nullptr};
  zselitemref second{};
  second.env = env(":RULEPATH:RULE:PATH2");
  second.ranges = &inpath;
  zselitemref first{};
  first.env = env(":RULEPATH:RULE");
  first.ranges = &whole;
  first.next = &second;
  int16_t paths[4] = {};
  int count = 0;
  igetrulepathlist(&doc, &view, &first, paths, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(paths[0], 200);
  EXPECT_EQ(paths[1], 300);
}

TEST_F(IfaceRulePaths, BridgePositionsRunAlongThePath) {
  // The second centre lies within 0.005 of the first and is not kept.
  setbridges(":RULEPATH:RULE:PATH1", 100, {2.0f, 2.003f, 8.0f}, 0.5f);
  setbridges(":RULEPATH:RULE:PATH1", 200, {1.0f}, 0.3f);
  const std::vector<float> at = bridges(100);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_NEAR(at[0], 2.0f, 1e-5);
  EXPECT_NEAR(at[1], 8.0f, 1e-5);
  EXPECT_NEAR(at[2], 11.0f, 1e-5) << "measured from the path's start";
  float two[2] = {};
  EXPECT_EQ(igetrulepathbridges(&doc, 100, 2, two), 2);
  int varying = 0;
  EXPECT_EQ(igetrulepathbriwidth(&doc, 100, &varying), 50);
  EXPECT_EQ(varying, 1);
  EXPECT_EQ(bridges(999).size(), 0u);
}

TEST_F(IfaceRulePaths, CongruentPathsAreFoundAndCopied) {
  int16_t others[4] = {};
  zitem* list = nullptr;
  EXPECT_EQ(irulepathcongruence(&doc, 100, others, &list), 1);
  EXPECT_EQ(others[0], 200);
  EXPECT_EQ(countlist(list), 2);
  EXPECT_EQ(irulepathcongruence1(&doc, 200, 1, &list), 2);
  EXPECT_EQ(countlist(list), 6) << "appended to what the list held";
  EXPECT_EQ(irulepathcongruence1(&doc, 200, 0, &list), 1);
  EXPECT_EQ(countlist(list), 8);
  idelitemlist_impl(&list);
  EXPECT_EQ(irulepathcongruence(&doc, 300, others, nullptr), 0);
  EXPECT_EQ(irulepathcongruence1(&doc, 999, 1, nullptr), 0);
}

TEST_F(IfaceRulePaths, WidthAndCountReachTheCongruentPaths) {
  setbridges(":RULEPATH:RULE:PATH1", 100, {5.0f}, 0.5f);
  setbridges(":RULEPATH:RULE:PATH2", 100, {5.0f}, 0.5f);
  setbridges(":RULEPATH:RULE:PATH3", 100, {5.0f}, 0.5f);
  EXPECT_EQ(isetrulepathbriwidth(&doc, 100, 0.25f, 0, 1), 0);
  EXPECT_EQ(igetrulepathbriwidth(&doc, 200, nullptr), 25);
  EXPECT_EQ(igetrulepathbriwidth(&doc, 300, nullptr), 50) << "another shape keeps its width";
  undosteps(&doc, false);
  EXPECT_EQ(igetrulepathbriwidth(&doc, 100, nullptr), 50) << "the change is undone";
  EXPECT_EQ(igetrulepathbriwidth(&doc, 200, nullptr), 50);
  EXPECT_EQ(isetrulepathbriwidth(&doc, 100, 0.25f, 0, 1), 0);
  EXPECT_EQ(isetrulepathbriwidth(&doc, 123, 0.25f, 0, 1), 1) << "no path matched";

  // Three bridges over the 14 units of the path: at 7/3, 7 and 35/3 (the
  // copy is 0.02 longer and spreads them over its own length).
  EXPECT_EQ(isetrulepathbrinumber(&doc, 100, 3, 0.4f, 0, 1), 0);
  for (int path : {100, 200}) {
    const std::vector<float> at = bridges(path);
    ASSERT_EQ(at.size(), 3u) << path;
    EXPECT_NEAR(at[0], 14.0f / 6, 0.02);
    EXPECT_NEAR(at[1], 7.0f, 0.02);
    EXPECT_NEAR(at[2], 70.0f / 6, 0.02);
    EXPECT_EQ(igetrulepathbriwidth(&doc, path, nullptr), 40);
  }
  // A negative width keeps the current one; 0 bridges clears them.
  EXPECT_EQ(isetrulepathbrinumber(&doc, 100, 1, -1.0f, 0, 0), 0);
  EXPECT_EQ(bridges(100).size(), 1u);
  EXPECT_EQ(igetrulepathbriwidth(&doc, 100, nullptr), 40);
  EXPECT_EQ(isetrulepathbrinumber(&doc, 100, 0, -1.0f, 0, 0), 0);
  EXPECT_EQ(bridges(100).size(), 0u);
  EXPECT_EQ(bridges(200).size(), 3u);
}

TEST_F(IfaceRulePaths, OneBridgeOnTheLongestItem) {
  zonebridgesettings s{};
  s.widths[0] = 0.25f;
  s.widths[1] = 0.5f;
  s.widths[2] = 1.0f;
  s.lengths[1] = 5.0f;   // the longest item (10) reaches it
  s.lengths[2] = 20.0f;  // but not this one
  s.skip = 1;
  EXPECT_EQ(iaddonebridgerulepath(&doc, 100, &s, 0, 0, 1), 2) << "paths found, nothing placed";
  EXPECT_EQ(bridges(100).size(), 0u);
  s.skip = 0;
  EXPECT_EQ(iaddonebridgerulepath(&doc, 100, &s, 0, 0, 1), 2);
  for (int path : {100, 200}) {
    const std::vector<float> at = bridges(path);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_NEAR(at[0], 5.0f, 1e-4) << "the middle of the longest item";
    EXPECT_EQ(igetrulepathbriwidth(&doc, path, nullptr), 50);
  }
  EXPECT_EQ(bridges(300).size(), 0u);
  // A width above 0.8 of the item places nothing.
  EXPECT_EQ(iaddonebridgerulepath(&doc, 300, &s, 10.0f, 0, 0), 1);
  EXPECT_EQ(bridges(300).size(), 0u);
  // A given width replaces the table's.
  EXPECT_EQ(iaddonebridgerulepath(&doc, 300, &s, 2.0f, 0, 0), 1);
  EXPECT_EQ(igetrulepathbriwidth(&doc, 300, nullptr), 200);
}

TEST_F(IfaceRulePaths, ParametersAndPendingBodies) {
  zrulepathparams p{};
  EXPECT_EQ(igetrulepathparams(&doc, &p), 0);
  definevarbyname(&doc, "RLMAP.");
  definevarbyname(&doc, "RLMAP.PARAM.");
  setrealvarbyname(&doc, "RLMAP.PARAM.MXHOR", 3.5f);
  setrealvarbyname(&doc, "RLMAP.PARAM.MKLEN", 0.75f);
  EXPECT_EQ(igetrulepathparams(&doc, &p), 1);
  EXPECT_FLOAT_EQ(p.values[7], 3.5f);
  EXPECT_FLOAT_EQ(p.values[11], 0.75f);
  EXPECT_FLOAT_EQ(p.values[0], 0.0f) << "a missing member reads 0";
  p.values[6] = 1.25f;
  EXPECT_EQ(isetrulepathparams(&doc, &p), 1);
  float v = 0;
  EXPECT_EQ(getrealvarbyname(&doc, "RAM.CIRDIA", &v), 1);
  EXPECT_FLOAT_EQ(v, 1.25f);
  EXPECT_TRUE(msgok());

  // Bodies that route and bridge paths are not built: a design with the
  // layer learns so.
  EXPECT_EQ(ijoinrulepaths(&doc, 100, 200, nullptr, 0, 0), 0);
  EXPECT_EQ(code(), "NOTIMP");
  clearmsg();
}

TEST_F(IfaceRulePaths, DeletingAPathAndItsCopies) {
  EXPECT_EQ(ideleteRulepath(&doc, 300, 0), 1);
  int16_t numbers[4] = {};
  ASSERT_EQ(igetrulepathitemnums(&doc, numbers), 2);
  EXPECT_EQ(numbers[1], 200);
  undosteps(&doc, false);
  EXPECT_EQ(igetrulepathitemnums(&doc, numbers), 3) << "the deletion is undone";
  EXPECT_EQ(ideleteRulepath(&doc, 200, 1), 2) << "the path and its copy";
  EXPECT_EQ(igetrulepathitemnums(&doc, numbers), 1);
  EXPECT_EQ(numbers[0], 300);
  EXPECT_EQ(ideleteRulepath(&doc, 200, 0), 0);
  EXPECT_TRUE(msgok());
}

class IfaceRulePathsMissing : public DesignTest {};

TEST_F(IfaceRulePathsMissing, EmptyAnswersWithoutTheLayer) {
  std::memcpy(gwork->messagecode, "UIVUND", 6);
  int16_t numbers[4] = {7, 7, 7, 7};
  char name[16] = "x";
  float at[4] = {};
  zonebridgesettings s{};
  const struct {
    const char* what;
    int got, want;
  } cases[] = {
      {"item numbers", igetrulepathitemnums(&doc, numbers), 0},
      {"types", igetrulepathtypes(&doc, numbers), 0},
      {"name", igetrulepathsecname(&doc, 100, name), 0},
      {"bridges", igetrulepathbridges(&doc, 100, 4, at), 0},
      {"width", igetrulepathbriwidth(&doc, 100, nullptr), -1},
      {"attributes", igetrulepathattrs(&doc, 100, nullptr, nullptr, nullptr, nullptr), 0},
      {"set width", isetrulepathbriwidth(&doc, 100, 1, 0, 1), 0},
      {"set count", isetrulepathbrinumber(&doc, 100, 2, 1, 0, 1), 0},
      {"one bridge", iaddonebridgerulepath(&doc, 100, &s, 0, 0, 1), 0},
      {"congruence", irulepathcongruence(&doc, 100, numbers, nullptr), 0},
      {"congruence1", irulepathcongruence1(&doc, 100, 1, nullptr), 0},
      {"delete", ideleteRulepath(&doc, 100, 0), 0},
      {"pits", igetrulepathnpits(&doc, 100, nullptr, 0), 0},
      {"null doc", igetrulepathitemnums(nullptr, numbers), 0},
      {"null doc width", igetrulepathbriwidth(nullptr, 100, nullptr), -1},
      {"null doc set", isetrulepathbriwidth(nullptr, 100, 1, 0, 1), 0},
      {"null doc params", igetrulepathparams(nullptr, nullptr), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(numbers[0], 7);
  EXPECT_TRUE(msgok()) << "a design without rule paths is an empty answer";
}

}  // namespace
