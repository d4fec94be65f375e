// Lead holes of the laser process: their spacing checked per split section,
// rules ending in a hole pulled back, lead-ins typed by their rule.
#include "core/mfg/laserprocess.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../model/designfixture.h"
#include "core/geom/primitives.h"
#include "core/mfg/laserreport.h"

namespace {

// The fixture's rule table and holes have to agree: holes carry type 160, the hole type named in
// the table's single entry, whose rule type is 150.
class LaserProcess : public DesignTest {
 protected:
  // A full circle is built over a placeholder line that starts at (x + 1, y), on the circle of
  // radius 1.
  zitem* hole(int number, float x, float y) {
    zlineitem* l = newlinexy(x + 1, y, x + 1, y);
    circlegeomline(&l->geom, x, y, 1.0f);
    l->itemnum = static_cast<uint16_t>(number);
    l->typecode = 160;
    return l;
  }
  zlaserruletype table[1] = {{150, 0.7f, 160, 3, 2.0f, 45.0f}};
};

TEST_F(LaserProcess, LeadHolesTooClose) {
  // The two distances lie on either side of the limit of 4.605, so 4.6 is reported and 4.61 is
  // not.
  for (const float apart : {4.6f, 4.61f}) {
    zitemtree* out = addsection(doc.rootsection, "OUT", 100);
    zitemtree* split = addsection(out, "SPLIT1", 100);
    additemnode(&doc, hole(100, 0, 0), split, nullptr);
    additemnode(&doc, hole(200, apart, 0), split, nullptr);
    zlaserprocesserrors errors;
    initlaserprocesserrors(&errors);
    zenviron env{};
    initenviron(&doc, out, &env);
    checkholespacing(&env, table, 1, &errors);
    EXPECT_EQ(laserreportcount(&errors) > 0, apart < 4.605f) << apart;
    if (apart < 4.605f) {
      EXPECT_EQ(laserreportcode(&errors, 0), 19);
    }
    freelaserprocesserrors(&errors);
    // The same check must also run without a report to write to.
    checkholespacing(&env, table, 1, nullptr);
    // OUT goes with its split section, so that the next distance starts without the earlier holes.
    deleteitembynum(doc.rootsection, 100);
  }
}

TEST_F(LaserProcess, RuleEndingInAHoleIsPulledBack) {
  zitemtree* out = addsection(doc.rootsection, "OUT", 100);
  additemnode(&doc, hole(100, 0, 0), out, nullptr);
  additemnode(&doc, line(200, 0, 0, 20, 0, 150), out, nullptr);
  zenviron env{};
  initenviron(&doc, out, &env);
  trimatholes(&env, table, 0.1f, 1);
  const zitem* r = nullptr;
  const zitem* h = nullptr;
  foreachsectionentry(out, [&](zitemtree* n) {
    if (n->firstnum == 200) r = n->item;
    if (n->firstnum == 100) h = n->item;
  });
  ASSERT_NE(r, nullptr);
  // Half the table's width of 0.7 is 0.35. At that height a circle of radius 1 reaches x = sqrt(1
  // - 0.1225) = 0.9367, and taking off 0.1 leaves 0.8367.
  const float a = std::sqrt(1.0f - 0.35f * 0.35f) - 0.1f;
  EXPECT_NEAR(asline(r)->geom.startx, a, 1e-4f);
  EXPECT_NEAR(asline(h)->geom.centrex, a, 1e-4f) << "the hole moves to the rule's new end";
  // A lead-in takes the type of the rule after it.
  zitemtree* p = addsection(doc.rootsection, "P", 200);
  additemnode(&doc, line(100, -5, 0, 0, 0, 173), p, nullptr);
  additemnode(&doc, line(200, 0, 0, 5, 0, 150), p, nullptr);
  leadintypes(doc.rootsection);
  // The loop visits both items, so the rule must keep its 150 while the lead-in changes from 173.
  foreachsectionentry(p, [&](zitemtree* n) { EXPECT_EQ(ashdr(n->item)->typecode, 150); });
}

}  // namespace
