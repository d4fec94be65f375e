// The default overlap check repairs its trees without undo records: they
// are mostly working trees that are gone before an undo could reach them.
#include <gtest/gtest.h>

#include "core/mfg/overlaps.h"
#include "tests/core/model/undofixture.h"

namespace {

using OverlapUndo = UndoDesignTest;

int snapshots(const zundostep* step) {
  int n = 0;
  for (const zundocmd* r = step != nullptr ? step->commands : nullptr; r != nullptr; r = r->next) {
    for (const zundosnap* s = r->before; s != nullptr; s = s->next) ++n;
    for (const zundosnap* s = r->after; s != nullptr; s = s->next) ++n;
  }
  return n;
}

TEST_F(OverlapUndo, DefaultCheckRecordsNothingInTheOpenStep) {
  // The design's own section A, and a working tree of the same name (as the
  // section copies that callers check are) holding a rule drawn twice.
  zitemtree* real = addsection(doc.rootsection, "A", 100);
  addline(real, 100, 0, 0, 10, 0);
  zitemtree* work = newnamedtreenode("A");
  additemnode(&doc, line(100, 0, 0, 10, 0), work, nullptr);
  additemnode(&doc, line(200, 0, 0, 10, 0, 5), work, nullptr);
  const std::string before = state();
  step([&] {
    checkoverlapdefault(work, work, 0.005f);
    EXPECT_EQ(doc.undo.recording, 1);
  });
  // The repair was made (the copy with the higher rule type went) ...
  EXPECT_EQ(numbers(work), std::vector<int>{100});
  ideletetree_impl(&work);
  // ... and nothing of it waits in the step.
  EXPECT_EQ(snapshots(doc.undo.undolist), 0);
  EXPECT_EQ(state(), before);
  EXPECT_EQ(doc.undo.undoon, 1);
  // Undoing the step leaves the design's section A as it was.
  undosteps(&doc, false);
  EXPECT_EQ(numbers(sec(":A")), std::vector<int>{100});
  EXPECT_EQ(lineat(":A", 100)->typecode, 1);
}

}  // namespace
