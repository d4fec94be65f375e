// Congruent items, classes of congruent sub-sections and congruent editing,
// driven through the verbs where a user would.
#include "core/mfg/congruentsections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/model/itemnumbers.h"
#include "core/lang/varstore.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/selfilter.h"
#include "korvid/refresh.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

// Checks congruence at three levels: the transforms that lay one item on another, the classes that
// CONGSEC writes to variables, and editing between BEGINCONG and ENDCONG, where a change in the
// working section is carried to its congruent copies. The first test calls the geometry functions
// directly and the others run commands on a document, where six blanks are the answer of a command
// that went through. In the editing tests the member transforms are taken once after BEGINCONG,
// and later serve to compare the working section with each copy.
zcongsettings settings(bool rotate, bool mirror, bool plain = false) {
  zcongsettings s{};
  s.rotate = rotate ? 1 : 0;
  s.mirror = mirror ? 1 : 0;
  s.plainmirror = plain ? 1 : 0;
  s.tolerance = 0.0254f;
  return s;
}

// The shift is added after the matrix: with shift (20, 5) and the identity matrix, (10, 0) goes to
// (30, 5).
zcoord_tag apply(const ztransform_tag& t, float x, float y) {
  return {t.tx + t.m11 * x + t.m12 * y, t.ty + t.m21 * x + t.m22 * y};
}

// Both lines are 10 long and level, so the ends can be paired in two ways, each with or without a
// mirror. That makes four candidates, and forbidding rotation or mirroring leaves two.
TEST(CongruentItems, CandidateTransformsOfTwoEqualLines) {
  zlineitem* a = newlinexy(0, 0, 10, 0);
  zlineitem* b = newlinexy(20, 5, 30, 5);
  const struct {
    bool rotate, mirror;
    size_t count;
    int firstend;  // where the first candidate carries a's start: 0 b's start, 1 b's end
    bool secondmirrors;
  } cases[] = {
      {true, true, 4, 0, false},
      {false, true, 2, 0, true},   // T1 and T3
      {true, false, 2, 0, false},  // T1 and T2
  };
  for (const auto& c : cases) {
    zcongsettings s = settings(c.rotate, c.mirror);
    std::vector<ztransform_tag> out;
    itemtransforms(a, &s, b, &out);
    ASSERT_EQ(out.size(), c.count) << c.rotate << c.mirror;
    // The first candidate must carry a's start (0, 0) to b's start (20, 5), whatever is allowed.
    const zcoord_tag p = apply(out[0], 0, 0);
    EXPECT_NEAR(p.x, 20.0f, 1e-4f);
    EXPECT_NEAR(p.y, 5.0f, 1e-4f);
    const ztransform_tag& t = out[1];
    // A negative determinant means the transform mirrors: the identity gives 1, while a flip of y
    // alone gives -1.
    EXPECT_EQ(t.m11 * t.m22 - t.m12 * t.m21 < 0.0f, c.secondmirrors);
    // Every candidate lays a onto b.
    for (const ztransform_tag& t2 : out) {
      // A candidate may lay the line on b in either direction, so the two ends are tested as a
      // pair: start on 20 and end on 30, or the reverse.
      const zcoord_tag s0 = apply(t2, 0, 0), e0 = apply(t2, 10, 0);
      const bool forward = std::fabs(s0.x - 20) < 1e-3f && std::fabs(e0.x - 30) < 1e-3f;
      const bool backward = std::fabs(s0.x - 30) < 1e-3f && std::fabs(e0.x - 20) < 1e-3f;
      EXPECT_TRUE(forward || backward);
      EXPECT_NEAR(s0.y, 5.0f, 1e-4f);
    }
  }
  // Repeats count once; different lengths give nothing.
  std::vector<ztransform_tag> twice{identitytrans, {0.004f, 0, 1, 0, 0, 1}, {1, 0, 1, 0, 0, 1}};
  // The shift of 0.004 counts as the identity and the shift of 1 does not, so two of the three
  // remain.
  uniquetransforms(&twice);
  EXPECT_EQ(twice.size(), 2u);
  zlineitem* longer = newlinexy(0, 0, 11, 0);
  zcongsettings s = settings(true, true);
  std::vector<ztransform_tag> none;
  itemtransforms(a, &s, longer, &none);
  EXPECT_TRUE(none.empty());
  // The loop frees through copies of the pointers, so a, b and longer still hold their old
  // addresses and must not be used after it.
  zitem* items[] = {a, b, longer};
  for (zitem* i : items) ideleteitem_impl(&i);
}

class Congruent : public CmdDocTest {
 protected:
  // The count is taken after the base set-up, so search states already live by then are part of
  // the baseline and only those a test leaves behind show up as a difference.
  void SetUp() override {
    CmdDocTest::SetUp();
    live_ = livesearchstates();
  }
  // The comparison must come before the base tear-down, while the document still stands as the
  // test left it.
  void TearDown() override {
    EXPECT_EQ(livesearchstates(), live_) << "every search state went back to its pool";
    CmdDocTest::TearDown();
  }
  float real(const std::string& name) {
    // The start value is one that no test expects, so a lookup that leaves it untouched fails the
    // comparison instead of passing as 0.
    float v = -99.0f;
    getrealvarbyname(&doc_, name.c_str(), &v);
    return v;
  }
  // Draws a closed polygon in a new sub-section of the working section.
  void polygon(const std::string& name, const std::vector<zcoord_tag>& p) {
    // A failed ASSERT here only leaves polygon, not the test that called it, so the test goes on
    // with an unfinished section.
    ASSERT_EQ(run("SECTION " + name), "      ");
    for (size_t k = 0; k < p.size(); ++k) {
      const zcoord_tag a = p[k], b = p[(k + 1) % p.size()];
      ASSERT_EQ(run("FROM " + std::to_string(a.x) + "," + std::to_string(a.y) + " TO " + std::to_string(b.x) + "," +
                    std::to_string(b.y)),
                "      ");
    }
    // Goes back to the parent section. Without this the next polygon would be nested inside this
    // one instead of standing beside it.
    ASSERT_EQ(run("OLD ^"), "      ");
  }
  static std::vector<zcoord_tag> square(float x, float y, float s = 10) {
    return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
  }
  int count(const char* path) {
    int n = 0;
    // Only leaves are counted, so nested sections do not add to the number of items.
    foreachsectionentry(sec(path), [&](zitemtree* node) { n += node->kind == TREE_LEAF ? 1 : 0; });
    return n;
  }
  // Every item of the working member, carried by t, has its twin in the
  // member, and both hold as many items.
  void expectsame(const char* working, const char* member, const ztransform_tag& t) {
    // The counts are needed as well as the search below: that one finds no extra items in the
    // member, and two equal working items could both match the same twin.
    EXPECT_EQ(count(working), count(member)) << member;
    zenviron env;
    initenviron(&doc_, sec(member), &env);
    foreachsectionentry(sec(working), [&](zitemtree* node) {
      if (node->kind != TREE_LEAF) return;
      // The transform changes the item in place, so it is applied to a copy and the working
      // section stays as it was. The copy's link is cleared so that it stands alone.
      zitem* c = icopyitem_impl(node->item);
      c->next = nullptr;
      itranspitem_impl(&t, c);
      zitem* twin = nullptr;
      EXPECT_TRUE(findsameitem(c, &env, 0, 0.01f, &twin, nullptr)) << member << " item " << node->firstnum;
      // The twin handed back is deleted here, apart from the copy c, so both have to be released
      // for each item.
      if (twin != nullptr) ideleteitem_impl(&twin);
      ideleteitem_impl(&c);
    });
  }
  int live_ = 0;
};

TEST_F(Congruent, ClassesOfSubSections) {
  ASSERT_EQ(run("NEW W"), "      ");
  polygon("A", square(0, 0));
  polygon("B", square(50, 0));
  polygon("C", {{0, 30}, {20, 30}, {20, 40}, {0, 40}});
  EXPECT_EQ(run("CONGSEC SECTION :W VARIABLE R."), "      ");
  EXPECT_EQ(real("R.N"), 2.0f);
  // A and B form the first class of two, 50 apart, and the 20 by 10 rectangle C is alone in the
  // second.
  EXPECT_EQ(real("R.C1.N"), 2.0f);
  EXPECT_FLOAT_EQ(real("R.C1.I2.BYX"), 50.0f);
  EXPECT_FLOAT_EQ(real("R.C1.I2.BYY"), 0.0f);
  EXPECT_FLOAT_EQ(real("R.C1.I2.ROTATE"), 0.0f);
  EXPECT_EQ(real("R.C2.N"), 1.0f);
  // A triangle and the same one turned by 90 degrees.
  ASSERT_EQ(run("NEW T"), "      ");
  polygon("P", {{0, 0}, {10, 0}, {0, 5}});
  // Turning P by 90 degrees takes (x, y) to (-y, x), so (10, 0) becomes (0, 10) and (0, 5) becomes
  // (-5, 0). A shift of 100 in x then gives these points.
  polygon("Q", {{100, 0}, {100, 10}, {95, 0}});
  EXPECT_EQ(run("CONGSEC SECTION :T VARIABLE S."), "      ");
  EXPECT_EQ(real("S.N"), 2.0f);
  EXPECT_EQ(run("CONGSEC SECTION :T ROTATE VARIABLE S."), "      ");
  // The same variable prefix is used again, so S.N must have gone from 2 to 1.
  EXPECT_EQ(real("S.N"), 1.0f);
  EXPECT_EQ(real("S.C1.N"), 2.0f);
  EXPECT_NEAR(real("S.C1.I2.ROTATE"), 90.0f, 1e-3f);
  // Sections without lines group by their other items under the identity.
  ASSERT_EQ(run("NEW E"), "      ");
  for (const char* name : {"X", "Y"}) {
    ASSERT_EQ(run(std::string("SECTION ") + name), "      ");
    ASSERT_EQ(run("OLD ^"), "      ");
  }
  EXPECT_EQ(run("CONGSEC SECTION :E VARIABLE U."), "      ");
  // X and Y hold no items at all, and two empty sections fall into one class.
  EXPECT_EQ(real("U.N"), 1.0f);
  EXPECT_EQ(real("U.C1.N"), 2.0f);
}

TEST_F(Congruent, EditingOneMemberChangesTheOther) {
  ASSERT_EQ(run("NEW W"), "      ");
  polygon("A", square(0, 0));
  polygon("B", square(50, 0));
  ASSERT_EQ(run("BEGINCONG (:W:A,1) (:W:A,2) (:W:A,3) (:W:A,4) SECTION :W"), "      ");
  ASSERT_EQ(doc_.congruencecount, 2);
  EXPECT_EQ(countrefreshitems(), 8) << "the sides of both copies highlighted";
  const std::vector<ztransform_tag> members = congmembertransforms(&doc_);
  ASSERT_EQ(members.size(), 2u);
  // The working member comes first, with no shift of its own, so index 1 is the copy B.
  EXPECT_FLOAT_EQ(members[0].tx, 0.0f);
  EXPECT_FLOAT_EQ(members[1].tx, 50.0f);
  // Deleting a side deletes its twin.
  ASSERT_EQ(run("OLD :W:A"), "      ");
  EXPECT_EQ(run("DELETE (:W:A,2)"), "      ");
  EXPECT_EQ(count(":W:A"), 3);
  EXPECT_EQ(count(":W:B"), 3);
  expectsame(":W:A", ":W:B", members[1]);
  // A new item lands in the other member at its last number + 10.
  const int last = lastitemnum(sec(":W:B"));
  ASSERT_EQ(run("FROM 2,2 TO 8,8"), "      ");
  EXPECT_EQ(count(":W:B"), 4);
  // Stored numbers are a hundred times those in a reference: side 4 is 400, so the new line in B
  // gets 410, which a command would call 4.1.
  EXPECT_EQ(lastitemnum(sec(":W:B")), last + 10);
  expectsame(":W:A", ":W:B", members[1]);
  EXPECT_EQ(run("ENDCONG"), "      ");
  EXPECT_EQ(doc_.congruencecount, 0);
  EXPECT_EQ(countrefreshitems(), 0);
  ASSERT_EQ(run("FROM 1,1 TO 3,1"), "      ");
  // With editing ended, the new line goes into A alone and B keeps its four items.
  EXPECT_EQ(count(":W:B"), 4);
}

TEST_F(Congruent, ThePatternIsWhatTheFilterLetsThrough) {
  ASSERT_EQ(run("NEW W"), "      ");
  polygon("A", square(0, 0));
  polygon("B", square(50, 0));
  // A crease inside A that B does not have: in the pattern no copy of A
  // matches, so A stands alone.
  ASSERT_EQ(run("OLD :W:A"), "      ");
  ASSERT_EQ(run("FROM 2,5 TO 8,5 TYPE 2"), "      ");
  ASSERT_EQ(run("OLD ^"), "      ");
  const std::string refs = "BEGINCONG (:W:A,1) (:W:A,2) (:W:A,3) (:W:A,4) (:W:A,5) SECTION :W";
  ASSERT_EQ(run(refs), "      ");
  // The one member is A itself, since a count of 0 would mean that no editing had started.
  EXPECT_EQ(doc_.congruencecount, 1);
  EXPECT_EQ(run("ENDCONG"), "      ");
  // The cuts alone are the pattern: B follows it.
  ASSERT_EQ(run(refs + " LINTYPE 1"), "      ");
  EXPECT_EQ(doc_.congruencecount, 2);
  // Four sides in each of the two members are highlighted. The crease was filtered out and adds
  // nothing.
  EXPECT_EQ(countrefreshitems(), 8);
  EXPECT_EQ(run("ENDCONG"), "      ");
  // The filter is the command's alone: a later search sees every kind.
  EXPECT_EQ(commandfilter.blocks, nullptr);
  // Nothing of the references passes: no editing starts.
  ASSERT_EQ(run(refs + " LINTYPE 7"), "      ");
  // The command still answers with blanks, so the count is the only sign that nothing was started,
  // and no ENDCONG follows.
  EXPECT_EQ(doc_.congruencecount, 0);
}

TEST_F(Congruent, AnItemWithoutTwinChangesOnlyInTheWorkingMember) {
  ASSERT_EQ(run("NEW W"), "      ");
  polygon("A", square(0, 0));
  polygon("B", square(50, 0));
  // An extra line in A that B does not have.
  ASSERT_EQ(run("OLD :W:A"), "      ");
  ASSERT_EQ(run("FROM 1,1 TO 4,1"), "      ");
  // The extra line is item 5 and is left out of the references, so the four sides alone decide
  // that B is congruent.
  ASSERT_EQ(run("BEGINCONG (:W:A,1) (:W:A,2) (:W:A,3) (:W:A,4) SECTION :W"), "      ");
  ASSERT_EQ(doc_.congruencecount, 2);
  EXPECT_EQ(run("DELETE (:W:A,5)"), "      ");
  EXPECT_EQ(count(":W:A"), 4);
  EXPECT_EQ(count(":W:B"), 4);
  // A missing twin is not an error: the deletion goes through in A, and B keeps its four sides.
  EXPECT_FALSE(congfailed(&doc_));
  EXPECT_EQ(run("ENDCONG"), "      ");
}

TEST_F(Congruent, RandomEditsKeepEveryMemberEqual) {
  ASSERT_EQ(run("NEW W"), "      ");
  polygon("A", square(0, 0, 20));
  polygon("B", square(100, 0, 20));
  polygon("C", square(0, 100, 20));
  ASSERT_EQ(run("BEGINCONG (:W:A,1) (:W:A,2) (:W:A,3) (:W:A,4) SECTION :W"), "      ");
  const std::vector<ztransform_tag> members = congmembertransforms(&doc_);
  ASSERT_EQ(members.size(), 3u);
  ASSERT_EQ(run("OLD :W:A"), "      ");
  // The fixed seed makes each run repeat the same edits, so a step number in a failure message can
  // be reproduced.
  std::mt19937 random(104);
  for (int step = 0; step < 25; ++step) {
    std::vector<int> numbers;
    // The numbers are gathered anew at each step because earlier edits add and remove items. The
    // last test for an empty list also keeps the remainder below from dividing by zero.
    foreachsectionentry(sec(":W:A"), [&](zitemtree* n) { numbers.push_back(n->firstnum); });
    if (!numbers.empty() && random() % 3 == 0) {
      const int n = numbers[random() % numbers.size()];
      // A reference takes the stored number divided by 100, so 410 is written as 4.1. Whole-number
      // division would turn it into 4 and hit another item.
      ASSERT_EQ(run("DELETE (:W:A," + std::to_string(n / 100.0) + ")"), "      ") << step;
    } else {
      // Starts lie from 1 to 18 and lengths from 1 to 5, so a line may reach x 23, past the side
      // at 20. Edits need not stay inside the square.
      const float x = static_cast<float>(random() % 18 + 1), y = static_cast<float>(random() % 18 + 1);
      const float l = static_cast<float>(random() % 5 + 1);
      ASSERT_EQ(run("FROM " + std::to_string(x) + "," + std::to_string(y) + " TO " + std::to_string(x + l) + "," +
                    std::to_string(y)),
                "      ")
          << step;
    }
    // Comparing after each step, not only at the end, shows the first edit that lets a copy drift
    // from A.
    expectsame(":W:A", ":W:B", members[1]);
    expectsame(":W:A", ":W:C", members[2]);
  }
  EXPECT_FALSE(congfailed(&doc_));
  EXPECT_EQ(run("ENDCONG"), "      ");
}

}  // namespace
