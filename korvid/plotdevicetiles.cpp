// A plot on a plot device with the keyword TILE comes out in pages of the
// device's size, laid over the design by the tiled plot; its first value, when
// given, is the tile order code (1 to 8).
#include <cmath>

#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/outdevices.h"
#include "korvid/plotcore.h"
#include "plot/epsftuning.h"
#include "plot/tileplot.h"

bool plotdevicetiles(zdevchannel*, zoutdevice* device, zenviron* env, zseldata* selection,
                     const ztransform_tag* transform) {
  if (!haskey(KEY_TILE) || device == nullptr) return false;
  const zkeyslot& k = keyslot(KEY_TILE);
  int order = 1;
  if (k.valuecount > 0) {
    const float v = getkeyreal(KEY_TILE);
    order = std::isfinite(v) ? static_cast<int>(std::lround(v)) : 0;
    if (order < 1 || order > 8) {
      setmsg("UIDVAL");
      return true;
    }
  }
  ztileparams p{};
  p.width = device->extent.xmax - device->extent.xmin;
  p.height = device->extent.ymax - device->extent.ymin;
  zview_tag* view = getcurview();
  tileplot(device, false, env, selection, transform, nullptr, view != nullptr ? &view->plot.options : nullptr, order,
           p);
  return true;
}
