// The shape and radius tools as a user reaches them through the menus,
// with the window's picture looked at: the typed rectangle and circle are
// drawn, and the circle gets its radius dimension. The pictures are kept
// in test-output/tools.
#include <algorithm>
#include <QDir>
#include <QImage>
#include <cmath>

#include "buildpaths.h"
#include "platform/base/resources.h"
#include "tests/tools/toolsfixture.h"
#include "tools/dimkinds.h"
#include "tools/shapetools.h"

namespace {

class ShapePictures : public TrimToolsBase {
 protected:
  // Drawn (non-background) pixels within three pixels of a design point.
  int inkat(float x, float y) {
    view_->Invalidate(false);
    qb::desk::pumpmessages();
    const QImage picture = view_->picture();
    const CCoord p = view_->WorldToDevice(CCoord(x, y));
    const QRgb paper = picture.pixel(2, 2);
    int n = 0;
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        const int u = static_cast<int>(std::lround(p.x)) + dx, v = static_cast<int>(std::lround(p.y)) + dy;
        if (u >= 0 && v >= 0 && u < picture.width() && v < picture.height()) n += picture.pixel(u, v) != paper;
      }
    return n;
  }
  void save(const char* name) {
    QDir().mkpath(QB_TEST_OUTPUT_DIR);
    view_->picture().save(QString(QB_TEST_OUTPUT_DIR) + "/" + name);
  }
};

TEST_F(ShapePictures, MenuToolsDrawTypedShapesAndTheRadiusToolDimensionsTheCircle) {
  // The starts are clicked on line ends, where the click snaps.
  lines({"FROM 0,0 TO 200,0", "FROM 0,0 TO 0,120", "FROM 20,20 TO 20,10", "FROM 140,60 TO 140,50"});
  ASSERT_TRUE(RunFrameCommand(25536));
  auto* rect = dynamic_cast<CRectHVTool*>(current());
  ASSERT_NE(rect, nullptr);
  clickat(20.0f, 20.0f);
  // The band follows the cursor, its offsets annotated like dimensions.
  moveat(90.0f, 60.0f);
  save("rect-band.png");
  rect->TypeValue(&rect->Horizontal(), "60");
  rect->TypeValue(&rect->Vertical(), "40");
  ASSERT_EQ(runs("loggeom 'rect by").size(), 1u);
  ASSERT_TRUE(RunFrameCommand(25534));
  auto* circle = dynamic_cast<CCircleRadTool*>(current());
  ASSERT_NE(circle, nullptr);
  clickat(140.0f, 60.0f);
  circle->TypeValue(&circle->Radius(), "25");
  ASSERT_EQ(runs("loggeom 'cen ").size(), 1u);
  ASSERT_TRUE(RunFrameCommand(25569));
  save("shapes.png");
  int failed = 0;
  const float cx = view_->EvaluateReal("XORD(CENTRE((:U1,2)))", &failed);
  EXPECT_EQ(failed, 0);
  EXPECT_NEAR(cx, 140.0f, 0.2f);
  // The rectangle's sides and the circle's rim are on the picture; the
  // middle of the rectangle is not.
  const float sx = 20.0f, sy = 20.0f;
  EXPECT_GT(inkat(sx + 30.0f, sy), 0);
  EXPECT_GT(inkat(sx + 60.0f, sy + 20.0f), 0);
  EXPECT_GT(inkat(cx + 25.0f, 60.0f), 0);
  EXPECT_EQ(inkat(sx + 30.0f, sy + 20.0f), 0);

  // The radius tool on the circle.
  ASSERT_TRUE(RunFrameCommand(25547));
  ASSERT_NE(dynamic_cast<CDimRadiusTool*>(current()), nullptr);
  clickat(cx + 25.0f, 60.0f);
  clickat(cx + 45.0f, 90.0f);
  ASSERT_EQ(runs("loggeom 'radius ").size(), 1u) << (ran_.empty() ? "" : ran_.back());
  ASSERT_TRUE(RunFrameCommand(25569));
  save("shapes-radius.png");
  // The dimension layer's question, and the design size's when these loose
  // lines leave the design without one outline to measure.
  const auto sizequestions = std::count(boxes_.begin(), boxes_.end(), std::string(qb::res::string(24878)));
  EXPECT_TRUE(boxes_.size() - static_cast<size_t>(sizequestions) <= 1u) << boxes_.back();
}

}  // namespace
