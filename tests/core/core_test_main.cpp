// Starts the core once for the whole core test program; tests reset what they
// change.
#include <gtest/gtest.h>

#include "core/model/work.h"
#include "korvid/startup.h"

namespace {

class CoreEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    initcore();
    latedefaults();
  }
  // The core ends the way the program ends it: every pool, then the record.
  void TearDown() override { iend_impl(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new CoreEnvironment);
  return RUN_ALL_TESTS();
}
