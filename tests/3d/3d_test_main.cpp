// Starts the core once for the whole renderer test program; the renderer's
// context goes before the core ends.
#include <gtest/gtest.h>

#include "3d/render/pipeline.h"
#include "core/fold/render3d.h"
#include "core/model/work.h"
#include "korvid/startup.h"

namespace {

class RenderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    initcore();
    latedefaults();
  }
  void TearDown() override {
    iClose3DdisplayLists_impl();
    iend_impl();
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new RenderEnvironment);
  return RUN_ALL_TESTS();
}
