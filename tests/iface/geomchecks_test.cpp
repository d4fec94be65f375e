// The geometry-check exports: a record filled for a design, a check run,
// its anomalies repaired in one undo step and everything released.
#include <gtest/gtest.h>

#include "core/lang/message.h"
#include "core/mfg/geomchecks.h"
#include "iface/mfgtooling.h"
#include "tests/core/model/designfixture.h"

namespace {

// A command record is filled for a check code, the check run with it returns a list of anomalies,
// and list and record are then released separately. The tests follow that order for one check and
// for nine at once, and end by counting the pooled anomalies, which must be back to zero.
class IfaceGeomChecks : public DesignTest {};

TEST_F(IfaceGeomChecks, DetectRepairRelease) {
  addline(doc.rootsection, 100, 0, 0, 10, 10);
  // The two diagonals cross at (5,5) and share no end point.
  addline(doc.rootsection, 200, 0, 10, 10, 0);
  zcommanddata data{};
  ASSERT_EQ(iGetFilterCommandData(&doc, &view, &data, 144), 1);
  zanomaly* list = iGetAnomalies(&doc, &view, &data);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 2);
  // Taken before the repair, so that two anomalies can be seen to cost one undo step.
  const int steps = doc.undo.undocount;
  iFixAnomalies(&doc, &view, &data, &list, 1);
  EXPECT_EQ(doc.undo.undocount, steps + 1);
  EXPECT_NE(sec(":W100"), nullptr);
  ideleteanomalies(&list);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(iResetFilterCommandData(&doc, &view, &data), 1);
  iDeleteCommandData(&data);
  EXPECT_EQ(data.tree, nullptr);
  EXPECT_EQ(pooledanomalies(), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(IfaceGeomChecks, AllChecksThroughTheExport) {
  addline(doc.rootsection, 100, 0, 0, 0.2f, 0);
  const int codes[9] = {144, 197, 250, 138, 82, 328, 118, 366, 332};
  zcommanddata data[9] = {};
  for (int i = 0; i < 9; ++i) ASSERT_EQ(iGetFilterCommandData(&doc, &view, &data[i], codes[i]), 1);
  zanomaly* lists[9] = {};
  iGetAllAnomalies(&doc, &view, data, lists, 1);
  // Slot 5 holds the result of code 328, as lists and codes share their index.
  EXPECT_NE(lists[5], nullptr) << "the lone short line";
  // Slots without a finding are still null and go through the same release.
  for (auto& l : lists) ideleteanomalies(&l);
  for (auto& d : data) iDeleteCommandData(&d);
  EXPECT_EQ(pooledanomalies(), 0);
}

TEST_F(IfaceGeomChecks, NoDocumentNoRecord) {
  zcommanddata data{};
  // A document that is not loaded counts as none: filling and resetting both answer 0.
  doc.loaded = 0;
  EXPECT_EQ(iGetFilterCommandData(&doc, &view, &data, 144), 0);
  EXPECT_EQ(iResetFilterCommandData(&doc, &view, &data), 0);
  iDeleteCommandData(nullptr);
  ideleteanomalies(nullptr);
  EXPECT_EQ(iGetAnomalies(&doc, &view, nullptr), nullptr);
}

}  // namespace
