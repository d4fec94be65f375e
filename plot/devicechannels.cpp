// The plot commands' view of output channels: a device opened by name for a
// plot (an EPSF file for the names EPSF1 to EPSF9, else a plot driver; the
// screen driver draws metafiles and bitmaps), a fresh screen plot, and the
// display keywords applied to a plot's display settings.
#include <strings.h>

#include <cctype>
#include <cstring>

#include "core/lang/message.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/docplots.h"
#include "korvid/outdevices.h"
#include "korvid/plotcore.h"
#include "plot/channels.h"
#include "plot/plotlists.h"
#include "plot/plotoptions.h"
#include "plot/plotstate.h"

// What a plot command holds while its device is open: the channel record
// (which the command itself releases after closing).
struct zdevchannel {
  zoutdevice* device;
};

namespace {

bool epsfname(const char* name) {
  return name != nullptr && std::strlen(name) == 5 && strncasecmp(name, "EPSF", 4) == 0 && name[4] >= '1' &&
         name[4] <= '9';
}

}  // namespace

void opendevicechannel(int kind, const char* name, zdevchannel** channel, zoutdevice** device) {
  *channel = nullptr;
  *device = nullptr;
  const int channelkind = kind == 2 || kind == 3 ? kChannelScreen : epsfname(name) ? kChannelEpsf : kChannelDriver;
  zoutdevice* ch = nullptr;
  openoutdevice(channelkind, name, &ch, nullptr);
  if (ch == nullptr) return;
  ch->extent2 = ch->extent;
  *channel = new zdevchannel{ch};
  *device = ch;
  gplot.devicechannel = ch;
}

void closedevicechannel(zdevchannel** channel) {
  if (channel == nullptr || *channel == nullptr) return;
  zoutdevice* ch = (*channel)->device;
  delete *channel;
  *channel = nullptr;
  if (gplot.devicechannel == ch) gplot.devicechannel = nullptr;
  // The device record is the command's; only what the channel opened is
  // finished here (the EPSF trailer, the driver's end of plot).
  finishoutdevice(ch);
  setoutputfilename("");
}

void newscreenplot(zoutdevice** device) {
  *device = nullptr;
  zview_tag* view = getcurview();
  if (view == nullptr) {
    setmsg("UIPNOC");
    return;
  }
  zoutdevice* ch = nullptr;
  newoutdevice(&ch);
  ch->type = kChannelScreen;
  std::memset(ch->name, 0, sizeof ch->name);
  ch->flags[0] = 0;
  ch->flags[1] = 1;
  ch->transform = ztransform_tag{0, 0, 1, 0, 0, 1};
  ch->extent = viewextent(view);
  ch->extent2 = ch->extent;
  *device = ch;
}

void applystylekeys(zplotoptions** options) {
  if (*options == nullptr) {
    zview_tag* view = getcurview();
    *options = new zplotoptions(view != nullptr ? view->plot.options : zplotoptions{});
  }
  setplotoptions(*options);
}

void freeplotoptions(zplotoptions** options) {
  delete *options;
  *options = nullptr;
}
