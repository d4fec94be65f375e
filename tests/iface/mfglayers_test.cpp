// Which one-up overlay kinds a view draws, set and read back through the
// exports.
#include <gtest/gtest.h>

#include <vector>

#include "core/lang/message.h"
#include "core/model/selfilter.h"
#include "iface/mfglayers.h"

namespace {

TEST(IfaceOneUpOverlayKinds, SetAndReadBack) {
  zseldata filter;
  iinitseldata_impl(&filter);
  int32_t seen[25];
  icheckoneupoverlays(nullptr, nullptr, &filter, seen, 25);
  for (int32_t s : seen) EXPECT_EQ(s, 1);  // no block: every kind is drawn
  int32_t flags[25] = {};
  flags[2] = 1;  // dimensions
  flags[7] = 1;  // graphics, which brings outside images along
  isetoneupoverlays(nullptr, nullptr, &filter, flags, 25);
  icheckoneupoverlays(nullptr, nullptr, &filter, seen, 25);
  std::vector<int> drawn;
  for (int i = 0; i < 25; ++i)
    if (seen[i] != 0) drawn.push_back(i + 1);
  EXPECT_EQ(drawn, (std::vector<int>{3, 8, 12}));
  idelseldata_impl(&filter);
  EXPECT_TRUE(msgok());
}

}  // namespace
