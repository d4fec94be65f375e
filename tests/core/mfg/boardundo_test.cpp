// The stripping board repairs of a document that keeps undo: one step, and
// undoing it gives the board back as it was.
#include <gtest/gtest.h>

#include <string>

#include "../geom/geomcmdfixture.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/upperboard.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/structuredump.h"

namespace {

// Gives the tests a document, a shorthand for finding sections by path, and a text snapshot by
// which two states of the design are compared.
class BoardUndo : public GeomCommandTest {
 protected:
  zitemtree* sec(const char* path) { return findsection(&doc, doc.rootsection, path); }
  // Walks the corners from (x0, y0) and back to it, the fifth entry of c repeating the first so
  // that edge k = 3 closes the outline. The edges are numbered first, first + 10, first + 20 and
  // first + 30.
  void rect(zitemtree* s, int first, float x0, float y0, float x1, float y1, int16_t rule) {
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int k = 0; k < 4; ++k)
      additemnode(&doc, line(first + 10 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], rule), s, nullptr);
  }
  // Cuts the dump from "Workspace:" up to "Variables:", so a changed variable cannot make two
  // equal designs look different. Both labels must occur in that order.
  std::string design() {
    const std::string d = structuredump(&doc);
    return d.substr(d.find("Workspace:"), d.find("Variables:") - d.find("Workspace:"));
  }
};

TEST_F(BoardUndo, RepairsUndoneAsOneStep) {
  zitemtree* fs = addsection(doc.rootsection, "FSTRIP", 500);
  rect(addsection(addsection(addsection(fs, "STRIPOUT", 100), "DIE", 100), "FIXED", 300), 100, 0, 0, 200, 100, 175);
  addsection(sec("FSTRIP"), "STRIPIN", 200);
  rect(addsection(addsection(addsection(sec("FSTRIP"), "GEOM", 300), "U1", 15000), "NL1", 100), 100, 50, 10, 70, 30,
       176);
  additemnode(&doc, line(200, 80, 80, 90, 80, 180), sec("FSTRIP:GEOM"), nullptr);
  zitemtree* ms = addsection(doc.rootsection, "MSTRIP", 600);
  addsection(addsection(ms, "STRIPOUT", 100), "GUL", 100);
  additemnode(&doc, line(100, 52, 20, 68, 20, 186), sec("MSTRIP:STRIPOUT:GUL"), nullptr);
  const std::string before = design();
  EXPECT_EQ(ifixLowerBoard_impl(&doc), 1);
  // Without this check the undo test would also pass for a repair that changed nothing.
  EXPECT_NE(design(), before);
  EXPECT_EQ(exec("UNDO"), "      ");
  EXPECT_EQ(design(), before);
  // The undo took the repair back, so it is run again to give the upper board a repaired lower one
  // to start from.
  EXPECT_EQ(ifixLowerBoard_impl(&doc), 1);
  const std::string lower = design();
  EXPECT_EQ(ifixUpperBoard_impl(&doc), 1);
  EXPECT_NE(sec("MSTRIP:STRIPIN:RULE100"), nullptr);
  EXPECT_EQ(exec("UNDO"), "      ");
  // Compared with lower, not before: a single UNDO must take back the upper repair and leave the
  // earlier lower one standing.
  EXPECT_EQ(design(), lower);
}

}  // namespace
