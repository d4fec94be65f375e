// Rubber pieces numbered into elements of identical shape: turns and mirrors,
// extents, numbers running on across types, group letters, stale names.
#include "core/mfg/rubbersections.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"

namespace {

using pts = std::vector<std::pair<float, float>>;

class RubberSections : public DesignTest {
 protected:
  static zitemtree* section(const char* name, int number, zitemtree* parent) {
    return addsection(parent, name, number);
  }
  // A closed outline of rule type 220 as the piece of that name and number.
  zitemtree* piece(zitemtree* type, const char* name, int number, const pts& p, float dx = 0, float dy = 0) {
    zitemtree* s = section(name, number, type);
    for (size_t k = 0; k < p.size(); ++k) {
      const auto& a = p[k];
      const auto& b = p[(k + 1) % p.size()];
      additemnode(&doc, line(100 * static_cast<int>(k + 1), a.first + dx, a.second + dy, b.first + dx, b.second + dy, 220),
                  s, nullptr);
    }
    return s;
  }
  static pts transformed(const pts& p, float sx, float sy) {
    pts out;
    for (const auto& q : p) out.emplace_back(q.first * sx, q.second * sy);
    return out;
  }
  // The piece of that number, looked up afresh: joining siblings may move
  // the nodes of a section's tree.
  static zitemtree* at(zitemtree* section, int number) {
    zitemtree* found = nullptr;
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->header != nullptr && n->firstnum == number) found = n;
    });
    return found;
  }
  static pts box(float w, float h) { return {{0, 0}, {w, 0}, {w, h}, {0, h}}; }
  static std::string name(const zitemtree* n) {
    std::string s(n->header->name, 10);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  int elements() {
    int count = -1;
    zRubberElmt* r = igetRubberElmts_impl(&doc, &count);
    if (r != nullptr) records.assign(r, r + count);
    else records.clear();
    freerubberelmts(&r);
    return count;
  }
  void setvar(const char* n, float v) {
    definevarbyname(&doc, "RUBT.");
    definevarbyname(&doc, "RUBT.R1.");
    ASSERT_NE(definevarbyname(&doc, n), 0) << n;
    ASSERT_EQ(setrealvarbyname(&doc, n, v), 1) << n;
  }

  // An L whose mirror image is no turn of it.
  const pts ell{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};
  std::vector<zRubberElmt> records;
};

TEST_F(RubberSections, MirrorsJoinOnlyWhenTheTypeMayTurnOver) {
  struct tcase {
    float sx, sy, revbl;
    int want;
  };
  const tcase cases[] = {{-1, 1, 0, 2}, {-1, 1, 1, 1}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
  for (const tcase& c : cases) {
    TearDown();
    SetUp();
    zitemtree* rt = section("RT1", 100, section("RUBBER", 100, doc.rootsection));
    setvar("RUBT.R1.REVBL", c.revbl);
    zitemtree* a = piece(rt, "R1", 10, ell);
    zitemtree* b = piece(rt, "R2", 20, transformed(ell, c.sx, c.sy), 50, 50);
    EXPECT_EQ(elements(), c.want) << c.sx << " " << c.sy << " " << c.revbl;
    // Of two elements of one size the earlier is taken as the smaller.
    EXPECT_EQ(name(a), c.want == 1 ? "R1N1" : "R1N2");
    EXPECT_EQ(name(b), "R2N1");
    if (c.want == 1) {
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].count, 2);
      EXPECT_EQ(records[0].elmt, a);
    }
  }
}

TEST_F(RubberSections, ExtentsDifferingByTheToleranceNeverJoin) {
  zitemtree* rt = section("RT1", 100, section("RUBBER", 100, doc.rootsection));
  setvar("RUBT.R1.REVBL", 1);
  piece(rt, "R1", 10, box(10, 5));
  piece(rt, "R2", 20, box(10.02f, 5), 0, 20);
  piece(rt, "R3", 30, box(10, 5), 0, 40);
  EXPECT_EQ(elements(), 2);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].count + records[1].count, 3);
}

TEST_F(RubberSections, NumbersRunOnAcrossTypesLargestFirstAndKeepGroups) {
  zitemtree* rubber = section("RUBBER", 100, doc.rootsection);
  // Each section is filled before its next sibling joins the tree.
  zitemtree* rt1 = section("RT1", 100, rubber);
  piece(rt1, "R1", 10, box(1, 1));
  piece(rt1, "R2", 20, box(2, 1), 0, 10);
  piece(rt1, "R3", 30, box(3, 1), 0, 20);
  zitemtree* rt2 = section("RT2", 200, rubber);
  zitemtree* small = piece(rt2, "R7N2B", 10, box(1, 2));
  zitemtree* large = piece(rt2, "R8C", 20, box(5, 2), 0, 10);
  zitemtree* rt9 = section("RT9", 15000, rubber);  // no type: numbered at or above 14,900
  piece(rt9, "R1", 10, box(1, 1));
  EXPECT_EQ(maxrubbertype(rubber), 2);
  EXPECT_EQ(elements(), 5);
  EXPECT_EQ(name(large), "R8N4C");
  EXPECT_EQ(name(small), "R7N5B");
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[3].elmt, large);
  EXPECT_EQ(records[3].group, 3);
  EXPECT_EQ(records[4].group, 2);
  EXPECT_EQ(records[4].rtindex, 1);
  EXPECT_FLOAT_EQ(records[0].dx, 3.0f);  // type 1 largest first too
}

TEST_F(RubberSections, CoverPiecesAreListedUnderTheCoverTypeOnly) {
  zitemtree* rubber = section("RUBBER", 100, doc.rootsection);
  zitemtree* rt1 = section("RT1", 100, rubber);
  piece(rt1, "R1", 10, box(2, 2));
  zitemtree* rcover = section("RCOVER", 300, doc.rootsection);
  zitemtree* cover = section("COVER", 100, rcover);
  piece(cover, "R1", 10, box(6, 3), 20, 0);
  piece(cover, "R2", 20, box(6, 3), 40, 0);
  setvar("RUBT.R1.PROFIL", 1);
  definevarbyname(&doc, "RUBT.R2.");
  ASSERT_NE(definevarbyname(&doc, "RUBT.R2.PROFIL"), 0);
  // No type has the cover's profile: the cover is no element.
  ASSERT_EQ(setrealvarbyname(&doc, "RUBT.R2.PROFIL", 2), 1);
  clearmsg();
  EXPECT_EQ(rubbercovertype(&doc), -1);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(elements(), 1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].rtindex, 0);
  // The second type is the cover's: its two like pieces are one element
  // numbered after the rubber's.
  ASSERT_EQ(setrealvarbyname(&doc, "RUBT.R2.PROFIL", 3), 1);
  EXPECT_EQ(rubbercovertype(&doc), 1);
  EXPECT_EQ(elements(), 2);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].rtindex, 1);
  EXPECT_EQ(records[1].count, 2);
  zitemtree* coversec = sec(":RCOVER:COVER");
  ASSERT_NE(coversec, nullptr);
  EXPECT_EQ(name(at(coversec, 10)), "R1N2");
  EXPECT_EQ(name(at(coversec, 20)), "R2N2");
}

TEST_F(RubberSections, StaleNamesAreRenumberedAndMissingSectionsGiveNothing) {
  EXPECT_EQ(elements(), 0);  // no "RUBBER"
  EXPECT_EQ(getrubbertypesection(&doc, 0), nullptr);
  zitemtree* rubber = section("RUBBER", 100, doc.rootsection);
  EXPECT_EQ(elements(), 0);  // no types
  zitemtree* rt2 = section("RT2", 200, rubber);
  piece(rt2, "R1N1", 10, box(2, 2));
  piece(rt2, "R2", 20, box(4, 4), 0, 10);
  piece(rt2, "Q5", 30, box(9, 9), 0, 30);  // a name that does not read
  clearmsg();
  ensurerubbernumbers(&doc);
  zitemtree* type = sec(":RUBBER:RT2");
  ASSERT_NE(type, nullptr);
  zitemtree* done = at(type, 10);
  zitemtree* fresh = at(type, 20);
  zitemtree* odd = at(type, 30);
  ASSERT_TRUE(done != nullptr && fresh != nullptr && odd != nullptr);
  EXPECT_TRUE(msgok());
  // Keeps its provisional name: it never reads as a piece.
  EXPECT_EQ(name(odd), "Q5Z3");
  EXPECT_EQ(name(fresh), "R2N2");
  EXPECT_EQ(name(done), "R1N3");
  EXPECT_EQ(rubbercovertype(&doc), -1);
  // A missing type section is made at the first free hundred.
  EXPECT_EQ(getrubbertypesection(&doc, 1), type);
  zitemtree* made = getrubbertypesection(&doc, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(name(made), "RT1");
  EXPECT_EQ(made->firstnum, 100);
  EXPECT_EQ(name(getrubbertypesection(&doc, 4)), "RT5");
  EXPECT_EQ(getrubbertypesection(&doc, 4)->firstnum, 300);
  // Without an open undo step nothing is recorded and nothing breaks.
  undorubbertypes(&doc, 0, true);
  undorubbertypes(&doc, 0, false);
  EXPECT_EQ(name(sec(":RUBBER:RT5")), "RT5");
  EXPECT_TRUE(msgok());
}

// A check that found every name complete is remembered; a new element, an
// edit recorded for undo or the rubber code's own renaming makes the next
// check look again.
TEST_F(RubberSections, CompleteNamesRememberedUntilTheSectionsChange) {
  zitemtree* rubber = section("RUBBER", 100, doc.rootsection);
  zitemtree* rt1 = section("RT1", 100, rubber);
  piece(rt1, "R1N1", 10, box(2, 2));
  piece(rt1, "R2N2", 20, box(4, 4), 0, 10);
  ensurerubbernumbers(&doc);
  zitemtree* type = sec(":RUBBER:RT1");
  // Complete (if not in shape order): left as they are.
  EXPECT_EQ(name(at(type, 10)), "R1N1");
  EXPECT_EQ(name(at(type, 20)), "R2N2");
  ensurerubbernumbers(&doc);  // remembered
  piece(type, "R3", 30, box(8, 8), 0, 30);
  ensurerubbernumbers(&doc);
  type = sec(":RUBBER:RT1");
  EXPECT_EQ(name(at(type, 30)), "R3N1");
  EXPECT_EQ(name(at(type, 10)), "R1N3");
  EXPECT_EQ(name(at(type, 20)), "R2N2");
  // Renamed in place: seen once the rubber code says it renamed.
  zitemtree* e = at(type, 10);
  std::memcpy(e->header->name, "R1        ", 10);
  forgetrubbernumbers();
  ensurerubbernumbers(&doc);
  EXPECT_EQ(name(at(sec(":RUBBER:RT1"), 10)), "R1N3");
  EXPECT_TRUE(msgok());
}

}  // namespace
