// Variables of a design asked for by its file name: an open design answers
// from memory, a missing file answers false, and no message is left.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/lang/varstore.h"
#include "iface/viewqueries.h"
#include "tests/core/model/designfixture.h"

namespace {

class IfaceFileVars : public DesignTest {};

TEST_F(IfaceFileVars, OpenDesignsAndMissingFiles) {
  std::snprintf(doc.docfilename, sizeof doc.docfilename, "%s", "BOX.QRD");
  settextvarbyname(&doc, "TITLE$", "Box");
  setrealvarbyname(&doc, "DEPTH", 3.0f);
  clearmsg();
  EXPECT_TRUE(ifilevarexists("box.qrd", "DEPTH"));
  EXPECT_TRUE(ifilevarexists("BOX.QRD", "TITLE$"));
  EXPECT_FALSE(ifilevarexists("BOX.QRD", "WIDTH"));
  EXPECT_FALSE(ifilevarexists("BOX.QRD", "1BAD"));
  EXPECT_FALSE(ifilevarexists("/tmp/no-such-dir-here/none.qrd", "DEPTH"));
  EXPECT_FALSE(ifilevarexists(nullptr, "DEPTH"));
  EXPECT_FALSE(ifilevarexists("x", ""));
  EXPECT_TRUE(msgok());
}

}  // namespace
