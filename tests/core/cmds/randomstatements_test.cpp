// Random statements of the trim, blend, default and construction verbs over
// a small design: every one ends with a message code or succeeds, and the
// design stays walkable (the sanitizers watch the rest).
#include <random>
#include <string>
#include <vector>

#include "cmdfixture.h"
#include "core/model/itemlist.h"
#include "core/model/sectioncopy.h"

namespace {

using RandomStatements = CmdTest;

// The claim is only about how a statement ends. No statement's effect on the design is compared,
// so a verb may accept or refuse any of the odd tails and keys.
TEST_F(RandomStatements, EndWithACodeOrSucceed) {
  const std::vector<std::string> verbs = {"TRIM", "TRIMP", "BLEND", "CORNER", "REBLEND", "CHAMFER", "BETWEEN",
                                          "CDEFAULT", "BDEFAULT", "FORMAT", "CONSTRUCT", "EXTEND", "CONANGLE",
                                          "CONDIVIDE", "TRIMCON"};
  const std::vector<std::string> tails = {"", "1", "1 2", "2 1", "0 1 2", "5 1 2", "-3 1 2", "1 9", "(:,1) (,2)",
                                          "X 3", "Y -4", "0 0 10 0", "(0,0) (10,0)", "50 1", "3 3"};
  const std::vector<std::string> keys = {"",          " ITEMREF 1", " ITEMREF 3", " LEFT",      " RIGHT",
                                         " REVERSE",  " TO 3,0",    " FROM 7,0",  " BY 1 1",    " AT 45",
                                         " AT 200",   " TIMES 3",   " TIMES 0",   " KEEP 2 1",  " THROUGH 5,5",
                                         " BLEND 2",  " CORNER",    " RADIUS 4",  " CENTER 1,1", " POSITION 4,4",
                                         " OFFSET 1", " TYPE 40",   " WIDTH 1e9", " TOP",       " LENGTH 2"};
  // The fixed seed makes each run of one build draw the same statements, so a failure comes back
  // when the test is run again.
  std::mt19937 random(42);
  for (int round = 0; round < 6; ++round) {
    TearDown();
    SetUp();
    ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
    ASSERT_EQ(run("FROM 10,0 TO 10,10"), "      ");
    ASSERT_EQ(run("CONSTRUCT 5 1"), "      ");
    for (int i = 0; i < 60; ++i) {
      std::string s = verbs[random() % verbs.size()] + " " + tails[random() % tails.size()];
      s += keys[random() % keys.size()];
      s += keys[random() % keys.size()];
      const std::string code = run(s);
      EXPECT_EQ(code.size(), 6u) << s;
      // NOTIMP is itself six characters long, so the length check alone would let it through.
      EXPECT_NE(code, "NOTIMP") << s;
    }
    // Making the chain from the root section reads the design after the round's sixty statements.
    // Nothing is compared, and the chain is released before the next round tears the design down.
    zitem* all = sectionlinechain(doc_.rootsection);
    idelitemlist_impl(&all);
  }
}

}  // namespace
