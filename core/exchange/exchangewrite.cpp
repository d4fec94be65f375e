// The exchange file writer: one design document into a drawing file of
// another system, its items looked up in the export tuning. The DXF output
// (R12 text) is written here; the die-maker and Illustrator formats are
// not built yet and answer "NOTIMP".
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmds/exchange.h"
#include "core/exchange/dxfwrite.h"
#include "core/exchange/exporttuning.h"
#include "core/geom/transform.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/selfilter.h"

namespace {

constexpr int kMaxLayers = 100;
constexpr double kDegrees = 57.29577951308232;
constexpr double kTwoPi = 6.283185307179586;

// The settings of one run.
struct zexportrun {
  int kind = 4;
  double scale = 1.0;
  int decimals = 3;
  bool snap = false;
  zexporttuning tuning;
  const zenviron* env = nullptr;
  ztransform_tag transform = {0, 0, 1, 0, 0, 1};
  char layers[kMaxLayers][81] = {};
  int layercount = 0;

  std::string num(double v) const {
    char t[40];
    formatexportnum(v * scale, decimals, snap, t);
    return t;
  }
  ~zexportrun() { freeexporttuning(&tuning); }
};

template <typename Visit>
void walkitems(const zexportrun& run, Visit visit) {
  zseldata filter;
  iinitseldata_impl(&filter);
  isetallselect_impl(&filter);
  zsearch* search = nullptr;
  ztransform_tag t = run.transform;
  startsearch(run.env, &filter, nullptr, 0, &t, nullptr, 0, &search);
  while (msgok() && search != nullptr) {
    zitem* item = nullptr;
    nextsearchitem(&search, &item);
    if (item == nullptr) break;
    visit(item);
    givebacksearchitem(search, &item);
  }
  if (search != nullptr) endsearch(&search);
}

bool finiteline(const zgeomline& g) {
  return std::isfinite(g.startx) && std::isfinite(g.starty) && std::isfinite(g.endx) && std::isfinite(g.endy) &&
         (g.radius < 0 || (std::isfinite(g.radius) && std::isfinite(g.centrex) && std::isfinite(g.centrey) &&
                           std::isfinite(g.sweep)));
}

std::string textof(const ztextitem* t) {
  const zlongstring* s = t->calctext != nullptr && longstrlen(t->calctext) > 0 ? t->calctext : t->text;
  const int n = longstrlen(s);
  if (n <= 0) return std::string();
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  copylongtext(s, buf.data(), n + 1);
  buf[static_cast<size_t>(n)] = '\0';
  return buf.data();
}

// A text's type code is its font; texts are written as rule code 20.
int textcode(const ztextitem*) { return 20; }

const zexporttunerecord* textrecord(const zexportrun& run, const ztextitem* t) {
  int code = textcode(t);
  double width = 0.0;
  const zexporttunerecord* r = findexportrecord(&run.tuning, 0, nullptr, &code, nullptr, &width, nullptr);
  return code == -2 ? nullptr : r;
}

const zexporttunerecord* linerecord(const zexportrun& run, const zlineitem* l) {
  if (l->typecode < 0) return nullptr;
  int code = 0;
  double width = 0.0;
  const zexporttunerecord* r = findexportrecordline(&run.tuning, run.env->document, l, &code, &width);
  return code == -2 ? nullptr : r;
}

void addlayer(zexportrun* run, const zexporttunerecord* r, std::vector<bool>* used,
              const std::vector<std::string>& names) {
  if (r == nullptr) return;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == r->layer) (*used)[i] = true;
  }
  (void)run;
}

// The layers of the tuning that the drawing uses, in tuning order, and the
// drawing's extent.
void collectlayers(zexportrun* run, zsize_tag* extent) {
  std::vector<std::string> names;
  for (const zexporttunerecord* r = run->tuning.records; r != nullptr; r = r->next) {
    bool listed = false;
    for (const std::string& n : names) listed = listed || n == r->layer;
    if (!listed && names.size() < kMaxLayers) names.emplace_back(r->layer);
  }
  std::vector<bool> used(names.size(), false);
  clearextent(extent);
  walkitems(*run, [&](zitem* item) {
    if (item->type == ITEM_LINE) {
      const zlineitem* l = asline(item);
      if (!finiteline(l->geom)) return;
      addlayer(run, linerecord(*run, l), &used, names);
    } else if (item->type == ITEM_TEXT) {
      addlayer(run, textrecord(*run, astext(item)), &used, names);
    } else {
      return;
    }
    zsize_tag e;
    itemextent(nullptr, item, 1, &e);
    if (std::isfinite(e.xmin) && std::isfinite(e.xmax) && std::isfinite(e.ymin) && std::isfinite(e.ymax))
      unionextent(&e, extent);
  });
  run->layercount = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!used[i]) continue;
    std::snprintf(run->layers[run->layercount++], 81, "%.80s", names[i].c_str());
  }
  if (isextentempty(extent)) zeroextent(extent);
}

void writeline(zexportrun& run, zdxftextwriter& dxf, const zlineitem* l) {
  const zexporttunerecord* r = linerecord(run, l);
  if (r == nullptr) return;
  const zgeomline& g = l->geom;
  if (!finiteline(g)) return;
  if (g.radius < 1e-6f) {
    dxf.line(r, run.num(g.startx).c_str(), run.num(g.starty).c_str(), run.num(g.endx).c_str(),
             run.num(g.endy).c_str());
  } else if (std::fabs(std::fabs(static_cast<double>(g.sweep)) - kTwoPi) <= 0.005 / g.radius) {
    dxf.circle(r, run.scale, run.decimals, &g);
  } else {
    dxf.arc(r, run.scale, run.decimals, &g);
  }
}

void writetext(zexportrun& run, zdxftextwriter& dxf, const ztextitem* t) {
  const zexporttunerecord* r = textrecord(run, t);
  if (r == nullptr) return;
  const ztextcell& c = t->cell;
  if (!std::isfinite(c.anchorx) || !std::isfinite(c.anchory) || !std::isfinite(c.size) || !std::isfinite(c.angle))
    return;
  char angle[40];
  formatexportnum(c.angle * kDegrees, 2, false, angle);
  dxf.text(r, textof(t).c_str(), run.decimals, run.num(c.anchorx).c_str(), run.num(c.anchory).c_str(),
           c.size * run.scale, angle);
}

int writedxf(zexportrun& run, const char* path) {
  zdxftextwriter dxf(path);
  if (!dxf.ok()) return -1;
  zsize_tag extent;
  collectlayers(&run, &extent);
  dxf.header(run.num(extent.xmin).c_str(), run.num(extent.ymin).c_str(), run.num(extent.xmax).c_str(),
             run.num(extent.ymax).c_str(), run.layers, run.layercount);
  dxf.beginentities();
  walkitems(run, [&](zitem* item) {
    if (item->type == ITEM_LINE) writeline(run, dxf, asline(item));
    else if (item->type == ITEM_TEXT) writetext(run, dxf, astext(item));
  });
  dxf.endfile();
  const bool failed = !msgok();
  if (!dxf.close() || failed) {
    std::remove(path);
    if (msgok()) setmsg("UIFWRT");
    return 0;
  }
  return 1;
}

// A format name of the drawing kit: longer than three characters and
// beginning with DWG, DXB or DXF.
bool kitformat(const char* name) {
  if (name == nullptr || std::strlen(name) <= 3) return false;
  return strncasecmp(name, "DWG", 3) == 0 || strncasecmp(name, "DXB", 3) == 0 || strncasecmp(name, "DXF", 3) == 0;
}

}  // namespace

int dxftuningmode(const char* tuning, bool* valid) {
  bool splines = false;
  const int state = exporttuningsplines(tuning, &splines);
  if (valid != nullptr) *valid = splines;
  return state;
}

int writeexchangefile(const zenviron* section, const char* filename, const char* comment, const char* tuning,
                      int format, bool inch, const ztransform_tag* transform, const char* dxfline, bool dxfsettings) {
  (void)comment;
  (void)dxfsettings;
  if (format == 0) return 1;
  if (format != 4) {
    setmsg("NOTIMP");
    return 0;
  }
  if (kitformat(dxfline)) {
    // The drawing kit that writes DWG, DXB and later DXF releases is not
    // part of this system.
    setmsg("UICSYS");
    return 0;
  }
  zexportrun run;
  run.kind = format;
  run.env = section;
  if (transform != nullptr) run.transform = *transform;
  readexporttuning(format, -1, tuning, &run.tuning);
  run.scale = inch ? 1.0 / 25.4 : 1.0;
  run.decimals = inch ? run.tuning.header[0] : run.tuning.header[1];
  run.snap = inch && run.tuning.header[4] != 0;
  return writedxf(run, filename);
}
