// Item references written after a verb, from command files run by the
// korvid console: a range names every item in it, a single reference its
// one item, an open range everything from its start.
#include <string>

#include "console_process.h"

namespace {

class ConsoleItemRefs : public KorvidProcessTest {};

std::string exists(int n, int yes) {
  return "ITEMEXISTS((:W," + std::to_string(n) + "))=" + std::to_string(yes);
}

TEST_F(ConsoleItemRefs, RangesSinglesAndOpenRangesName) {
  std::string text = "SECTION W\n";
  for (int k = 0; k < 6; ++k) text += "FROM 0," + std::to_string(10 * k) + " TO 10," + std::to_string(10 * k) + "\n";
  text += check(exists(1, 1) + " AND " + exists(6, 1), "ZZR0");
  text += "DELETE (:W,2..3)\n";
  text += check(exists(1, 1) + " AND " + exists(2, 0) + " AND " + exists(3, 0) + " AND " + exists(4, 1), "ZZR1");
  text += "DELETE (:W,4)\n";
  text += check(exists(1, 1) + " AND " + exists(4, 0) + " AND " + exists(5, 1), "ZZR2");
  text += "DELETE (:W,5..)\n";
  text += check(exists(1, 1) + " AND " + exists(5, 0) + " AND " + exists(6, 0), "ZZR3");
  ASSERT_EQ(run("'" + write("r.cmd", text) + "'"), 0) << err_;
}

}  // namespace
