// Rubber rule classes of plain and special rules.
#include "core/mfg/rubberclasses.h"

#include <gtest/gtest.h>

#include <string>

#include "../model/designfixture.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/item.h"
#include "core/style/ruletypes.h"

namespace {

// Puts single lines through rubberruleclass and compares the result with fixed tables, first for
// codes without a type record, then for code 41 once the document holds a record for it. Both
// tests go through classof, whose line is never added to the document and is deleted after the
// call.
class RubberClasses : public DesignTest {
 protected:
  int classof(int code) {
    zlineitem* l = newlinexy(0, 0, 1, 0);
    l->typecode = static_cast<int16_t>(code);
    zitem* i = l;
    const int c = rubberruleclass(&doc, i);
    ideleteitem_impl(&i);
    return c;
  }
};

TEST_F(RubberClasses, PlainCodes) {
  const int table[][2] = {{1, 0},  {93, 2},  {94, 3},  {96, 3},  {218, 4}, {4, 5},   {2, 6},  {223, 6},
                          {3, 7},  {251, 7}, {6, 8},   {253, 8}, {7, 9},   {5, 10},  {254, 10}, {15, 11},
                          {255, 11}, {19, 12}, {0, 24}, {-3, 24}, {220, 24}, {41, 24}};  // 41: no record
  for (const auto& row : table) EXPECT_EQ(classof(row[0]), row[1]) << row[0];
}

TEST_F(RubberClasses, SpecialRulesByKindAndGenericType) {
  deftypesrecord(&doc);
  definevarbyname(&doc, "TYPES.TP1.");
  setrealvarbyname(&doc, "TYPES.TP1.TCODE", 41);
  setrealvarbyname(&doc, "TYPES.TP1.GENTP", 3);
  settextvarbyname(&doc, "TYPES.TP1.NAME$", "Perf");
  setrealvarbyname(&doc, "TYPES.NTYPE", 1);
  clearmsg();
  zruletype* r = findruletype(&doc, 41);
  ASSERT_NE(r, nullptr);
  struct row {
    int kind, generic, want;
  };
  // Each row is kind, generic type and expected class. Kinds 1, 2, 13 and 17 give the class of the
  // generic code itself, so {13, 93, 2} agrees with {93, 2} above; kind 16 with generic 2 gives 0,
  // not the 6 of plain code 2.
  const row rows[] = {{1, 15, 11}, {2, 4, 5}, {1, 3, 7}, {0, 1, 24}, {3, 1, 18}, {5, 1, 17}, {6, 1, 14},
                      {7, 1, 16},  {8, 1, 13}, {9, 1, 15}, {12, 1, 12}, {16, 2, 0}, {13, 93, 2}, {17, 255, 11}};
  for (const row& c : rows) {
    r->kind = c.kind;
    r->gentype = static_cast<int16_t>(c.generic);
    EXPECT_EQ(classof(41), c.want) << c.kind << " " << c.generic;
  }
}

}  // namespace
