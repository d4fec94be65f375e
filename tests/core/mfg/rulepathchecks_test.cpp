// One bridge for each waste hole that rule paths bound: the hole inside a
// one-up, a path around it, and its copy around the hole of the next
// one-up.
#include "core/mfg/rulepathchecks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/rulepathbridging.h"
#include "core/mfg/rulepathlayer.h"
#include "wastefixture.h"

namespace {

class RulePathHoles : public WasteLayout {
 protected:
  void SetUp() override {
    WasteLayout::SetUp();
    // Two boxes, each with its 4 x 4 hole, and a rule path around each
    // hole; the second path is the first moved.
    sheet(0, 0, 100, 50);
    oneup("BOX", 20, 20);
    oneup("BOX", 50, 20);
    addsection(doc.rootsection, "RULEPATH", 500);
    rule = addsection(findsection(&doc, doc.rootsection, "RULEPATH"), "RULE", 200);
    hole(100, 23);
    hole(110, 53);
    iinitbridging_impl(&doc);
    clearmsg();
    records = std::make_unique<zpathbritune>();
    std::memset(records.get(), 0, sizeof(zpathbritune));
    records->bridging = doc.bridging;
  }
  void hole(int number, float x) {
    const std::string name = "PATH" + std::to_string(number / 10 - 9);
    zitemtree* p = addsection(rule, name.c_str(), number, kRulePathClass);
    const float c[5][2] = {{x, 23}, {x + 4, 23}, {x + 4, 27}, {x, 27}, {x, 23}};
    for (int k = 0; k < 4; ++k)
      additemnode(&doc, line(100 + 100 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], 41), p, nullptr);
  }
  // The bridge centres of a path's items, item by item.
  std::vector<std::vector<float>> bridgesof(const char* path) {
    std::vector<std::vector<float>> out;
    for (zitem* i = rulepathitems(findsection(&doc, doc.rootsection, path)); i != nullptr; i = i->next) {
      auto rec = std::make_unique<zbridgedata>();
      std::memset(rec.get(), 0, sizeof(zbridgedata));
      igetbridgedata_impl(i, rec.get());
      std::vector<float> at;
      for (int k = 0; k < rec->count; ++k) at.push_back(bridgecentre(rec.get(), k, itemlength(i)));
      out.push_back(at);
    }
    return out;
  }
  zitemtree* rule = nullptr;
  std::unique_ptr<zpathbritune> records;
};

TEST_F(RulePathHoles, TheFirstHoleAndItsCopyGetOneBridgeTheSecondIsLeft) {
  const int16_t codes[1] = {41};
  // The first hole's path takes the bridge in the middle of its first side
  // and hands it to its copy; the second hole's path then carries one.
  EXPECT_EQ(bridgerulepathholes(&doc, codes, records.get(), 1), 2);
  for (const char* path : {":RULEPATH:RULE:PATH1", ":RULEPATH:RULE:PATH2"}) {
    const std::vector<std::vector<float>> at = bridgesof(path);
    ASSERT_EQ(at.size(), 4u) << path;
    ASSERT_EQ(at[0].size(), 1u) << path;
    EXPECT_NEAR(at[0][0], 2.0f, 1e-3f) << path;
    for (size_t k = 1; k < 4; ++k) EXPECT_TRUE(at[k].empty()) << path << " side " << k;
  }
  // Bridged holes are left alone the next time.
  EXPECT_EQ(bridgerulepathholes(&doc, codes, records.get(), 1), 0);
}

TEST_F(RulePathHoles, APathInPitchModeOrOfAnotherTypeGivesNoBridge) {
  const int16_t other[1] = {42};
  EXPECT_EQ(bridgerulepathholes(&doc, other, records.get(), 1), 0);
  records->mode = 1;
  const int16_t codes[1] = {41};
  EXPECT_EQ(bridgerulepathholes(&doc, codes, records.get(), 1), 0);
  EXPECT_TRUE(bridgesof(":RULEPATH:RULE:PATH1")[0].empty());
}

}  // namespace
