// Starts the core once for the whole renderer test program; the renderer's
// context goes before the core ends.
#include <gtest/gtest.h>

#include "3d/render/pipeline.h"
#include "core/fold/render3d.h"
#include "core/model/work.h"
#include "korvid/context.h"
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

// A test that makes its own view or document current and frees it would
// leave the next test a dangling current one; each test gets back the pair
// that was current when it started.
class CurrentPairKeeper : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    view_ = getcurview();
    doc_ = getcurdoc();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    setcurview(view_);
    setcurdoc(doc_);
  }

 private:
  zview_tag* view_ = nullptr;
  zdoc_tag* doc_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new RenderEnvironment);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CurrentPairKeeper);
  return RUN_ALL_TESTS();
}
