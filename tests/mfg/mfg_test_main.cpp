// Starts the core once for the whole test program; tests reset what they
// change.
#include <gtest/gtest.h>

#include "core/model/work.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  initcore();
  latedefaults();
  return RUN_ALL_TESTS();
}
