// The plot target, its device, the paper and the view's plot (see
// plotsetup.h).
#include "korvid/plotsetup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/lang/consoleline.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/cmdwindows.h"
#include "korvid/context.h"
#include "korvid/docplots.h"
#include "korvid/outdevices.h"
#include "korvid/plotcore.h"
#include "korvid/plotdevice.h"
#include "korvid/punchdevice.h"
#include "korvid/screendraw.h"
#include "plot/epsftuning.h"

namespace {

// The TUNE name and DEVSIZE box of the current command, kept here between readtunedevsize and the
// getters.
char gtunename[kPlotNameSize] = "";
bool gdevsize = false;
zcoord_tag gdevsize1{}, gdevsize2{};

// Factor from document units to plot lengths; without a document, or with a scale that is not
// positive, it falls back to 25.4.
float docunit() {
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 25.4f;
}

// Free text s of the command (1-based), cut to the size.
std::string freetext(int s, size_t size) {
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  if (s < 1 || s > slot.textcount) return std::string();
  int length = 0;
  const char* text = cmdtextslot(slot.firsttext + s - 1, &length);
  if (text == nullptr || length <= 0) return std::string();
  return std::string(text, static_cast<size_t>(length)).substr(0, size);
}

// Cuts the text to kPlotNameSize - 1 characters and always ends it with a NUL.
void copyname(char* dest, const std::string& text) {
  const size_t n = text.size() < static_cast<size_t>(kPlotNameSize - 1) ? text.size() : kPlotNameSize - 1;
  std::memcpy(dest, text.data(), n);
  dest[n] = '\0';
}

// The bitmap values of a keyword (a JPEG's quality first when it has five).
void bitmapvalues(int key, zplottarget* t, bool quality) {
  const zkeyslot& k = keyslot(key);
  t->bitmapfirst = k.firstvalue;
  t->bitmapcount = k.valuecount;
  if (quality) {
    // With the quality taken off, the rest begins one value later: five values starting at index
    // 10 leave bitmapfirst 11 and bitmapcount 4. With fewer than five the quality comes from the
    // settings and all the values stay.
    if (k.valuecount >= 5) {
      gwork->bitmapquality = static_cast<int16_t>(std::lround(getkeyreal(key)));
      ++t->bitmapfirst;
      --t->bitmapcount;
    } else {
      gwork->bitmapquality = coresettings->jpegquality;
    }
  }
  t->bitmapsize = t->bitmapcount > 0 ? 1 : 0;
}

zscreenstate* currentstate() {
  zview_tag* view = getcurview();
  return view != nullptr ? viewscreenstate(view) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- tuning

void readtunedevsize() {
  // Both settings are emptied before reading, so a command without the keywords, or one whose
  // reading failed, does not inherit those of an earlier command.
  gtunename[0] = '\0';
  if (haskey(KEY_TUNE)) getkeytext(KEY_TUNE, gtunename, sizeof gtunename);
  if (!msgok()) gtunename[0] = '\0';
  gdevsize = false;
  if (msgok() && haskey(KEY_DEVSIZE)) {
    getkeybox(KEY_DEVSIZE, docunit(), false, &gdevsize1, &gdevsize2);
    gdevsize = msgok();
  }
}

const char* gettunename() { return gtunename; }

// The points are filled in either way; they count only when the result is true.
bool getdevsize(zcoord_tag* p1, zcoord_tag* p2) {
  *p1 = gdevsize1;
  *p2 = gdevsize2;
  return gdevsize;
}

// ---------------------------------------------------------------- target

void readplottarget(zplottarget* t) {
  // Needs the parsed command. When TUNE or DEVSIZE cannot be read the target is left as it was,
  // with the message set, so callers check msgok before going on.
  zwork_tag* w = gwork;
  readtunedevsize();
  if (!msgok()) return;
  t->outputfile[0] = '\0';
  t->devicecount = 0;
  t->devicekind = 0;
  t->devicename[0] = '\0';
  // devicecount counts the ways in which a device was named, the keyword EPSF and the first free
  // text; openplotdevice refuses a command that uses both.
  if (haskey(KEY_EPSF)) {
    t->devicekind = 1;
    copyname(t->devicename, "EPSF1");
    t->devicecount = 1;
  }
  const std::string name = freetext(1, kPlotNameSize - 1);
  if (!name.empty()) {
    copyname(t->devicename, name);
    t->devicekind = 2;
    ++t->devicecount;
    // The names EPSF1 to EPSF9, in either case, count as the keyword does, which gives them an
    // output file below: "epsf3" gets "epsf3O.$$". Any other name stays kind 2, whose further free
    // texts are device requests.
    const bool epsf = name.size() == 5 && (name[0] == 'E' || name[0] == 'e') && (name[1] == 'P' || name[1] == 'p') &&
                      (name[2] == 'S' || name[2] == 's') && (name[3] == 'F' || name[3] == 'f') && name[4] >= '1' &&
                      name[4] <= '9';
    if (epsf) t->devicekind = 1;
  }
  if (t->devicekind == 1) copyname(t->outputfile, std::string(t->devicename) + "O.$$");
  t->bitmapsize = 0;
  t->bitmapfirst = 0;
  t->bitmapcount = 0;
  w->plotscale = 0.0f;
  // The first keyword found in this order decides, so METAFILE wins over BITMAP and both over the
  // other file kinds. The screen is the target only when neither a file kind nor a device was
  // named.
  if (haskey(KEY_METAFILE)) {
    w->devicekind = kTargetMetafile;
  } else if (haskey(KEY_BITMAP)) {
    w->devicekind = kTargetBitmap;
  } else if (haskey(KEY_JPEG)) {
    w->devicekind = kTargetJpeg;
    bitmapvalues(KEY_JPEG, t, true);
  } else if (haskey(KEY_PNG)) {
    w->devicekind = kTargetPng;
    bitmapvalues(KEY_PNG, t, false);
  } else if (haskey(KEY_TIFF)) {
    w->devicekind = kTargetTiff;
    bitmapvalues(KEY_TIFF, t, false);
  } else {
    w->devicekind = t->devicekind == 0 ? kTargetScreen : kTargetDevice;
  }
}

// Closes the channel after a failure without losing its message. The code is set aside and the
// message cleared, so that msgok afterwards tells of the closing alone; if that went well the
// first code comes back, otherwise the closing's own stands. The code is six bytes with no NUL.
void closechannelkeepcode(zdevchannel** channel) {
  char code[6];
  std::memcpy(code, gwork->messagecode, 6);
  clearmsg();
  closedevicechannel(channel);
  if (msgok()) std::memcpy(gwork->messagecode, code, 6);
}

// Opens what readplottarget chose, and so must follow it. Failures are reported through the
// message; a channel already opened is closed again at the end.
void openplotdevice(zplottarget* t) {
  zwork_tag* w = gwork;
  t->openedtype = 0;
  if (t->devicecount >= 2) {
    setmsg("UIKDEV");
    return;
  }
  const int kind = w->devicekind;
  if (kind == kTargetScreen) {
    const zdoc_tag* doc = getcurdoc();
    zview_tag* view = getcurview();
    if (doc == nullptr || (doc->loaded & 0xff) == 0 || view == nullptr) {
      setmsg("UIPNOC");
      return;
    }
    // A reused plot keeps its settings in a new record copied from the old one, detached from the
    // old record's list by clearing next. No device is opened for it below. Otherwise the old plot
    // is dropped altogether before the new one is made.
    if (t->reuse != 0) {
      const zoutdevice* old = viewplotdevice();
      newoutdevice(&t->device);
      if (old != nullptr) *t->device = *old;
      t->device->next = nullptr;
      idelitemlist_impl(&view->itemlist);
    } else {
      resetviewplot();
    }
  } else if (haskey(KEY_OUTPUT)) {
    getkeypath(KEY_OUTPUT, t->outputfile);
  } else if (haskey(KEY_DEVICE)) {
    getkeypath(KEY_DEVICE, t->devicename);
  }
  if (msgok() && t->reuse == 0) {
    if (kind >= kTargetJpeg) {
      // A bitmap file's paper is its size in pixels.
      const float width = t->bitmapcount >= 1 ? cmdvalue(t->bitmapfirst) : 0.0f;
      const float height = t->bitmapcount >= 2 ? cmdvalue(t->bitmapfirst + 1) : 0.0f;
      // Written as a negated test so that a value that is not a number fails too. A missing size
      // counts as 0 and is refused as well; 800 and 600 give a paper from 0 to 800 by 0 to 600. No
      // channel is opened for these kinds.
      if (!(width >= 1.0f && height >= 1.0f && width <= 100000.0f && height <= 100000.0f)) {
        setmsg("UIDVAL");
        return;
      }
      newoutdevice(&t->device);
      t->paper = zsize_tag{0.0f, width, 0.0f, height};
      t->device->extent = t->paper;
      t->device->extent2 = t->paper;
      t->device->flags[0] = 1;  // the area is fixed
      return;
    }
    if (kind == kTargetScreen) {
      newscreenplot(&t->device);
    } else {
      const char* name = t->devicename;
      // A device that writes a file (EPSF) writes the plot's output file.
      setoutputfilename(t->outputfile);
      opendevicechannel(kind, name, &t->channel, &t->device);
    }
  }
  if (msgok() && t->device != nullptr) {
    t->openedtype = t->device->type;
    if (haskey(KEY_SOFTSTYLE)) t->device->flag4 = 1;
  }
  if (msgok() && t->devicekind == 2) {
    // The further free texts are control requests for the device.
    const zkeyslot& free = keyslot(kFreeValuesKey);
    // Text 1 was the device name, so requests start at text 2; the first one refused ends the
    // loop.
    for (int s = 2; s <= free.textcount && msgok(); ++s) {
      int length = 0;
      const char* value = cmdtextslot(free.firsttext + s - 1, &length);
      if (length > kControlTextMax) {
        setmsg("UITBUF");
      } else if (t->openedtype != 2 || t->device == nullptr) {
        setmsg("UDVCTL");
      } else {
        // The code starts blank, and a first character that is no longer blank means the request
        // failed.
        char code[7] = "      ";
        plotdevicecontrol(static_cast<zplotdevice*>(t->device->device), 0, code);
        if (code[0] != ' ') setmsg(code);
      }
      // The message names the request the device did not take.
      if (!msgok() && value != nullptr)
        setmsgfilename(std::string(value, static_cast<size_t>(std::clamp(length, 0, kControlTextMax))).c_str());
    }
  }
  if (!msgok()) closechannelkeepcode(&t->channel);
}

// PAPer takes the lower left corner of the part to use, and optionally its upper right corner,
// both counted from the lower left of the current paper. Values are pixels for bitmap files and
// document units otherwise. Without the keyword the paper stays as it is.
void plotpaperoffset(zplottarget* t) {
  if (!haskey(KEY_PAPER)) return;
  const zkeyslot& k = keyslot(KEY_PAPER);
  const float f = gwork->devicekind >= kTargetJpeg ? 1.0f : docunit();
  const bool two = k.valuecount >= 4;
  if (k.valuecount < 2) {
    setmsg("UIDMIS");
    return;
  }
  const zcoord_tag p{cmdvalue(k.firstvalue) * f, cmdvalue(k.firstvalue + 1) * f};
  zsize_tag& paper = t->paper;
  // The corner may lie slightly before the low edge but must stay short of the high one: on a
  // paper from 0 to 210, values from -0.3 to 209.9 pass.
  const auto outside = [](float v, float low, float high) { return v < low - 0.3f || v > high - 0.1f; };
  if (outside(p.x, paper.xmin, paper.xmax) || outside(p.y, paper.ymin, paper.ymax)) {
    setmsg("UPLPAP");
    return;
  }
  if (t->bitmapsize == 0) {
    if (paper.xmin < 0.0f) paper.xmin = 0.0f;
    if (paper.ymin < 0.0f) paper.ymin = 0.0f;
  }
  // The far corner is set before the minimum moves, as both count from the old minimum. With a
  // unit of 1 and a paper starting at 0, the values 10, 20, 100, 50 leave x from 10 to 100 and y
  // from 20 to 50. With two values only the minimum moves and the paper shrinks.
  if (two) {
    paper.xmax = paper.xmin + cmdvalue(k.firstvalue + 2) * f;
    paper.ymax = paper.ymin + cmdvalue(k.firstvalue + 3) * f;
  }
  paper.xmin += p.x;
  paper.ymin += p.y;
}

int grainsetting(zdoc_tag* doc, const ztransform_tag* transform) {
  float v = 0.0f;
  // A document without the variable is no error here, so the message is cleared and the plot goes
  // on without a grain.
  if (doc == nullptr || getrealvarbyname(doc, "GRAIN", &v) <= 0) {
    clearmsg();
    return 0;
  }
  int grain = static_cast<int>(std::lround(v));
  if (grain != 1 && grain != 2) return 0;
  // When the transform turns the plot nearer to a quarter turn than to upright or upside down, the
  // two directions change places: 3 - 1 is 2 and 3 - 2 is 1.
  if (transform != nullptr && std::fabs(transform->m12) > std::fabs(transform->m11)) grain = 3 - grain;
  return grain;
}

void plotgrain(zdoc_tag* doc, zoutdevice* device, const ztransform_tag* transform) {
  const int grain = grainsetting(doc, transform);
  if (grain == 0 || device == nullptr || device->device == nullptr) return;
  plotdevicesetint(static_cast<zplotdevice*>(device->device), 1505, grain);
}

void printworkingpath() {
  const zview_tag* view = getcurview();
  outtext(":");
  if (view == nullptr) return;
  char path[4096];
  getenvironpath(&view->workenv, path, sizeof path);
  // The colon is already out, so those leading the path are skipped and exactly one is shown.
  const char* p = path;
  while (*p == ':') ++p;
  outtext(p);
}

// ---------------------------------------------------------------- the view's plot

bool viewplotted() {
  const zdoc_tag* doc = getcurdoc();
  const zview_tag* view = getcurview();
  return doc != nullptr && doc->displayed != 0 && view != nullptr;
}

zoutdevice* viewplotdevice() {
  const zview_tag* view = getcurview();
  return view != nullptr && view->screenstate != nullptr ? view->screenstate->plotrecord : nullptr;
}

// With the GUI running but no graphics window open there is nothing to clear.
void clearplot() {
  if (getguirunning() != 0 && graphicswindowid() == qb::kNoWindow) return;
  clearscreen();
}

// Forgets the plot of the current view: its device record, item list and filter. The displayed
// mark is tested first and cleared last, so a second call finds nothing more to free.
void resetviewplot() {
  zwork_tag* w = gwork;
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  // CLEAR with SELECTION leaves the picture on the screen, though the records behind it are still
  // dropped.
  if (!(w->parsedcmd.cmdcode == VERB_CLEAR && haskey(KEY_SELECTION))) clearplot();
  if (doc != nullptr && doc->displayed != 0 && view != nullptr) {
    if (zscreenstate* s = view->screenstate) freeoutdevice(&s->plotrecord);
    idelitemlist_impl(&view->itemlist);
    idelseldata_impl(&view->viewfilter);
    // No execution level may go on picking from a plot that is gone, so pick devices 1 and 2 are
    // reset; other values stay.
    for (int l = 0; l < kExecLevels; ++l)
      if (w->execlevels[l].pickdevice == 1 || w->execlevels[l].pickdevice == 2) w->execlevels[l].pickdevice = 0;
  }
  if (doc != nullptr) doc->displayed = 0;
}

// Makes a finished plot the view's own. The device passes to the view, or is freed when there is
// no view to hold it, so the caller must not free it. Selection and items are moved out of the
// caller's variables, while the environment is copied. A null transform, environment or item list
// keeps what the view has; a null selection leaves its filter emptied.
void setviewplot(zoutdevice* device, const ztransform_tag* transform, zseldata* selection, zitem** items,
                 const zenviron* env) {
  zview_tag* view = getcurview();
  zdoc_tag* doc = getcurdoc();
  zscreenstate* s = currentstate();
  if (view == nullptr || s == nullptr) {
    freeoutdevice(&device);
    return;
  }
  // The view may be handed the record it already holds, which must not be freed then.
  if (s->plotrecord != device) freeoutdevice(&s->plotrecord);
  s->plotrecord = device;
  if (transform != nullptr) view->disptrans1 = *transform;
  idelseldata_impl(&view->viewfilter);
  if (selection != nullptr) {
    view->viewfilter = *selection;
    // The view now owns the blocks and windows; the pointers are cleared so that releasing the
    // caller's selection cannot free them a second time.
    selection->blocks = nullptr;
    selection->windows = nullptr;
    iinitseldata_impl(selection);
  }
  if (env != nullptr) icopyenviron_impl(env, &view->dispenv);
  if (items != nullptr) {
    idelitemlist_impl(&view->itemlist);
    view->itemlist = *items;
    *items = nullptr;
  }
  s->wnd.shown = 1;
  if (doc != nullptr) doc->displayed = 1;
}

// Paints again from the filter and transform stored in the view, and does nothing while an error
// message is pending.
void redrawplot() {
  zview_tag* view = getcurview();
  if (view == nullptr) return;
  if (!msgok()) return;
  // OFF draws the plot again without marking the view for a refresh.
  if (!haskey(KEY_OFF)) view->refresh = 1;
  paintsection(&view->workenv, &view->viewfilter, &view->disptrans1);
  flushpolyline();
}
