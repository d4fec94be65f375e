// The pallet check through its export: the case of a pallet-load file
// against the extent of the current 3D design.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../core/fold/foldfixture.h"
#include "core/fold/modelediting.h"
#include "core/fold/palletload.h"
#include "iface/model3d.h"

namespace {

// Checks the pallet export by writing a small load file, building a folded design and comparing
// the result code and the two reported sizes. file() writes the case and box() makes the design
// that it is compared with. The order matters in the first test, which needs a call before any
// design exists.
class PalletCheckExport : public FoldDocTest {
 protected:
  void TearDown() override {
    if (!path_.empty()) std::remove(path_.c_str());
    FoldDocTest::TearDown();
  }
  // Each call overwrites the same file, named after the process so that parallel runs do not
  // collide. The returned pointer belongs to path_ and is good only until the next call.
  const char* file(float l, float w, float h, int count = 1) {
    path_ = "/tmp/palletcheck_test_" + std::to_string(getpid()) + ".xml";
    FILE* f = std::fopen(path_.c_str(), "wb");
    std::fprintf(f,
                 "<palletload><units>0</units><secondary_pack><length_od>%g</length_od><width_od>%g</width_od>"
                 "<height_od>%g</height_od></secondary_pack><total_no_of_boxes>%d</total_no_of_boxes>",
                 l, w, h, count);
    for (int i = 0; i < count; ++i) std::fputs("<box><x>0</x><y>0</y><z>0</z></box>", f);
    std::fputs("</palletload>", f);
    std::fclose(f);
    return path_.c_str();
  }
  // A flat 200 x 300 design with a face lifted to 150.
  void box() {
    state()->thickflag = 0;
    zfolddesign* d = design({foldtest::square(0, 0, 200), foldtest::outline({{0, 0}, {200, 0}, {200, 300}, {0, 300}})});
    // Lifting the second face gives the design its height of 150.
    d->facelist->next->facetransform.m[11] = 150.0f;
  }
  std::string path_;
};

}  // namespace

TEST_F(PalletCheckExport, ACaseTurnedAQuarterMatchesWithTheSwapReported) {
  float load[3] = {}, size[3] = {};
  EXPECT_EQ(iCheckMakePallet(doc_, file(300, 200, 150), 1.0f, load, size), 3);  // no design yet
  box();
  EXPECT_EQ(iCheckMakePallet(doc_, file(300, 200, 150), 1.0f, load, size), 1);
  EXPECT_FLOAT_EQ(load[0], 300.0f);
  EXPECT_FLOAT_EQ(size[0], 300.0f);
  // The design is 200 by 300 but is reported as 300 by 200, turned to match the case.
  EXPECT_FLOAT_EQ(size[1], 200.0f);
  EXPECT_FLOAT_EQ(size[2], 150.0f);
  int swapped = 0;
  zpalletload kept{};
  EXPECT_EQ(iCheckMakePallet_impl(doc_, file(300, 200, 150, 2), 1.0f, load, size, &swapped, &kept), 1);
  EXPECT_EQ(swapped, 1);
  EXPECT_EQ(kept.packcount, 2);  // handed back, the caller's to free
  freepalletload(&kept);
  // Same way round: no swap.
  EXPECT_EQ(iCheckMakePallet_impl(doc_, file(200, 300, 150), 1.0f, load, size, &swapped, nullptr), 1);
  EXPECT_EQ(swapped, 0);
}

TEST_F(PalletCheckExport, SizesCountsAndUnreadableFiles) {
  box();
  float load[3] = {}, size[3] = {};
  // The case is 10 higher than the design: a tolerance of 1 gives 5, while a tolerance of 20
  // accepts it.
  EXPECT_EQ(iCheckMakePallet(doc_, file(300, 200, 160), 1.0f, load, size), 5);
  EXPECT_FLOAT_EQ(load[2], 160.0f);
  EXPECT_EQ(iCheckMakePallet(doc_, file(300, 200, 160), 20.0f, load, size), 1);
  // A load without boxes and a case with a side of almost nothing both give 2; a file that cannot
  // be opened gives 0.
  EXPECT_EQ(iCheckMakePallet(doc_, file(300, 200, 150, 0), 1.0f, load, size), 2);
  EXPECT_EQ(iCheckMakePallet(doc_, file(300, 0.001f, 150), 1.0f, load, size), 2);
  EXPECT_EQ(iCheckMakePallet(doc_, "/nonexistent/load.xml", 1.0f, load, size), 0);
}
