// Variables of a design asked for by its file name: an open design answers
// from memory, a missing file answers false, and no message is left.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/lang/varstore.h"
#include "iface/viewqueries.h"
#include "tests/core/model/designfixture.h"

namespace {

// The first test asks for variables through a design's file name, with the open design answering
// for its own name and bad names or files giving false. The second grows a section step by step,
// from empty to a text to a nested line, and asks after each step whether it has geometry.
class IfaceFileVars : public DesignTest {};

TEST_F(IfaceFileVars, OpenDesignsAndMissingFiles) {
  std::snprintf(doc.docfilename, sizeof doc.docfilename, "%s", "BOX.QRD");
  settextvarbyname(&doc, "TITLE$", "Box");
  setrealvarbyname(&doc, "DEPTH", 3.0f);
  // Clears what the setup may have left, so the last check speaks for the queries.
  clearmsg();
  // The name was stored in capitals, so this match must ignore case.
  EXPECT_TRUE(ifilevarexists("box.qrd", "DEPTH"));
  EXPECT_TRUE(ifilevarexists("BOX.QRD", "TITLE$"));
  EXPECT_FALSE(ifilevarexists("BOX.QRD", "WIDTH"));
  EXPECT_FALSE(ifilevarexists("BOX.QRD", "1BAD"));
  EXPECT_FALSE(ifilevarexists("/tmp/no-such-dir-here/none.qrd", "DEPTH"));
  EXPECT_FALSE(ifilevarexists(nullptr, "DEPTH"));
  EXPECT_FALSE(ifilevarexists("x", ""));
  EXPECT_TRUE(msgok());
}

TEST_F(IfaceFileVars, DesignGeometryIsLinesConstructionsOrBeziers) {
  // A saved pair would become current again after the call, and the null check below would fail.
  setdefaultdocview(nullptr, nullptr);
  zitemtree* work = addsection(doc.rootsection, "S", 100);
  initenviron(&doc, work, &doc.workenv);
  initenviron(&doc, work, &view.workenv);
  EXPECT_FALSE(idesignhasgeom(&doc, &view));
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  static_cast<zitemhdr*>(text)->itemnum = 100;
  zitemtree* leaf = nullptr;
  additemnode(&doc, text, work, &leaf);
  // A text alone is no geometry.
  EXPECT_FALSE(idesignhasgeom(&doc, &view));
  EXPECT_EQ(getcurdoc(), nullptr);
  // Lines inside sections count.
  zitemtree* inner = addsection(work, "A", 200);
  addline(inner, 100, 0, 0, 1, 0);
  EXPECT_TRUE(idesignhasgeom(&doc, &view));
  EXPECT_FALSE(idesignhasgeom(nullptr, nullptr));
  EXPECT_TRUE(msgok());
}

}  // namespace
