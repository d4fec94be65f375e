// The output tree in its section-mirroring modes: group classes, the
// guillotine choice and empty sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mfg/outputrecords.h"
#include "core/mfg/tempoutput.h"
#include "tests/core/model/designfixture.h"

namespace {

class OutputTree : public DesignTest {
 protected:
  zitemtree* build(int mode, int guillotine) {
    zoutputsettings settings{};
    settings.pathmode = 3;
    settings.guillotine = guillotine;
    zoutputtreerequest req;
    req.mode = mode;
    req.settings = &settings;
    req.kind = 3;
    return makeoutputtree(req, nullptr, nullptr);
  }
  static std::vector<std::string> children(zitemtree* n) {
    std::vector<std::string> out;
    foreachsectionentry(n, [&](zitemtree* c) {
      if (c->header != nullptr) out.push_back(name(c));
    });
    return out;
  }
};

TEST_F(OutputTree, GroupsNeedAStrokeInClassThousand) {
  zitemtree* layer = addsection(doc.rootsection, "ART", 100);
  addline(addsection(layer, "PLAIN", 100, 1000, 0), 100, 0, 0, 10, 0);
  addline(addsection(layer, "STROKED", 200, 1000, 1), 100, 0, 0, 10, 0);
  zitemtree* root = build(3, 0);
  ASSERT_NE(root, nullptr);
  zitemtree* art = findsubsection(root, "ART");
  ASSERT_NE(art, nullptr);
  EXPECT_EQ(children(art), std::vector<std::string>{"STROKED"});
  zitemtree* stroked = findsubsection(art, "STROKED");
  EXPECT_EQ(stroked->header->classcode, 1000);
  EXPECT_EQ(stroked->header->stroke, 1);
  EXPECT_EQ(numbers(stroked), std::vector<int>{1});
  ideletetree_impl(&root);
}

TEST_F(OutputTree, GuillotineChoiceKeepsOneSide) {
  zitemtree* guill = addsection(doc.rootsection, "GUILL", 100);
  addline(addsection(guill, "UPPER", 100), 100, 0, 0, 10, 0);
  addline(addsection(guill, "LOWER", 200), 100, 0, 5, 10, 5);
  const std::vector<std::vector<std::string>> expect{{"UPPER", "LOWER"}, {"UPPER"}, {"LOWER"}};
  for (int choice : {0, 1, 2}) {
    zitemtree* root = build(0, choice);
    ASSERT_NE(root, nullptr);
    zitemtree* g = findsubsection(root, "GUILL");
    ASSERT_NE(g, nullptr) << choice;
    EXPECT_EQ(children(g), expect[choice]) << choice;
    ideletetree_impl(&root);
  }
}

TEST_F(OutputTree, EmptySectionsDisappear) {
  zitemtree* layer = addsection(doc.rootsection, "DIE", 100);
  addsection(layer, "EMPTY", 100);
  addline(addsection(layer, "FULL", 200), 100, 0, 0, 10, 0);
  addsection(doc.rootsection, "NOTHING", 200);
  zitemtree* root = build(0, 0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(children(root), std::vector<std::string>{"DIE"});
  EXPECT_EQ(children(findsubsection(root, "DIE")), std::vector<std::string>{"FULL"});
  ideletetree_impl(&root);
}

}  // namespace
