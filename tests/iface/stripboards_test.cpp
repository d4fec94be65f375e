// The stripping board repairs through the interface: a board moved into
// place answers 1, a board in place or none answers 0, and the message
// buffer stays blank.
#include <gtest/gtest.h>

#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "iface/stripboards.h"
#include "tests/core/model/designfixture.h"

namespace {

class IfaceStripBoards : public DesignTest {};

TEST_F(IfaceStripBoards, RepairsAnswerWhetherTheyMovedSomething) {
  EXPECT_EQ(ifixLowerBoard(&doc), 0);
  EXPECT_EQ(ifixUpperBoard(&doc), 0);
  zitemtree* fs = addsection(doc.rootsection, "FSTRIP", 500);
  addsection(addsection(fs, "STRIPOUT", 100), "DIE", 100);
  addsection(findsection(&doc, doc.rootsection, "FSTRIP"), "STRIPIN", 200);
  addsection(findsection(&doc, doc.rootsection, "FSTRIP"), "GEOM", 300);
  additemnode(&doc, line(100, 0, 0, 10, 0, 180), findsection(&doc, doc.rootsection, "FSTRIP:GEOM"), nullptr);
  EXPECT_EQ(ifixLowerBoard(&doc), 1);
  EXPECT_NE(findsection(&doc, doc.rootsection, "FSTRIP:MOD:M100"), nullptr);
  EXPECT_EQ(ifixLowerBoard(&doc), 0);
  EXPECT_TRUE(msgok());
}

}  // namespace
