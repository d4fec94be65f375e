// Sample tiles drawn over a plot: rectangles of the tile's size, as many as
// the count asks, laid in rows of as many tiles as the count's square root
// (rounded up) from the plot's origin, offset by the two gaps and spaced by
// the two steps.
#include <cmath>

#include "core/geom/geomtypes.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/outdevices.h"
#include "korvid/plotcore.h"
#include "korvid/screendraw.h"
#include "plot/channels.h"
#include "plot/plotstate.h"

namespace {

// The pen of tile frames, as of a framed tile rectangle.
constexpr int kTilePen = 7;
// More tiles than these are never drawn: a count read from a file cannot
// keep the plot drawing for ever.
constexpr int kMostTiles = 10000;

void side(zview_tag* view, zoutdevice* ch, float x0, float y0, float x1, float y1) {
  zgeomline g{};
  g.startx = x0, g.starty = y0, g.endx = x1, g.endy = y1;
  g.radius = -1.0f;
  g.length = std::hypot(x1 - x0, y1 - y0);
  plotsegment(view, ch, &g, kTilePen);
}

}  // namespace

void drawsampletiles(const float values[8], int count, const ztransform_tag* transform) {
  if (values == nullptr || count <= 0) return;
  for (int k = 0; k < 8; ++k)
    if (!std::isfinite(values[k])) return;
  const float width = values[0], height = values[1];
  if (!(width > 0.005f) || !(height > 0.005f)) return;
  zview_tag* view = getcurview();
  zoutdevice* ch = gplot.devicechannel != nullptr ? gplot.devicechannel : view != nullptr ? viewchannel(view) : nullptr;
  if (ch == nullptr) return;
  if (count > kMostTiles) count = kMostTiles;
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  const float ox = transform != nullptr ? transform->tx : 0.0f;
  const float oy = transform != nullptr ? transform->ty : 0.0f;
  for (int k = 0; k < count; ++k) {
    const int column = k % columns, row = k / columns;
    const float x0 = ox + values[3] + static_cast<float>(column) * values[2];
    const float y0 = oy + values[5] + static_cast<float>(row) * values[4];
    const float x1 = x0 + width, y1 = y0 + height;
    side(view, ch, x0, y0, x1, y0);
    side(view, ch, x1, y0, x1, y1);
    side(view, ch, x1, y1, x0, y1);
    side(view, ch, x0, y1, x0, y0);
  }
  if (ch->type == kChannelScreen) flushpolyline();
}
