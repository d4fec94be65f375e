// Damaged designs paint without a crash or an endless loop: coordinates up
// to 1e30, NaN and infinities, arcs of radius 0, wild Bezier points and
// images with degenerate corners, drawn on a raster and into an EPSF file.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <limits>
#include <random>

#include "buildpaths.h"
#include "core/graphics/images.h"
#include "korvid/docplots.h"
#include "korvid/settings.h"
#include "plot/epsftuning.h"
#include "plot/paint.h"
#include "plotfixture.h"

namespace {

// Fills the document with 300 items, about a quarter each of lines, arcs, Bezier curves and
// images, built from a short list of extreme values. Messages raised while building or painting
// are cleared, not checked.
class DamagedTest : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    // The fixed seed keeps the draws the same from run to run; a compiler may still hand several
    // picks in one call to the arguments in another order.
    std::mt19937 rng(20261217);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Squaring 1e30 overflows a float to infinity and squaring 1e-30 gives 0, so finite values too
    // can break a length or a division.
    const float values[] = {0.0f, 1.0f, 55.5f, -40.0f, 1e30f, -1e30f, 3e8f, nan, inf, -inf, 1e-30f};
    auto pick = [&] { return values[rng() % (sizeof values / sizeof values[0])]; };
    for (int i = 0; i < 300; ++i) {
      zitem* item = nullptr;
      switch (rng() % 4) {
        case 0:
          item = line(100 + i, pick(), pick(), pick(), pick(), static_cast<int16_t>(1 + rng() % 300));
          break;
        case 1: {
          zlineitem* a = newlinexy(pick(), pick(), pick(), pick());
          a->geom.radius = rng() % 2 ? 0.0f : pick();
          a->geom.centrex = pick();
          a->geom.centrey = pick();
          // Half the arcs or more sweep 1e6 radians, about 159,000 full turns, which would show up
          // a loop that steps along the angle.
          a->geom.sweep = rng() % 2 ? pick() : 1e6f;
          a->geom.length = pick();
          a->typecode = 1;
          item = a;
          break;
        }
        case 2:
          allocitem(&item, ITEM_BEZIER);
          for (zcoord_tag& p : asbezier(item)->p) p = {pick(), pick()};
          ashdr(item)->typecode = 1;
          break;
        default: {
          zimageitem* im = newimage(8, 8, 8, 100, 0);
          setimagecorners(im, 10, 10);
          const zcoord_tag c{pick(), pick()};
          // Each corner takes the shared point c one time in three, so in at least two images of
          // five some corners coincide.
          for (int k = 0; k < 4; ++k) im->corners[k] = rng() % 3 == 0 ? c : zcoord_tag{pick(), pick()};
          item = im;
          break;
        }
      }
      additemnode(&doc, item, doc.rootsection, nullptr);
    }
    clearmsg();
  }
};

TEST_F(DamagedTest, PaintsOnARasterAndIntoAnEpsfFile) {
  raster(300, 200);
  // In turn: unchanged; doubled in x, mirrored in y and moved, so (10, 10) lands on (170, 90);
  // turned by 45 degrees at scale 0.99.
  const ztransform_tag transforms[] = {{0, 0, 1, 0, 0, 1}, {150, 100, 2, 0, 0, -1}, {0, 0, 0.7f, 0.7f, -0.7f, 0.7f}};
  for (const ztransform_tag& t : transforms) {
    paintsection(&doc.workenv, &filter, &t);
    flushpolyline();
    clearmsg();
  }
  for (const char* name : {"AI3PROLOGP", "AI3SETUP", "AI3TRAILER"})
    setsettingoverride(name, (std::string(QB_DATA_DIR "/") + name).c_str());
  std::filesystem::create_directories(QB_TEST_OUTPUT_DIR);
  const std::string file = std::string(QB_TEST_OUTPUT_DIR) + "/damaged.eps";
  setoutputfilename(file.c_str());
  zoutdevice* ch = nullptr;
  openoutdevice(kChannelEpsf, "EPSF9", &ch, nullptr);
  ASSERT_NE(ch, nullptr) << code();
  paintsection(&view, ch, doc.workenv, &filter, true, nullptr, &transforms[0], nullptr, nullptr, false);
  clearmsg();
  closeoutdevice(&ch);
  freeoutdevice(&ch);
  clearmsg();
  setoutputfilename("");
  resetepsfsettings();
  // The file is whole: its prologue, and its trailer after the items; no
  // value that no PostScript reader takes.
  std::ifstream back(file, std::ios::binary);
  // A missing or empty file leaves the text empty, which fails the first two checks below.
  std::stringstream text;
  text << back.rdbuf();
  const std::string eps = text.str();
  // Searching backwards from position 0 can match only at the very start of the file.
  EXPECT_EQ(eps.rfind("%!", 0), 0u);
  EXPECT_NE(eps.find("%%Trailer"), std::string::npos);
  // The search covers the prologue too, so even a word like "info" there would fail.
  for (const char* bad : {"nan", "inf", "NAN", "INF"}) EXPECT_EQ(eps.find(bad), std::string::npos) << bad;
}

}  // namespace
