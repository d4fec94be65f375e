#include <gtest/gtest.h>
#include "core/model/work.h"
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
