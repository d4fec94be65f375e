// Rule types of an older file version: plain renumbering, the two types
// older versions lack, and sections whose types convert by an offset.
#include <gtest/gtest.h>

#include <vector>

#include "core/mfg/oldruletypes.h"
#include "core/model/item.h"
#include "../model/designfixture.h"

namespace {

class OldRuleTypes : public DesignTest {
 protected:
  zitem* at(zitemtree* section, int number) {
    zitemtree* n = nullptr;
    finditembynum(section, number, &n);
    return n != nullptr ? n->item : nullptr;
  }
  int16_t type(zitemtree* section, int number) { return ashdr(at(section, number))->typecode; }
};

TEST_F(OldRuleTypes, TypesRenumberedByVersion) {
  const struct {
    int version;
    int16_t from;
    int16_t want;
  } cases[] = {
      {2, 190, 84}, {2, 180, 0}, {3, 212, 11}, {5, 212, 11}, {4, 216, 171},
      {5, 261, 1},  {4, 184, 184}, {5, 187, 187}, {2, 5, 5},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " type " << c.from);
    zitemtree* s = addsection(doc.rootsection, ("T" + std::to_string(++n)).c_str(), 100 * n);
    additemnode(&doc, line(100, 0, 0, 10, 0, c.from), s, nullptr);
    EXPECT_EQ(iConvertToOldTypes_impl(c.version, &doc), c.want != c.from ? 1 : 0);
    EXPECT_EQ(type(s, 100), c.want);
    EXPECT_TRUE(msgok());
    // Each case alone: what it converted is not met again.
    ideletetree_impl(&doc.rootsection);
    doc.rootsection = newnamedtreenode("");
  }
}

TEST_F(OldRuleTypes, OffsetTypesWaitForTheRunConversion) {
  // 216 runs 0.3556 off its line in version 3: without the run conversion
  // the section is left whole and the code says why.
  zitemtree* s = addsection(doc.rootsection, "DIE", 100);
  additemnode(&doc, line(100, 0, 0, 10, 0, 216), s, nullptr);
  additemnode(&doc, line(200, 10, 0, 10, 10, 216), s, nullptr);
  additemnode(&doc, line(300, 0, 5, 10, 5, 190), s, nullptr);
  iConvertToOldTypes_impl(3, &doc);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "NOTIMP");
  clearmsg();
  s = sec(":DIE");
  EXPECT_EQ(numbers(s), (std::vector<int>{100, 200, 300}));
  EXPECT_EQ(type(s, 100), 216);
  EXPECT_EQ(type(s, 200), 216);
  EXPECT_EQ(type(s, 300), 84);  // plain renumbering still happens
}

TEST_F(OldRuleTypes, SectionRenumberingCarriesTheOtherToolingTypes) {
  zitemtree* s = addsection(doc.rootsection, "S", 100);
  additemnode(&doc, line(100, 0, 0, 10, 0, 189), s, nullptr);
  additemnode(&doc, line(200, 0, 1, 10, 1, 185), s, nullptr);
  additemnode(&doc, line(300, 0, 2, 10, 2, 190), s, nullptr);
  additemnode(&doc, line(400, 0, 3, 10, 3, 1), s, nullptr);
  zchaintable* chains = nullptr;
  EXPECT_TRUE(convertsectiontypes(&doc, s, 189, 0, 0.0f, &chains));
  EXPECT_EQ(type(s, 100), 0);
  EXPECT_EQ(type(s, 200), 95);
  EXPECT_EQ(asline(at(s, 200))->pointage, 2);
  EXPECT_EQ(type(s, 300), 84);
  EXPECT_EQ(type(s, 400), 1);
  // A plain renumbering changes only its own type.
  EXPECT_FALSE(convertsectiontypes(&doc, s, 7, 8, 0.0f, &chains));
  EXPECT_TRUE(convertsectiontypes(&doc, s, 1, 5, 0.0f, &chains));
  EXPECT_EQ(type(s, 400), 5);
  EXPECT_EQ(chains, nullptr);
  EXPECT_TRUE(msgok());
}

}  // namespace
