// PLOt, MPLOt, REPlot, REZoom, ZOOm, WINdow and WINTITLE (see plotcmds.h).
#include "korvid/plotcmds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/geom/transform.h"
#include "core/graphics/highlight.h"
#include "core/graphics/imagefiles.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/cmdtransform.h"
#include "core/lang/consoleline.h"
#include "core/lang/evaluate.h"
#include "core/lang/formrecords.h"
#include "core/lang/handlers.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/runsets.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/itemlist.h"
#include "core/model/l1refs.h"
#include "core/model/outstages.h"
#include "core/model/search.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/cmdoptions.h"
#include "korvid/cmdwindows.h"
#include "korvid/context.h"
#include "korvid/docplots.h"
#include "korvid/handlers.h"
#include "korvid/inputevents.h"
#include "korvid/outdevices.h"
#include "korvid/plotcore.h"
#include "korvid/prompts.h"
#include "korvid/screendraw.h"
#include "korvid/tuning.h"
#include "korvid/viewmarkers.h"
#include "plot/echoview.h"
#include "plot/plotoptions.h"

namespace {

// Plotting units per window pixel. A window 1000 pixels wide counts as 290 units; windowarea,
// repaintarea and refreshplotwindow must share this factor or refits and damage areas would not
// match the plot.
constexpr float kPixel = 0.29f;
// setupplotarea refuses a finished transform whose scale lies outside these two limits. The upper
// one also stands in for the fit along an axis on which the extent has no size.
constexpr float kScaleMin = 0.0001f;
constexpr float kScaleMax = 10000.0f;
// Characters without the terminator; plotcommand's buffer is one byte longer.
constexpr int kCommentMax = 131;
constexpr int kTab = 9;

// Translation first, then the matrix terms row by row. Measuring through it gives an extent in its
// own coordinates, which fittransform expects.
const ztransform_tag kIdentityTransform{0, 0, 1, 0, 0, 1};

// The section path of the last screen plot (FILe compares with it).
std::string gplotsection;
// Written together with gplotsection when a plot is installed on the screen, so the two describe
// the same plot. Empty when that PLOt named no file.
char gplotfile[kPlotNameSize] = "";
// The first refit after start-up fits the design to the window.
bool gfirstrefit = true;

float docunit() {
  // The result is above zero in every case, so callers may divide by it: no document, or a unit
  // scale of zero or less, gives 25.4.
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 25.4f;
}

// Rests on the order of the target kinds: those from kTargetJpeg upwards are picture files. A new
// kind has to be placed on the right side of it.
bool bitmapkind(int kind) { return kind >= kTargetJpeg; }

// The four matrix terms times s.
void scaleterms(ztransform_tag* t, float s) {
  t->m11 *= s;
  t->m12 *= s;
  t->m21 *= s;
  t->m22 *= s;
}

// The members run xmin, xmax, ymin, ymax. A window of 800 by 600 pixels gives 232 by 174 units,
// and a view without a screen state gives an area of no size.
zsize_tag windowarea(const zview_tag* view) {
  const zscreenstate* s = view != nullptr ? view->screenstate : nullptr;
  if (s == nullptr) return zsize_tag{0, 0, 0, 0};
  return zsize_tag{0.0f, s->wnd.width * kPixel, 0.0f, s->wnd.height * kPixel};
}

// The extent the plot is fitted to: the section's items under the filter,
// mapped through the transform (without its translation when linear). Not
// the plot helpers' plotextent, which takes the section's stored extent
// whole: a filtered plot fits what it draws.
bool fitextent(const zenviron* env, const zseldata* filter, const ztransform_tag& transform, zsize_tag* out) {
  zsize_tag e{};
  if (env == nullptr || env->node == nullptr || searchextent(env, filter, &e) == 0) {
    // The output is emptied on failure, so refreshplotwindow can ignore the return value and let
    // fittransform test the extent instead.
    clearextent(out);
    return false;
  }
  itransextent_impl(&transform, &e, out);
  return !isextentempty(out);
}

// Keeps the current message code over a step that may set its own.
struct zcodekeeper {
  char code[6];
  // The code is cleared as well as saved, because steps that test msgok would otherwise do nothing
  // while an error or a stop is pending.
  zcodekeeper() { std::memcpy(code, gwork->messagecode, 6); clearmsg(); }
  // A message set by the guarded step wins over the saved one. With ZZSTOP saved, a redraw without
  // trouble brings ZZSTOP back, while a failing redraw leaves its own code. Nothing is restored
  // unless this is called; there is no destructor to do it.
  void restore() {
    if (msgok()) std::memcpy(gwork->messagecode, code, 6);
  }
};

// The RGB rows of a bitmap target, each padded to rowbytes.
std::vector<uint8_t> bitmaprows(const zbitmapplot& record) {
  std::vector<uint8_t> rows;
  if (record.bitmap == nullptr) return rows;
  const qb::rastersurface& s = *record.bitmap->surface();
  // Zero filling leaves the padding at the end of each row defined, since only width * 3 bytes are
  // copied into it.
  rows.assign(static_cast<size_t>(record.rowbytes) * static_cast<size_t>(record.height), 0);
  // Source and copy may have different row lengths, so each row is found through its own stride
  // and copied separately.
  for (int32_t y = 0; y < record.height; ++y)
    std::memcpy(rows.data() + static_cast<size_t>(record.rowbytes) * static_cast<size_t>(y),
                s.bits() + static_cast<int64_t>(s.stride()) * y, static_cast<size_t>(record.width) * 3);
  return rows;
}

// Restores the drawing target of a bitmap and drops the picture unwritten.
void dropbitmap(zbitmapplot* record) {
  record->filetype = 6;
  // The drop often follows a failed or stopped paint. The keeper lets the clean-up run with a
  // clear message and then puts the cause back for the user to see.
  zcodekeeper keep;
  finishbitmap(record, nullptr);
  record->bitmap.reset();
  keep.restore();
}

// The command's variables: xmin, ymin, xmax, ymax of an area.
void setareavariables(const zsize_tag& area) {
  zdoc_tag* doc = getcurdoc();
  const zparsedcmd& pc = gwork->parsedcmd;
  const float unit = docunit();
  // The order is xmin, ymin, xmax, ymax, unlike the member order of zsize_tag. Values leave in
  // document units: with a unit of 25.4, a paper edge at 254 is stored as 10.
  const float values[4] = {area.xmin / unit, area.ymin / unit, area.xmax / unit, area.ymax / unit};
  // Fewer than four names is allowed and sets just the leading values; the first variable that
  // fails ends the loop.
  for (int i = 0; i < 4 && i < pc.varnamecount && msgok(); ++i) setrealvar(doc, &pc.varnames[i], 1, values[i]);
}

// The plot drawn again through the chosen transform: end the old plot,
// open a screen plot, paint, install.
// The section on the screen, which PLOt SEC may have made another than the
// working one; a design read for one plot alone is gone once it is drawn,
// so such a plot is drawn again from the working section.
const zenviron* plotenviron(const zview_tag* view) {
  // The result points into the view itself, so callers copy it before the view's plot is reset or
  // replaced.
  const bool own = view->dispenv.node != nullptr && view->dispenv.auxflag == 0;
  return own ? &view->dispenv : &view->workenv;
}

void replotwith(const ztransform_tag& transform, bool stylekeys) {
  zview_tag* view = getcurview();
  if (view == nullptr) return;
  // The old items are unhooked before resetviewplot and freed as the last step, after the new plot
  // has been painted.
  zitem* detached = view->itemlist;
  view->itemlist = nullptr;
  zenviron env{};
  // Section and filter are copied while the view still describes the old plot; everything after
  // resetviewplot works from these copies.
  icopyenviron_impl(plotenviron(view), &env);
  zseldata filter{};
  iinitseldata_impl(&filter);
  icopyseldata_impl(&view->viewfilter, &filter);
  zplotoptions* options = nullptr;
  resetviewplot();
  // The replot verbs' display words change the view's block from here on;
  // a window refresh draws with the block as it stands.
  const zplotoptions keptoptions = view->plot.options;
  if (stylekeys) {
    applystylekeys(&options);
    if (msgok() && options != nullptr) view->plot.options = *options;
  }
  bool installed = false;
  zoutdevice* device = nullptr;
  if (msgok()) newscreenplot(&device);
  if (msgok()) {
    paintsection(&env, &filter, &transform);
    flushpolyline();
  }
  // A stop by the user counts as a finished plot here: what was drawn so far is installed. Other
  // messages leave the view without a new plot.
  if (msgok() || msgis("ZZSTOP")) {
    setviewplot(device, &transform, &filter, nullptr, &env);
    // The view has taken the device over. Clearing the pointer keeps freeoutdevice below from
    // freeing it; that call is for the paths on which nothing was installed.
    device = nullptr;
    installed = true;
    // A stopped plot keeps its stop code through the transients.
    zcodekeeper keep;
    redrawtransients();
    keep.restore();
  }
  // Without a new plot the view gets back the display options it had before the style words were
  // applied.
  if (!installed) view->plot.options = keptoptions;
  freeoutdevice(&device);
  freeplotoptions(&options);
  idelseldata_impl(&filter);
  idelitemlist_impl(&detached);
}

}  // namespace

// ---------------------------------------------------------------- scale

float askplotscale(float scale) {
  for (;;) {
    resetlinecount();
    outtext("  Change scale [");
    outnumber(scale, 0, 4);
    outtext("] ? ");
    flushconsole();
    readanswerline(nullptr);
    // End of input accepts the offered scale without an error, so the loop cannot go on asking a
    // source that has no more lines.
    if (msgis("UIFEOF")) {
      clearmsg();
      return scale;
    }
    // Other read failures also return the offered scale but leave the message set; fitplotscale
    // tests it before placing anything.
    if (!msgok()) return scale;
    int16_t n = 0;
    const char* a = answertext(&n);
    // The answer comes with a length, so it is copied into a terminated string for evalrealcode. A
    // negative length becomes an empty string.
    const std::string text(a, static_cast<size_t>(n > 0 ? n : 0));
    float value = 0.0f;
    if (evalrealcode(text.c_str(), &value)) return value;
    // An answer without a value keeps the offered scale. Any other error in the expression is
    // cleared and the question is put again.
    if (msgis("UIDMIS")) {
      clearmsg();
      return scale;
    }
    clearmsg();
  }
}

void fitplotscale(zplotsetup* setup) {
  zwork_tag* w = gwork;
  zplottarget& t = setup->target;
  const int kind = w->devicekind;
  ztransform_tag linear = setup->transform;
  // The extent is measured without the translation, because the placing further down works out a
  // new one from it.
  linear.tx = linear.ty = 0.0f;
  zsize_tag e{};
  const bool have = fitextent(setup->env, setup->filter, linear, &e);
  // With nothing to fit, the transform stays as plotplacement left it and fitted stays false,
  // which tells setupplotarea to shift a screen plot to the paper's corner itself.
  if (!have && !haskey(KEY_WINDOW)) return;
  setup->fitted = true;
  float scale = 1.0f;
  // Margins on each side of the plot, in paper units. They are taken off twice per axis below,
  // once for each edge.
  float mx = 1.0f, my = 1.0f;
  const bool bitmap = bitmapkind(kind) || haskey(KEY_BITMAP);
  bool adjust = false;
  if (setup->originrelative && t.reuse == 0 && have) {
    if (!bitmapkind(kind) || t.bitmapcount < 3) {
      if (haskey(KEY_SN)) {
        mx = 12.0f;
        my = 4.0f;
      } else if (haskey(KEY_LN)) {
        mx = 6.0f;
        my = 4.0f;
      }
    } else {
      // The third value given with a bitmap sets one margin for both axes, and a fourth value
      // other than zero asks for the paper to be trimmed to the plot.
      mx = my = cmdvalue(t.bitmapfirst + 2);
      adjust = t.bitmapcount >= 4 && cmdvalue(t.bitmapfirst + 3) != 0.0f;
    }
    if (bitmap) w->penwidthfactor = penwidthfactorof(static_cast<int32_t>(t.paper.xmax - t.paper.xmin),
                                                     static_cast<int32_t>(t.paper.ymax - t.paper.ymin));
    const float pw = t.paper.xmax - t.paper.xmin, ph = t.paper.ymax - t.paper.ymin;
    const float ew = e.xmax - e.xmin, eh = e.ymax - e.ymin;
    // The smaller axis scale wins so that both axes fit. Paper of 200 by 100 with margins of 1 and
    // an extent of 50 by 20 gives 198 / 50 = 3.96 and 98 / 20 = 4.9, so 3.96 is used. An axis of
    // almost no length gets the largest scale and so leaves the choice to the other one, which
    // also avoids a division by zero.
    const float sx = ew <= 0.005f ? kScaleMax : (pw - 2 * mx) / ew;
    const float sy = eh <= 0.005f ? kScaleMax : (ph - 2 * my) / eh;
    scale = std::min(std::min(sx, sy), kScaleMax);
    // With the 200 by 100 paper, margins of 1 and a scale of 3.96, x is the tight axis and the
    // height shrinks to 20 * 3.96 + 2 = 81.2. The device's extent has to follow the paper.
    if (adjust && bitmapkind(kind)) {
      // The paper shrinks along the axis that has room to spare.
      if (sx < sy) t.paper.ymax = t.paper.ymin + eh * scale + 2 * my;
      else t.paper.xmax = t.paper.xmin + ew * scale + 2 * mx;
      if (t.device != nullptr) t.device->extent = t.paper;
    }
    // On these two targets the fit may shrink a plot but does not enlarge it.
    if (scale > 1.0f && (kind == kTargetDevice || kind == kTargetMetafile)) scale = 1.0f;
  }
  // The fitted scale is what the user is offered as the default, so the question has to come after
  // the fit and before the placing.
  if (setup->askscale) scale = askplotscale(scale);
  if (!msgok()) return;
  // Placed: centred on the paper, or from its corner on a device.
  ztransform_tag placed = setup->transform;
  scaleterms(&placed, scale);
  // Where the extent's centre lands once scaled but not yet shifted. For an extent of 0 to 50 by 0
  // to 20 at 3.96 this is (99, 39.6); on paper centred at (100, 50) the translation becomes (1,
  // 10.4).
  const float cx = (e.xmin + e.xmax) / 2 * scale, cy = (e.ymin + e.ymax) / 2 * scale;
  if (kind == kTargetScreen || kind > kTargetMetafile) {
    placed.tx = (t.paper.xmin + t.paper.xmax) / 2 - cx;
    placed.ty = (t.paper.ymin + t.paper.ymax) / 2 - cy;
  } else {
    // The extent's lower left corner is put one margin inside the paper's lower left corner.
    placed.tx = mx - e.xmin * scale + (setup->originrelative ? t.paper.xmin : 0.0f);
    placed.ty = my - e.ymin * scale + (setup->originrelative ? t.paper.ymin : 0.0f);
  }
  // Without an extent the centre and corner above mean nothing, so the translation that came with
  // the command is kept.
  if (!have) {
    placed.tx = setup->transform.tx;
    placed.ty = setup->transform.ty;
  }
  setup->transform = placed;
  setup->scale = scale;
}

// Finds the paper for the target, fits the plot to it unless the command places the plot itself,
// and checks the resulting scale. plotcommand calls it after the target is open and plotplacement
// has filled the transform, and skips it when the plot on the screen is kept.
void setupplotarea(zplotsetup* setup) {
  zwork_tag* w = gwork;
  zplottarget& t = setup->target;
  const int kind = w->devicekind;
  switch (kind) {
    case kTargetScreen:
      t.paper = windowarea(getcurview());
      setup->originrelative = true;
      break;
    case kTargetMetafile:
      t.paper = zsize_tag{0.0f, 10000.0f, 0.0f, 10000.0f};
      setup->originrelative = true;
      break;
    case kTargetBitmap:
    case kTargetDevice:
      if (t.device != nullptr) t.paper = t.device->extent;
      setup->originrelative = true;
      break;
    default:
      setup->originrelative = true;  // a bitmap file's pixels, set when it opened
      break;
  }
  plotpaperoffset(&t);
  if (!msgok()) return;
  // A command that names a position or a shift has already settled the placement, and a fit would
  // overwrite it.
  if (!haskey(KEY_POSITION) && !haskey(KEY_FROM) && !haskey(KEY_BY) && !haskey(KEY_ABOUT)) fitplotscale(setup);
  if (!msgok()) return;
  if (!setup->keeptransform) {
    const float s = iscalefact_impl(&setup->transform);
    // Written as a negated range test so that a scale that is not a number is refused too.
    if (!(s >= kScaleMin && s <= kScaleMax)) {
      setmsg("UIPSCA");
      return;
    }
    setup->scale = s;
    // A fitted plot already has the paper's position in its translation; adding it again would
    // shift the plot twice.
    if (kind == kTargetScreen && !setup->fitted) {
      setup->transform.tx += t.paper.xmin;
      setup->transform.ty += t.paper.ymin;
    }
  }
}

// ---------------------------------------------------------------- PLOt

void plotplacement(zplotsetup* setup, bool menu) {
  const zview_tag* view = getcurview();
  const int kind = gwork->devicekind;
  getcmdtransform(&setup->transform);
  if (!msgok()) return;
  // On the screen a position counts from the origin of the plot shown last, so that plot's
  // translation is added. A menu plot leaves this out.
  if (haskey(KEY_POSITION)) {
    if (kind == kTargetScreen) {
      if (!menu && view != nullptr) {
        setup->transform.tx += view->disptrans1.tx;
        setup->transform.ty += view->disptrans1.ty;
      }
    } else if (setup->target.device != nullptr) {
      // The paper's lower left corner on the device.
      setup->transform.tx += setup->target.device->extent.xmin;
      setup->transform.ty += setup->target.device->extent.ymin;
    }
  }
  // This comes last because a kept transform replaces whatever the command words produced above.
  if (setup->keeptransform && view != nullptr) setup->transform = view->disptrans1;
}

namespace {

// Compares without regard to case for the letters a to z, so "Top" matches "TOP". The loop needs
// no length, as it ends at the first difference or at the common terminator.
bool sameplotfile(const char* file) {
  const zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->displayed == 0) return false;
  for (int i = 0;; ++i) {
    char a = gplotfile[i], b = file[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
    if (a == '\0') return true;
  }
}

std::string sectionpath(const zenviron* env) {
  char path[4096];
  getenvironpath(env, path, sizeof path);
  return path;
}

// The comparison is exact on purpose of its use: a difference by rounding merely makes plotcommand
// paint again, while a tolerance could keep a plot in a slightly wrong place.
bool sametransform(const ztransform_tag& a, const ztransform_tag& b) {
  return a.tx == b.tx && a.ty == b.ty && a.m11 == b.m11 && a.m12 == b.m12 && a.m21 == b.m21 && a.m22 == b.m22;
}

bool sameenviron(const zenviron& a, const zenviron& b) {
  if (a.document != b.document || a.node != b.node || a.depth != b.depth) return false;
  // Levels are compared from 1 up to the depth, bounded by the size of the include list.
  for (int i = 1; i <= a.depth && i <= kMaxIncludeDepth; ++i)
    if (a.includes[i] != b.includes[i]) return false;
  if ((a.hastransform != 0) != (b.hastransform != 0)) return false;
  // The stored matrix counts only when both environments use one; otherwise its contents are
  // ignored.
  return a.hastransform == 0 || sametransform(a.transform, b.transform);
}

}  // namespace

// A screen plot of the same file and section stays only when it would be
// drawn with the same filter, from the same environment and with the same
// pens.
bool sameplotsettings(const zview_tag* view, const zseldata* filter, const zenviron* env,
                      const zplotstyle* style) {
  if (view == nullptr || filter == nullptr || env == nullptr) return false;
  const zseldata& own = view->viewfilter;
  if (!samefilterlists(&own, filter)) return false;
  // Flags are compared as set or not set, so 1 and 2 count as equal.
  for (int k = 0; k < 11; ++k)
    if ((own.kindflags[k] != 0) != (filter->kindflags[k] != 0)) return false;
  if (own.level != filter->level || own.graphicsmode != filter->graphicsmode) return false;
  if ((own.windows == nullptr) != (filter->windows == nullptr)) return false;
  if (!sameenviron(view->dispenv, *env)) return false;
  // Styles are compared by address. Two style blocks with equal contents still count as different
  // and lead to a fresh paint.
  return view->plot.options.style == style;
}

namespace {

void plotcommand(bool menu) {
  zwork_tag* w = gwork;
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  // The plot keeps to the referenced items for this command only.
  struct zplotitemsguard {
    // The destructor clears both settings on every way out, including the many early returns
    // below, so a later redraw is not limited to this command's items.
    ~zplotitemsguard() {
      setplotitems(nullptr);
      setplotprocess(false);
    }
  } itemsguard;
  if (haskey(KEY_ITEMREF)) {
    zselitemref* items = getkeyitemrefs(KEY_ITEMREF, 0, view != nullptr ? &view->workenv : nullptr);
    if (!msgok()) {
      idelselitemlst_impl(&items);
      return;
    }
    // References into the first sheet layer's one-ups and knife groups
    // stand for those sections.
    iexpandl1refs(&items);
    setplotitems(items);
  }
  if (haskey(KEY_OFF)) {
    clearplot();
    return;
  }
  // With a plot on the screen, SELection only changes what the view's filter lets through; nothing
  // is painted here.
  if (haskey(KEY_SELECTION) && viewplotted()) {
    initselfilter(doc, 0);
    if (msgok()) {
      idelseldata_impl(&view->viewfilter);
      // The filter is handed over by plain copy, so both structures share the same lists for a
      // moment. commandfilter is then initialised rather than deleted, because deleting it would
      // free lists the view now owns.
      view->viewfilter = commandfilter;
      iinitseldata_impl(&commandfilter);
    }
    return;
  }
  auto setup = std::make_unique<zplotsetup>();
  zplottarget& t = setup->target;
  // Only the paper's area is wanted: the target is opened, measured and closed again without
  // drawing.
  if (haskey(KEY_VARIABLE)) {
    readplottarget(&t);
    if (msgok()) openplotdevice(&t);
    if (msgok()) {
      zsize_tag area = t.device != nullptr && t.device->flags[0] != 0 ? t.paper
                       : t.device != nullptr                          ? t.device->extent
                                                                      : zsize_tag{0, 0, 0, 0};
      if (t.device != nullptr && t.device->flags[0] == 0) area = zsize_tag{0, 0, 0, 0};
      setareavariables(area);
    }
    closechannelkeepcode(&t.channel);
    freeoutdevice(&t.device);
    w->devicekind = 0;
    return;
  }
  char file[kPlotNameSize] = "";
  bool samefile = false;
  if (haskey(KEY_FILE)) {
    getkeypath(KEY_FILE, file);
    samefile = msgok() && sameplotfile(file);
  }
  char comment[kCommentMax + 1] = "";
  if (msgok() && haskey(KEY_COMMENT)) getkeytext(KEY_COMMENT, comment, sizeof comment);
  if (!msgok()) return;
  const bool update = haskey(KEY_UPDATE);
  if (haskey(KEY_SCALE) && keyslot(KEY_SCALE).valuecount == 0) {
    setup->askscale = true;
    // A scale word without a value means that the user is asked. Taking the word out of the set
    // makes the later steps behave as if no scale was given, so the fit still runs and the chosen
    // scale is printed.
    removefromset(w->parsedcmd.keyset, KEY_SCALE);
  }
  initselfilter(doc, 0);
  int16_t inputkinds[kExecLevels];
  // The input device of every execution level is saved here and put back at the end, whatever
  // happens during the plot.
  for (int l = 0; l < kExecLevels; ++l) inputkinds[l] = w->execlevels[l].pickdevice;
  zenviron env{};
  zseldata filter{};
  iinitseldata_impl(&filter);
  if (msgok()) icopyseldata_impl(&commandfilter, &filter);
  // The setup only borrows these two locals. They are released at the end of this function, so the
  // setup must not be used beyond it.
  setup->env = &env;
  setup->filter = &filter;
  // A fresh style block: HORizontal keeps the plot's texts horizontal; the
  // view's pen map carries over only when the work record asks for it.
  setup->options = new zplotoptions{};
  setup->options->upright = haskey(KEY_HORIZONTAL) ? 1 : 0;
  if (w->keepplotstyle != 0 && view != nullptr) setup->options->style = view->plot.options.style;
  if (msgok()) readplottarget(&t);
  // Read after readplottarget, which chooses the target. The local copy steers the rest of the
  // function even if a later step changes the work record.
  const int kind = w->devicekind;
  // A device or file is open before the plot is placed, so that POSition
  // can count from the device's paper origin.
  bool opened = false;
  if (msgok() && kind != kTargetScreen) {
    openplotdevice(&t);
    opened = true;
  }
  if (msgok()) plotplacement(setup.get(), menu);
  if (msgok() && kind != kTargetScreen) {
    const zkeyslot& speed = keyslot(KEY_SPEED);
    // Without a speed the value is set to zero, so the speed of an earlier plot does not carry
    // over.
    w->plotspeed = haskey(KEY_SPEED) && speed.valuecount > 0 ? cmdvalue(speed.firstvalue) : 0.0f;
  }
  if (msgok()) {
    // The process list is checked here; each paint builds its own chain.
    zstageholder process{};
    buildstages(doc, &process, false);
    freestages(doc, &process.first);
  }
  if (msgok()) applystylekeys(&setup->options);
  bool keepenv = false;
  if (msgok()) {
    // A reprint or menu plot repeats the section now on the screen; other plots take the section
    // from the command.
    keepenv = (haskey(KEY_REPRINT) || menu) && kind == kTargetScreen && viewplotted();
    if (keepenv) {
      icopyenviron_impl(plotenviron(view), &env);
    } else {
      getcmdsection(&env, 0);
      // The same file can be shown with another section, which needs a new plot.
      if (samefile && msgok() && sectionpath(&env) != gplotsection) samefile = false;
    }
  }
  // The screen plot is kept when it shows the same file and section with
  // the same settings, in the place the command asks for.
  const bool reuse = msgok() && samefile && kind == kTargetScreen && view != nullptr &&
                     sameplotsettings(view, &filter, &env, setup->options != nullptr ? setup->options->style
                                                                                      : view->plot.options.style) &&
                     sametransform(view->disptrans1, setup->transform);
  // Set before the screen is opened below, since the target record carries the decision to
  // openplotdevice. This is why the screen, unlike a device or file, is not opened earlier.
  t.reuse = reuse ? 1 : 0;
  if (reuse) {
    setup->keeptransform = true;
    setup->transform = view->disptrans1;
    // setupplotarea is skipped for a kept plot, so the scale for the printed line is worked out
    // here.
    setup->scale = iscalefact_impl(&setup->transform);
  }
  bool painted = false;
  bool tiled = false;
  std::unique_ptr<zbitmapplot> bitmap;
  if (msgok() && !opened) openplotdevice(&t);
  if (msgok() && !reuse) setupplotarea(setup.get());
  if (msgok() && bitmapkind(kind)) {
    bitmap = std::make_unique<zbitmapplot>();
    setoutputfilename(t.outputfile);
    const int filetype = kind == kTargetJpeg ? 1 : kind == kTargetPng ? 2 : kind == kTargetPngAlpha ? 7 : 3;
    // The 0.2 makes the cut to a whole number forgiving: a width that comes out as 639.9 still
    // gives 640 pixels.
    const int32_t width = static_cast<int32_t>(t.paper.xmax - t.paper.xmin + 0.2f);
    const int32_t height = static_cast<int32_t>(t.paper.ymax - t.paper.ymin + 0.2f);
    const int16_t keepkind = w->devicekind;
    // A failed start drops the record, so the finishing part below frees the device and does not
    // try to write a picture.
    if (!beginbitmapplot(width, height, filetype, 0x00ffffff, bitmap.get())) bitmap.reset();
    w->devicekind = keepkind;
  }
  if (msgok() && t.openedtype == 2) plotgrain(doc, t.device, &setup->transform);
  // The plot is drawn with its own style block: the pens it names (or the
  // view's default style) and its display switches. A screen plot that is
  // installed leaves the block with the view; any other plot leaves the
  // view's own block as it was.
  const zplotoptions keptoptions = view != nullptr ? view->plot.options : zplotoptions{};
  bool installed = false;
  if (msgok() && view != nullptr && setup->options != nullptr) view->plot.options = *setup->options;
  if (msgok()) {
    if (kind == kTargetScreen && view != nullptr) {
      // Both transforms start out equal, so REPlot and REZoom repeat the same picture after a
      // plain PLOt.
      view->disptrans1 = setup->transform;
      view->disptrans2 = setup->transform;
    }
    if (w->execlevel == 0 && !haskey(KEY_SCALE) && !haskey(KEY_BITMAP)) {
      outtext("  Plotting scale is");
      outnumber(setup->scale, 1, 3);
      newline();
    }
    // Only the plot's own paints take the process list, not the
    // temporary lists drawn over it.
    setplotprocess(true);
    // A named device draws through the scaling TUNe gave it.
    const ztransform_tag drawn =
        kind == kTargetDevice ? devicescaledtransform(setup->transform, t.devicename) : setup->transform;
    if (kind == kTargetScreen && haskey(KEY_TILE)) {
      int count = 0;
      float values[8];
      tilelayout(setup->transform, &count, values);
      drawsampletiles(values, count, &setup->transform);
    } else if (t.openedtype == 2) {
      tiled = plotdevicetiles(t.channel, t.device, &env, &filter, &drawn);
    }
    // A kept plot is already on the screen, and a tiled one has been drawn tile by tile.
    if (msgok() && !reuse && !tiled) {
      paintsection(&env, &filter, &drawn);
      flushpolyline();
    }
    // Stays false after an error or a stop, and the file branch below relies on that to decide
    // whether a picture may be written.
    painted = msgok();
    setplotprocess(false);
  }

  // The plot is finished by its target.
  if (kind == kTargetScreen) {
    // An update adds to the screen without replacing the view's plot. The device is therefore
    // freed here, and the view's own options come back further down.
    if (update) {
      zcodekeeper keep;
      redrawtransients();
      keep.restore();
      freeoutdevice(&t.device);
    } else if (msgok() || msgis("ZZSTOP")) {
      zcodekeeper keep;
      setviewplot(t.device, &setup->transform, &filter, nullptr, &env);
      installed = true;
      t.device = nullptr;
      // Remembered only for an installed plot, because the next PLOt with a file compares itself
      // with what is really on the screen.
      gplotsection = sectionpath(&env);
      std::memcpy(gplotfile, file, sizeof gplotfile);
      redrawtransients();
      keep.restore();
    } else {
      // The view is emptied after a failed plot. The keeper preserves the error through the
      // clean-up so the user still sees the cause.
      zcodekeeper keep;
      resetviewplot();
      freeoutdevice(&t.device);
      keep.restore();
    }
  } else if (kind == kTargetDevice || kind == kTargetBitmap || kind == kTargetMetafile) {
    closechannelkeepcode(&t.channel);
    freeoutdevice(&t.device);
  } else if (bitmap != nullptr) {
    // A file is written only from a whole picture: a failed or stopped
    // paint leaves no file.
    if (!painted) {
      dropbitmap(bitmap.get());
    } else if (bitmap->filetype == 7) {
      // Transparency is found by painting twice, first over white and then over black. The white
      // rows have to be copied out before the surface is cleared for the second paint.
      const std::vector<uint8_t> white = bitmaprows(*bitmap);
      clearoutputrgb(0x00000000);
      setplotprocess(true);
      paintsection(&env, &filter, &setup->transform);
      flushpolyline();
      setplotprocess(false);
      const std::vector<uint8_t> black = bitmaprows(*bitmap);
      const int32_t width = bitmap->width, height = bitmap->height;
      // Both pictures are now held as copies, so the drawing target can go; the file is written
      // from the blended pixels instead.
      dropbitmap(bitmap.get());
      // The second paint can fail or be stopped as well, and then no file is written.
      if (msgok()) {
        const std::vector<uint8_t> rgba = blendbitmaps(white.data(), black.data(), width, height,
                                                       static_cast<int32_t>(white.size() / std::max(height, 1)));
        // An empty blend and a failed write are reported with the same message.
        if (rgba.empty() || writepngrgba(width, height, 1, rgba.data(), t.outputfile, comment) == 0) setmsg("UIFWRT");
      }
    } else {
      zcodekeeper keep;
      finishbitmap(bitmap.get(), comment);
      keep.restore();
    }
    freeoutdevice(&t.device);
  } else {
    freeoutdevice(&t.device);
  }

  // Covers all plots that did not become the view's own: files, devices, updates and failures.
  if (view != nullptr && !installed) view->plot.options = keptoptions;
  for (int l = 0; l < kExecLevels; ++l) w->execlevels[l].pickdevice = inputkinds[l];
  w->stopflag = 0;
  // A stop ends a plot on the screen as it stands; a file stopped halfway
  // was not written, and says so.
  if (msgis("ZZSTOP") && !bitmapkind(kind)) clearmsg();
  idelseldata_impl(&filter);
  idelseldata_impl(&commandfilter);
  freeplotoptions(&setup->options);
  // A design read for this plot alone is released here; the view must not
  // keep its section, so the screen is drawn again from the working one.
  if (view != nullptr && env.auxflag != 0 && env.document != nullptr && view->dispenv.document == env.document)
    icopyenviron_impl(&view->workenv, &view->dispenv);
  // Comes after the view has been moved off a design read for this plot, so that the view does not
  // point to a document whose reference is being given up.
  releasedocref(&env);
  // Cleared for the next command, which would otherwise start with this plot's target and pen
  // width.
  w->devicekind = 0;
  w->penwidthfactor = 0.0f;
}

}  // namespace

void cmdplot(zwork_tag* /*work*/) { plotcommand(false); }

void cmdmplot() {
  zform* f = currentform();
  // Does nothing unless a form is shown and menu plotting is switched on.
  if (f == nullptr || f->shown == 0 || gcmdoptions.menuplot == 0) return;
  plotcommand(true);
  // The form is marked as plotted only on success. Errors are then cleared without a word, so a
  // failed menu plot does not disturb the menu's own command.
  if (msgok()) {
    f->plotted = 1;
    gcmdoptions.menuplotted = 1;
  }
  clearmsg();
}

// ---------------------------------------------------------------- REPlot, REZoom

void cmdreplot() {
  zwork_tag* w = gwork;
  zview_tag* view = getcurview();
  // OFF and ON only need the existing plot redrawn, so the screen is not cleared and no new paint
  // is made.
  const bool drawonly = haskey(KEY_OFF) || haskey(KEY_ON);
  if (!drawonly) clearplot();
  if (!viewplotted()) {
    setmsg("UIPNOC");
    return;
  }
  if (drawonly) {
    redrawplot();
    return;
  }
  const bool rezoom = w->parsedcmd.cmdcode == VERB_REZOOM;
  // Taken by value because replotwith resets the view's plot before it paints. REZoom starts from
  // the second stored transform, REPlot from the first.
  const ztransform_tag transform = rezoom ? view->disptrans2 : view->disptrans1;
  if (rezoom && w->execlevel == 0) {
    outtext("  Plotting scale is ");
    outnumber(iscalefact_impl(&transform), 0, 3);
    newline();
  }
  replotwith(transform, true);
}

// ---------------------------------------------------------------- ZOOm

void cmdzoom() {
  zwork_tag* w = gwork;
  zview_tag* view = getcurview();
  const zkeyslot& free = keyslot(kFreeValuesKey);
  const float unit = docunit();
  zzoomrecord zoom{};
  int points = 0;
  if (free.valuecount >= 2) {
    // Typed coordinates are in document units. They are converted and sent through the shown
    // transform, so that they match points picked on the screen. Three values give one point, as
    // the second needs a full pair.
    zcoord_tag p{cmdvalue(free.firstvalue) * unit, cmdvalue(free.firstvalue + 1) * unit};
    if (view != nullptr) transpoint(p.x, p.y, &view->disptrans1, &zoom.p1);
    points = 1;
    if (free.valuecount >= 4) {
      p = zcoord_tag{cmdvalue(free.firstvalue + 2) * unit, cmdvalue(free.firstvalue + 3) * unit};
      if (view != nullptr) transpoint(p.x, p.y, &view->disptrans1, &zoom.p2);
      points = 2;
    }
  }
  if (!viewplotted()) {
    setmsg("UIPNOC");
    return;
  }
  if (haskey(KEY_SCALE)) {
    zoom.scalegiven = 1;
    zoom.scale = keyslot(KEY_SCALE).valuecount > 0 ? cmdvalue(keyslot(KEY_SCALE).firstvalue) : 1.0f;
    // The limit applies to the product with the current scale: a factor of 300 on a plot shown at
    // 50 would be 15000 and is refused.
    if (std::fabs(zoom.scale * iscalefact_impl(&view->disptrans1)) > kScaleMax) {
      setmsg("UIPSCA");
      return;
    }
  }
  // One point can give a new centre but no size, so it needs a scale with it.
  if (points == 1 && zoom.scalegiven == 0) {
    setmsg("UIDMIS");
    return;
  }
  zplotoptions* options = nullptr;
  // A trial run whose result is thrown away: faulty style words are reported before the user is
  // asked to point. replotwith applies them again for the real plot.
  applystylekeys(&options);
  freeplotoptions(&options);
  if (!msgok()) return;
  if (points == 0) {
    // With a scale one pick is enough; without one, two picks mark the area.
    for (int n = 0; n < (zoom.scalegiven != 0 ? 1 : 2); ++n) {
      zcoord_tag p{};
      int key = 0, button = 0, column = 0, row = 0;
      readpointerevent(kInputPoint, 0, &p, &key, &button, &column, &row);
      if (!msgok()) return;
      if (key == kTab) {
        // Tab leaves the command quietly: the code ends the picking and is cleared just below, and
        // the plot stays as it was.
        setmsg("ZZEXIT");
        break;
      }
      outchar(7);
      (n == 0 ? zoom.p1 : zoom.p2) = p;
      points = n + 1;
    }
    if (msgis("ZZEXIT")) {
      clearmsg();
      return;
    }
  }
  zoom.twopoints = points >= 2 ? 1 : 0;
  // Two picks in nearly the same spot enclose no usable area, and fitting it to the window would
  // need a scale without bound.
  if (zoom.twopoints != 0 && std::hypot(zoom.p1.x - zoom.p2.x, zoom.p1.y - zoom.p2.y) < 0.005f) {
    setmsg("UIPSCA");
    return;
  }
  zoom.window = windowarea(view);
  // The input for zoomtransform has to be complete here: points, scale, window and the transform
  // the points were picked under.
  zoom.windowtransform = view->disptrans1;
  zoomtransform(&zoom);
  if (!msgok()) return;
  clearplot();
  const ztransform_tag transform = zoom.result;
  if (w->execlevel == 0) {
    outtext("  Plotting scale is ");
    outnumber(iscalefact_impl(&transform), 0, 3);
    newline();
  }
  replotwith(transform, true);
  // If the zoomed plot was not installed, items left on the view belong to no plot and are freed.
  if (!viewplotted() && view != nullptr) idelitemlist_impl(&view->itemlist);
}

// ---------------------------------------------------------------- WINdow, WINTITLE

zsize_tag repaintarea(int16_t left, int16_t top, int16_t right, int16_t bottom, int32_t height) {
  // Window rows count downwards and plot coordinates upwards, so top and bottom change places. The
  // area is widened slightly to cover lines on its edge. In a window 600 high, pixels 10 to 110
  // across and 20 to 70 down give x from 2.32 to 32.48 and y from 153.41 to 168.49.
  return zsize_tag{(left - 2) * kPixel, (right + 2) * kPixel, (height - bottom - 1) * kPixel,
                   (height - top + 1) * kPixel};
}

void fittransform(float ratio, float cap, float oldwidth, float oldheight, float newwidth, float newheight,
                  const zsize_tag& extent, ztransform_tag* transform) {
  zsize_tag e{};
  itransextent_impl(transform, &extent, &e);
  // True when the old window showed the whole extent. Such a plot is fitted again, while a plot
  // zoomed into a part keeps its centre.
  const bool inside = !isextentempty(&e) && e.xmin >= 0.0f && e.ymin >= 0.0f && e.xmax <= oldwidth &&
                      e.ymax <= oldheight;
  const float current = iscalefact_impl(transform);
  if ((inside || gfirstrefit) && !isextentempty(&extent) && current > 0.0f) {
    const float ew = extent.xmax - extent.xmin, eh = extent.ymax - extent.ymin;
    const float fx = ew > 0.005f ? newwidth / ew : kScaleMax;
    const float fy = eh > 0.005f ? newheight / eh : kScaleMax;
    // The factor is relative to the current scale and is held to the cap. Going from 200 by 100 to
    // 300 by 120 with an extent of 100 by 50 at scale 1.5, the fit allows 2.4 / 1.5 = 1.6, but the
    // cap is 1.5, so the scale becomes 2.25.
    const float factor = std::min(std::min(fx, fy) / current, cap);
    scaleterms(transform, factor);
    const float cx = (extent.xmin + extent.xmax) / 2, cy = (extent.ymin + extent.ymax) / 2;
    // Solved so that the extent's centre maps to the middle of the new window. It has to follow
    // scaleterms, as it uses the new terms.
    transform->tx = newwidth / 2 - (transform->m11 * cx + transform->m12 * cy);
    transform->ty = newheight / 2 - (transform->m21 * cx + transform->m22 * cy);
  } else {
    // The world point at the old centre stays at the new centre.
    zcoord_tag centre{};
    // The centre must be taken back to world coordinates before the terms are scaled, while the
    // transform still belongs to the old window.
    untranspoint(oldwidth / 2, oldheight / 2, transform, &centre);
    scaleterms(transform, ratio);
    transform->tx = newwidth / 2 - (transform->m11 * centre.x + transform->m12 * centre.y);
    transform->ty = newheight / 2 - (transform->m21 * centre.x + transform->m22 * centre.y);
  }
  gfirstrefit = false;
}

void refreshplotwindow(int mode) {
  zview_tag* view = getcurview();
  zdoc_tag* doc = getcurdoc();
  zscreenstate* s = view != nullptr ? viewscreenstate(view) : nullptr;
  if (s == nullptr) {
    gwork->parsedcmd.cmdcode = kNoCommand;
    return;
  }
  const float width = s->wnd.width * kPixel, height = s->wnd.height * kPixel;
  const bool plotted = viewplotted();
  // Exact comparison works because the stored sizes come from the same multiplication of whole
  // pixel counts.
  const bool changed = width != s->plotwidth || height != s->plotheight;
  if (plotted && changed) {
    zsize_tag extent{};
    fitextent(&view->workenv, &view->viewfilter, kIdentityTransform, &extent);
    float ratio = 1.0f, cap = 1.0f;
    // Without a stored size there is nothing to compare with, and both factors stay 1. Otherwise
    // the smaller growth is used for scaling about the centre and the larger one limits a refit:
    // 200 by 100 to 300 by 120 gives 1.2 and 1.5.
    if (s->plotwidth > 0.0f && s->plotheight > 0.0f) {
      const float rw = width / s->plotwidth, rh = height / s->plotheight;
      ratio = std::min(rw, rh);
      cap = std::max(rw, rh);
    }
    fittransform(ratio, cap, s->plotwidth, s->plotheight, width, height, extent, &view->disptrans1);
    fittransform(ratio, cap, s->plotwidth, s->plotheight, width, height, extent, &view->disptrans2);
  }
  setpaintmargins();
  if (plotted) {
    s->plotwidth = width;
    s->plotheight = height;
    // A PROmpt pick stands in the view's filter: the refresh draws with
    // the view's own.
    zseldata* pick = view->pickfilter;
    if (pickinprogress()) view->pickfilter = nullptr;
    // Modes up to 2 only bring sizes and transforms up to date. Modes 3 to 9 paint the whole plot
    // again, and from 10 on the repaint is limited to an area.
    if (mode == 3) {
      replotwith(view->disptrans1, false);
    } else if (mode > 2) {
      int16_t left = 0, top = 0, right = 0, bottom = 0;
      getdamagerect(&left, &top, &right, &bottom);
      if (mode < 10) {
        replotwith(view->disptrans1, false);
      } else {
        // After a change of size every point has moved, so the damaged rectangle is no longer
        // enough and the whole window is taken.
        zsize_tag area = changed ? zsize_tag{0.0f, width, 0.0f, height}
                                 : repaintarea(left, top, right, bottom, s->wnd.height);
        // One pixel of slack at each edge still counts as the whole window, which is then cleared
        // first.
        const bool whole = changed || (left <= 1 && top <= 1 && right >= s->wnd.width - 1 &&
                                       bottom >= s->wnd.height - 1);
        if (whole) clearplot();
        replotwithextent(&area, s->plotrecord);
      }
    }
    // The pick goes on after the refresh, so its filter is put back on the view.
    view->pickfilter = pick;
  }
  (void)doc;
  gwork->parsedcmd.cmdcode = kNoCommand;
}

void cmdwindow() {
  const zkeyslot& free = keyslot(kFreeValuesKey);
  const zkeyslot& scale = keyslot(KEY_SCALE);
  if (free.textcount > 0 || free.valuecount > 0 ||
      (haskey(KEY_WINDOW) && scale.valuecount > 0 && cmdvalue(scale.firstvalue) <= 0.001f)) {
    // Mode 1 stays below the painting modes, so this only fits the transforms to the window's
    // present size.
    refreshplotwindow(1);
  } else {
    zcoord_tag p{};
    int key = 0, button = 0, column = 0, row = 0;
    // Without values the command just waits for one pointer event and makes no use of what it
    // returns.
    readpointerevent(kInputSelect, 0, &p, &key, &button, &column, &row);
  }
  gwork->parsedcmd.cmdcode = kNoCommand;
}

void cmdwintitle() {
  const zkeyslot& free = keyslot(kFreeValuesKey);
  int length = 0;
  const char* text = free.textcount > 0 ? cmdtextslot(free.firsttext, &length) : nullptr;
  // A missing text and an empty one are refused alike, so the title is never set to nothing.
  if (text == nullptr || length <= 0) {
    setmsg("UIDMIS");
    return;
  }
  if (length > kAnswerMax) length = kAnswerMax;
  setwindowtitle(haskey(KEY_GRAPHICS), text, length);
}

// ---------------------------------------------------------------- tiles, blending

void tilelayout(const ztransform_tag& transform, int* count, float values[8]) {
  const zkeyslot& k = keyslot(KEY_TILE);
  const float plotscale = iscalefact_impl(&transform);
  const float s = docunit() * plotscale;
  const int n = k.valuecount;
  auto v = [&](int i) { return cmdvalue(k.firstvalue + i); };
  *count = n >= 3 ? static_cast<int>(std::lround(v(2))) : 1;
  // Sizes are scaled by document unit and plot scale. With a unit of 25.4 and a plot scale of 2, a
  // width of 4 becomes 203.2. The default gap has no document unit in it and is 20 at that scale.
  const float width = n >= 1 ? v(0) * s : 0.0f;
  const float height = n >= 2 ? v(1) * s : 0.0f;
  const float gap = 10.0f * plotscale;
  values[0] = width;
  values[1] = height;
  // The fourth value is added to the tile's width, not used as the step itself: 0.5 on the 203.2
  // tile gives 228.6. The y step below works the same way with the height.
  values[2] = n >= 4 ? width + v(3) * s : width;    // x step
  values[3] = n >= 5 ? v(4) * s : gap;              // x gap
  values[4] = n >= 6 ? height + v(5) * s : height;  // y step
  values[5] = n >= 7 ? v(6) * s : gap;              // y gap
  values[6] = n >= 8 ? v(7) * s : gap;
  values[7] = n >= 9 ? v(8) * s : gap;
}

std::vector<uint8_t> blendbitmaps(const uint8_t* white, const uint8_t* black, int32_t width, int32_t height,
                                  int32_t rowbytes) {
  std::vector<uint8_t> out;
  // An empty result signals unusable input, and plotcommand turns it into a write error. The row
  // length may include padding but must hold three bytes for each pixel.
  if (white == nullptr || black == nullptr || width <= 0 || height <= 0 || rowbytes < width * 3) return out;
  out.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* a = white + static_cast<size_t>(rowbytes) * static_cast<size_t>(y);
    const uint8_t* b = black + static_cast<size_t>(rowbytes) * static_cast<size_t>(y);
    uint8_t* o = out.data() + static_cast<size_t>(width) * 4 * static_cast<size_t>(y);
    for (int32_t x = 0; x < width; ++x) {
      int diff = 0;
      // What is fully covered looks the same over white and black, so the difference is 0 and
      // alpha 255. An untouched pixel differs by 255 and gets alpha 0; a largest difference of 128
      // among the three channels gives 127.
      for (int c = 0; c < 3; ++c) diff = std::max(diff, std::abs(a[3 * x + c] - b[3 * x + c]));
      o[4 * x] = a[3 * x];
      o[4 * x + 1] = a[3 * x + 1];
      o[4 * x + 2] = a[3 * x + 2];
      o[4 * x + 3] = static_cast<uint8_t>(255 - diff);
    }
  }
  return out;
}
