/*
 * Opens, uses and closes channel records, switching on the record's type to reach the matching
 * back end. openoutdevice builds a record, applies any transform stored for its name, opens the
 * back end and turns the extent into the coordinates callers draw in; finishoutdevice drains the
 * plot queue and ends the back end's output, and closeoutdevice also releases the record. Fills
 * and line styles are brackets: a begin or set call, the segments, then the matching end call on
 * the same channel. Failures are left in the shared message state, while gwork and gplot supply
 * the device kind and the pen and EPSF state.
 */
#include "plot/channels.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/fonts.h"
#include "core/style/plotstyles.h"
#include "korvid/context.h"
#include "korvid/outdevices.h"
#include "korvid/plotdevice.h"
#include "korvid/punchdevice.h"
#include "korvid/screendraw.h"
#include "korvid/viewdraw.h"
#include "korvid/viewmarkers.h"
#include "plot/epsfplot.h"
#include "plot/epsftuning.h"
#include "plot/epswriter.h"
#include "plot/patterns.h"
#include "plot/plotstate.h"

namespace {

struct zsettingsblock {
  char name[kOutDeviceNameSize];
  ztransform_tag transform;
};
std::vector<zsettingsblock> gsettings;

bool highlightmode() { return gwork->highlightdrawing != 0; }

// Negates the pen while flags[0] is set, so 30 becomes -30. During highlight drawing the flag is
// ignored and the pen stays as given.
int screenpen(const zoutdevice* ch, int pen) {
  return ch->flags[0] != 0 && !highlightmode() ? -pen : pen;
}

// The cast is unchecked and holds only for kChannelDriver records: a punch record keeps a
// zpunchchannel in the same field.
zplotdevice* driverof(const zoutdevice* ch) { return static_cast<zplotdevice*>(ch->device); }

}  // namespace

void setdevicesettings(const char* name, const ztransform_tag* transform) {
  // The zero fill and the copy of one character less than the field give every name a terminator
  // and zero padding, which the whole-field memcmp in openoutdevice depends on. A name that is too
  // long is cut alike on both sides and still matches.
  zsettingsblock b{};
  std::strncpy(b.name, name, kOutDeviceNameSize - 1);
  b.transform = *transform;
  gsettings.push_back(b);
}

void cleardevicesettings() { gsettings.clear(); }

int plotpenof(int code) {
  // The override needs both the switch and a positive count: a count of 3 gives pen 30 whatever
  // the code. Otherwise the first value decodepen returns is the pen.
  if (gplot.penoverride && gplot.overridecount > 0) return gplot.overridecount * 10;
  int a = 0, b = 0, c = 0;
  decodepen(code, &a, &b, &c);
  return a;
}

zsize_tag viewextent(const zview_tag* view) {
  const zscreenstate* s = view != nullptr ? view->screenstate : nullptr;
  const float w = s != nullptr ? static_cast<float>(s->wnd.width) : 0.0f;
  const float h = s != nullptr ? static_cast<float>(viewpixelheight(view)) : 0.0f;
  // Below device kind 4 a pixel counts as 0.29 plot units, so a window 1000 pixels wide is 290
  // units wide; from kind 4 on it counts as one. A view without a screen state gives an extent of
  // zeros.
  const float unit = gwork->devicekind >= 4 ? 1.0f : 0.29f;
  return zsize_tag{0.0f, w * unit, 0.0f, h * unit};
}

void openoutdevice(int kind, const char* name, zoutdevice** out, int* flag) {
  // Set on entry whatever follows, so callers must tell success from *out.
  if (flag != nullptr) *flag = 1;
  *out = nullptr;
  zoutdevice* ch = nullptr;
  newoutdevice(&ch);
  std::memset(ch->name, 0, sizeof ch->name);
  if (name != nullptr) std::strncpy(ch->name, name, kOutDeviceNameSize - 1);
  ch->type = kind;
  ch->flags[0] = 0;
  // The first block stored under the name wins; without a match the record keeps the transform it
  // was created with.
  for (const zsettingsblock& b : gsettings)
    if (std::memcmp(b.name, ch->name, kOutDeviceNameSize) == 0) {
      ch->transform = b.transform;
      break;
    }
  switch (kind) {
    case kChannelScreen:
      if (gwork->devicekind > 1) {
        // Above device kind 1 no window is cleared or measured: the record gets a nominal extent
        // of 0 to 99 with the clip flag off.
        ch->extent = zsize_tag{0, 99, 0, 99};
        ch->flags[1] = 0;
      } else {
        clearplotscreen();
        setpaintmargins();
        ch->extent = viewextent(getcurview());
        if (getcurview() != nullptr) getcurview()->plot.pendingredraw = 0;
        ch->flags[1] = 1;
      }
      break;
    case kChannelEpsf:
      ch->flags[1] = 1;
      loadepsftuning(ch->name);
      {
        // A writer that names no driver cannot take the plot.
        char tag[16] = {};
        epsouttag(tag);
        if (tag[0] == '\0') setmsg("NODRIV");
      }
      // The page less its margins: entries 0 and 1 are taken off the low and high x sides, 2 and 3
      // off the low and high y sides. A page 600 wide with margins[1] at 20 ends at x 580.
      ch->extent = zsize_tag{gepsf.margins[0], gepsf.pagewidth - gepsf.margins[1], gepsf.margins[2],
                             gepsf.pageheight - gepsf.margins[3]};
      break;
    case kChannelDriver: {
      zplotdevice* device = nullptr;
      int clip = 1;
      char code[6];
      // Six blanks stand for no error; a driver call reports one by changing the first character.
      // The same convention holds for the other driver calls below.
      std::memset(code, ' ', 6);
      opendriverdevice(ch->name, &device, &ch->extent, &clip, code);
      if (code[0] != ' ') setmsg(code);
      ch->device = device;
      ch->flags[1] = static_cast<uint8_t>(clip);
      break;
    }
    case kChannelPunch: {
      ch->flags[1] = 0;
      ch->extent = zsize_tag{-1e11f, 1e11f, -1e11f, 1e11f};
      zpunchchannel* punch = nullptr;
      openpunchchannel(ch->name, &punch);
      if (msgok()) ch->device = punch;
      break;
    }
    default:
      setmsg("ADVINV");
      break;
  }
  // The message state decides, not a return value, so every failure in the switch ends here. A
  // driver that did open is closed before its record goes, and its closing code is dropped so that
  // the first message stands.
  if (!msgok()) {
    if (kind == kChannelDriver && ch->device != nullptr) {
      zplotdevice* d = driverof(ch);
      char code[6];
      closeplotdevice(&d, code);
    }
    freeoutdevice(&ch);
    return;
  }
  // Up to here the extent is in the device's coordinates. Taking two opposite corners back through
  // the transform gives the area in the caller's coordinates: under a scale of 2, a device range
  // of 0 to 200 becomes 0 to 100.
  zcoord_tag lo, hi;
  const ztransform_tag& t = ch->transform;
  untranspoint(ch->extent.xmin, ch->extent.ymin, &t, &lo);
  untranspoint(ch->extent.xmax, ch->extent.ymax, &t, &hi);
  ch->extent = zsize_tag{lo.x, hi.x, lo.y, hi.y};
  *out = ch;
}

void finishoutdevice(zoutdevice* ch) {
  if (ch == nullptr || ch->type == kChannelScreen) return;
  // Waiting elements have to be drawn before the switch below, which writes the EPSF trailer or
  // closes the driver they would go to.
  if (ch->type >= 1 && ch->type <= 3) flushplotbuffer(getcurview(), ch);
  switch (ch->type) {
    case kChannelEpsf:
      finishepsfoutput();
      clearfontplotmarks();
      break;
    case kChannelDriver: {
      zplotdevice* d = driverof(ch);
      char code[6];
      std::memset(code, ' ', 6);
      closeplotdevice(&d, code);
      ch->device = nullptr;
      // A closing code is reported only when no message is pending, so it cannot replace an
      // earlier failure.
      if (code[0] != ' ' && msgok()) setmsg(code);
      break;
    }
    case kChannelPunch: {
      zpunchchannel* punch = static_cast<zpunchchannel*>(ch->device);
      closepunchchannel(&punch);
      ch->device = nullptr;
      break;
    }
    default:
      setmsg("ADVINV");
      break;
  }
}

void closeoutdevice(zoutdevice** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  zoutdevice* ch = *slot;
  if (ch->type == kChannelScreen) {
    // A screen record is released here only at device kind 3; otherwise the slot keeps it and it
    // stays usable.
    if (gwork->devicekind == 3) freeoutdevice(slot);
    return;
  }
  finishoutdevice(ch);
  freeoutdevice(slot);
}

void newscreendevicefor(zview_tag* view) {
  if (view == nullptr) return;
  // A fresh record replaces the view's old one, so that nothing a plot set
  // on it (pen-digit styles, a driver, a transform) stays.
  if (view->plot.channel != nullptr) freeoutdevice(&view->plot.channel);
  newoutdevice(&view->plot.channel);
  zoutdevice* ch = view->plot.channel;
  ch->type = kChannelScreen;
  ch->extent = viewextent(view);
  ch->extent2 = ch->extent;
  view->plot.pendingredraw = 0;
}

void newscreendevice() { newscreendevicefor(getcurview()); }

void clearplotscreen() {
  if (getguirunning() != 0 && getoutputdc() == nullptr) return;
  if (getoutputdc() != nullptr) clearscreen();
}

// Expects a pen that is already decoded, not a plot code. A null channel draws nothing, and a kind
// without a case, such as the punch, leaves ADVPLT.
void plotsegment(zview_tag* view, zoutdevice* ch, const zgeomline* line, int pen) {
  if (ch == nullptr) return;
  switch (ch->type) {
    case kChannelScreen:
      drawscreenitem(view, line, screenpen(ch, pen));
      break;
    case kChannelEpsf:
      plotepsfsegment(line, pen);
      break;
    case kChannelDriver: {
      char code[6];
      std::memset(code, ' ', 6);
      plotdeviceitem(driverof(ch), line, pen, code);
      if (code[0] != ' ') setmsg(code);
      break;
    }
    default:
      setmsg("ADVPLT");
      break;
  }
}

void plottextdirect(zview_tag* view, zoutdevice* ch, const char* text, int length, zcoord_tag position,
                    const ztextplace* place, int code) {
  if (ch == nullptr) return;
  const int pen = plotpenof(code);
  switch (ch->type) {
    case kChannelScreen: {
      const float size[3] = {place->height, place->angle, place->slant};
      drawscreentext(view, text, length, position, size, screenpen(ch, pen));
      break;
    }
    case kChannelDriver: {
      zcoord_tag p;
      // The driver call is given no transform, so the position is mapped here first.
      transpoint(position.x, position.y, &ch->transform, &p);
      // A text has one height, so it takes the mean of the two axis scales: with 2 and 4, a height
      // of 10 becomes 30.
      const float h = place->height * (ch->transform.m11 + ch->transform.m22) / 2;
      char c[6];
      std::memset(c, ' ', 6);
      plotdevicetext(driverof(ch), text, length, p, h, place->angle, pen, c);
      if (c[0] != ' ') setmsg(c);
      break;
    }
    default:
      setmsg("ADVPLT");
      break;
  }
}

void beginfillarea(zoutdevice* ch) {
  if (ch == nullptr) return;
  switch (ch->type) {
    case kChannelScreen: beginpolygon(); break;
    case kChannelEpsf:
      // The style flag stays raised while the outline's segments are plotted and is lowered in
      // endfillarea, so the two calls must be paired.
      gplot.epsfstyleactive = 1;
      gplot.epsfpathopen = 0;
      epsfmarker("F", 10, 0.0f);
      break;
    case kChannelDriver: plotdevicesetint(driverof(ch), kReqFillPath, 1); break;
    default: break;
  }
}

void endfillarea(zoutdevice* ch) {
  if (ch == nullptr) return;
  switch (ch->type) {
    case kChannelScreen: fillpolygon(); break;
    case kChannelEpsf:
      // The path is marked open just before endepsfpath, and the style flag is dropped only after
      // that call.
      gplot.epsfpathopen = 1;
      endepsfpath();
      gplot.epsfstyleactive = 0;
      break;
    case kChannelDriver: plotdevicesetint(driverof(ch), kReqFillPath, 0); break;
    default: break;
  }
}

void setlinestyle(zoutdevice* ch, int style, int cap, float width) {
  if (ch == nullptr) return;
  switch (ch->type) {
    case kChannelScreen: {
      // Below device kind 4 the width is turned from plot units into pixels, the inverse of the
      // factor in viewextent, and rounded to the nearest: 1.0 gives 3.45 and so 3, while 0.1 gives
      // 0.
      const float w = gwork->devicekind < 4 ? width / 0.29f : width;
      setpenshape(style, cap, static_cast<int>(w + 0.5f));
      break;
    }
    case kChannelEpsf:
    case kChannelPunch:
      if (gplot.epsfoutput) {
        gplot.epsfstyleactive = 1;
        // Style and cap share one number: style 2 with cap 1 gives 6. While both stay within 0 to
        // 2, each pair has its own number from 1 to 9.
        epsfmarker("S", style + 3 * cap + 1, width);
        gplot.epsfpathopen = 0;
      }
      break;
    case kChannelDriver:
      plotdevicesetint(driverof(ch), kReqStrokePath, 1);
      plotdevicesetint(driverof(ch), kReqLineCap, cap);
      plotdevicesetint(driverof(ch), kReqLineJoin, style);
      plotdevicesetreal(driverof(ch), kReqPenWidth, width);
      break;
    default: break;
  }
}

void endlinestyle(zoutdevice* ch) {
  if (ch == nullptr) return;
  switch (ch->type) {
    case kChannelScreen:
      setpenshape(0, 0, 1);
      resetpen();
      break;
    case kChannelEpsf:
    case kChannelPunch:
      // The same test as in setlinestyle: gplot.epsfoutput must not change between the two calls,
      // or a style would be opened without being ended.
      if (gplot.epsfoutput) {
        gplot.epsfpathopen = 1;
        endepsfpath();
        gplot.epsfstyleactive = 0;
      }
      break;
    case kChannelDriver: plotdevicesetint(driverof(ch), kReqStrokePath, 0); break;
    default: break;
  }
}

void setplotcolour(zoutdevice* ch, float c, float m, float y, float k) {
  if (ch == nullptr) return;
  if (ch->type == kChannelDriver) {
    plotdevicesetreal(driverof(ch), kReqCyan, c);
    plotdevicesetreal(driverof(ch), kReqMagenta, m);
    plotdevicesetreal(driverof(ch), kReqYellow, y);
    plotdevicesetreal(driverof(ch), kReqBlack, k);
    return;
  }
  // For the other kinds the switch, not the channel type, decides: the mapped colour is written
  // only while gplot.epsfoutput is set. A driver gets the four components unmapped.
  if (gplot.epsfoutput) {
    float mc, mm, my, mk;
    mapcolour(c, m, y, k, &mc, &mm, &my, &mk);
    setepsfcolour(mc, mm, my, mk);
  }
}

void resetplotcolour(zoutdevice* ch) {
  if (ch == nullptr) return;
  // Other kinds are left as they are, so a colour set for EPSF output is not undone here.
  if (ch->type == kChannelScreen) resetcolors();
  else if (ch->type == kChannelDriver) plotdevicesetreal(driverof(ch), kReqCmykOff, 0.0f);
}
