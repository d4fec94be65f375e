// Starts the core once for the whole core test program; tests reset what they
// change.
#include <gtest/gtest.h>

#include "core/mfg/bridgedata.h"
#include "core/model/work.h"

namespace {

class CoreEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    initcore();
    latedefaults();
  }
  void TearDown() override {
    freebridgepools();
    freeworkrecord();
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new CoreEnvironment);
  return RUN_ALL_TESTS();
}
