// The exchange file writer: one design document into a drawing file of
// another system, its items looked up in the export tuning. The DXF output
// (R12 text) and the die-maker formats CFF2, DDES2 and VDS1 are written
// here, and the rules of DDES3, each with the one-ups of a layout as
// sub-designs placed by the main design.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <strings.h>
#include <vector>

#include "core/cmds/exchange.h"
#include "core/exchange/dxfout.h"
#include "platform/base/codepage.h"
#include "core/exchange/dxfwrite.h"
#include "core/exchange/exportnames.h"
#include "core/exchange/exporttuning.h"
#include "core/exchange/exportwalk.h"
#include "core/exchange/vectoroutput.h"
#include "core/geom/arcpieces.h"
#include "core/geom/chaingroups.h"
#include "core/geom/chainpos.h"
#include "core/geom/cornerexpand.h"
#include "core/geom/curves.h"
#include "core/geom/linechains.h"
#include "core/geom/transform.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/layoutqueries.h"
#include "core/mfg/offsets.h"
#include "core/ws/stdcmdtext.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/geom/itempieces.h"
#include "core/lang/keygetters.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/bridging.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/itemlist.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/nearitem.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/style/labeltables.h"
#include "core/style/plotconvert.h"
#include "core/style/rulekinds.h"
#include "core/style/ruletypes.h"
#include "core/style/specialrules.h"
#include "core/geom/arcsplit.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/primitives.h"
#include "korvid/context.h"
#include "core/model/work.h"

namespace {

// One distinct placement variant of an included design: uniformly scaled
// placements of one design share an entry; non-uniform ones get one per
// pair of axis scales.
struct zoneup {
  zdoc_tag* doc = nullptr;
  int ordinal = 0;  // earlier entries of the same design
  bool nonuniform = false;
  double sx = 1.0, sy = 1.0;
};

constexpr int kMaxLayers = 100;
constexpr double kDegrees = 57.29577951308232;
constexpr double kTwoPi = 6.283185307179586;

bool finitegeom(const zgeomline& g) {
  return std::isfinite(g.startx) && std::isfinite(g.starty) && std::isfinite(g.endx) && std::isfinite(g.endy) &&
         std::isfinite(g.radius) && std::isfinite(g.centrex) && std::isfinite(g.centrey) && std::isfinite(g.sweep);
}

// The settings of one run.
struct zexportrun {
  int kind = 4;
  double scale = 1.0;
  int decimals = 3;
  bool snap = false;
  zexporttuning tuning;
  zexporttuning dimtuning;  // the code-20 records, matching every item
  const zenviron* env = nullptr;
  ztransform_tag transform = {0, 0, 1, 0, 0, 1};
  char layers[kMaxLayers][81] = {};
  int layercount = 0;
  std::vector<std::string> linetypes;  // written besides CONTINUOUS
  // WINdow: the items are clipped to the grown window.
  bool haswindow = false;
  zexportwindow window;
  // The one-ups; includes are written as their calls, not walked into.
  bool useoneups = false;
  // Includes are walked into even so (a DDES2 one-up's own includes).
  bool inlineincludes = false;
  std::vector<zoneup> oneups;
  int dimensions = 0;  // dimension items the layer collection met
  mutable zgroupstate group;  // of the walk under way
  mutable int layerclass = 0;  // class of the top-level section walked
  int mirroredturned = 0;
  // The DXF defaults that map rule types to colours, line types and layers
  // while no export tuning file is given (none: the plain rule colours).
  zdxfmaprec* map = nullptr;

  std::string num(double v) const {
    char t[40];
    formatexportnum(v * scale, decimals, snap, t);
    return t;
  }
  ~zexportrun() {
    freeexporttuning(&tuning);
    freeexporttuning(&dimtuning);
    freedxfmap(&map);
  }
};

struct zincludeplace {
  zdoc_tag* doc;
  ztransform_tag transform;  // the one-up's coordinates -> output coordinates
};

void noinclude(const zincludeplace&) {}

// With tuning number 3 a rule with a rounded corner (bridge kind 4 and a
// corner size) is replaced by the lines and arcs that draw the corner; none
// for any other item.
zitem* expandcorners(const zexportrun& run, const zitem* item) {
  if (run.tuning.header[2] == 0 || item->type != ITEM_LINE) return nullptr;
  const zlineitem* l = asline(item);
  if (l->bridgekind != 4) return nullptr;
  static zbridgedata bd;
  copybridgedata(l->bridgekind, l->bridge, &bd);
  if (!(bd.width > 0.0f)) return nullptr;
  zitem* pieces = expandcorner(&l->geom, bd.width, 0);
  // The pieces are written as the rule they draw.
  for (zitem* p = pieces; p != nullptr; p = p->next) {
    zlineitem* pl = asline(p);
    pl->itemnum = l->itemnum;
    pl->typecode = l->typecode;
    pl->pointage = l->pointage;
    pl->bridgeset = l->bridgeset;
  }
  return pieces;
}

// Walks the items of the run's section under its placement. With one-ups in
// use an include is handed to onincl with its document and full placement and
// not walked into. Section nodes keep the run's group state; with tuning
// number 7 the rules of the tooling rule kinds 3 and 4 are held back and
// handed out at the end as offset chains.
template <typename Visit, typename Include = void (*)(const zincludeplace&)>
void walkitems(const zexportrun& run, Visit visit, bool clip = true, Include onincl = noinclude) {
  zseldata filter;
  iinitseldata_impl(&filter);
  isetallselect_impl(&filter);
  zsearch* search = nullptr;
  ztransform_tag t = run.transform;
  zgroupstate& group = run.group;
  initstyle(&group);
  run.layerclass = 0;
  const bool nonuniform = scalesdiffer(t);
  const bool holdback = clip && run.tuning.header[6] != 0;
  zitem* later = nullptr;
  zitem* latertail = nullptr;
  startsearch(run.env, &filter, nullptr, 0, &t, nullptr, 0, &search);
  // The die-maker formats take bridged rules as the pieces between their
  // bridges, cut here once rounded corners are drawn; DXF keeps the
  // search's own choice (bridged creases and perforations cut, cutting
  // rules whole). DDES3 writes the bridges as columns and records of the
  // whole rule.
  const bool cutbridges = run.kind <= 2;
  if (search != nullptr && (run.kind <= 2 || run.kind == 7)) search->bridgemode = 0;
  // Hands out one item in output coordinates: clipped to the window, and
  // in a group that paints its items, as the group's plain rule.
  auto handone = [&](zitem* item) {
    zitem* recoded = nullptr;
    if (group.present() && group.dxffirst == 0 && (item->type == ITEM_LINE || item->type == ITEM_BEZIER)) {
      zitem* next = item->next;
      item->next = nullptr;
      recoded = icopyitemlist_impl(item, nullptr);
      item->next = next;
      if (recoded != nullptr) {
        zitemhdr* h = static_cast<zitemhdr*>(recoded);
        h->typecode = 14;
        if (recoded->type == ITEM_LINE) {
          asline(recoded)->pointage = 0;
          asline(recoded)->bridgeset = 0;
          setitembridges(nullptr, recoded);
        }
        item = recoded;
      }
    }
    if (clip && run.haswindow && (item->type == ITEM_LINE || item->type == ITEM_BEZIER || item->type == ITEM_TEXT)) {
      zitem* copy = icopyitem_impl(item);
      zitem* pieces = nullptr;
      clipexportitem(copy, run.window, run.transform, &pieces);
      for (zitem* p = pieces; p != nullptr; p = p->next) visit(p);
      idelitemlist_impl(&pieces);
    } else {
      visit(item);
    }
    idelitemlist_impl(&recoded);
  };
  auto handcut = [&](zitem* item) {
    if (!cutbridges || item->type != ITEM_LINE) {
      handone(item);
      return;
    }
    const zlineitem* l = asline(item);
    const int code = l->typecode;
    bool cut = (l->bridgekind > 0 || l->bridge != nullptr) && code != 99;
    if (cut && code > 272) {
      static zbridgedata bd;
      copybridgedata(l->bridgekind, l->bridge, &bd);
      const int category = getrulekind(code);
      cut = category >= 2 && category <= 4 && bd.count > 0;
    }
    if (!cut) {
      handone(item);
      return;
    }
    zitem* pieces = nullptr;
    cutatbridges(item, code, &pieces);
    for (zitem* p = pieces; p != nullptr && msgok(); p = p->next) handone(p);
    idelitemlist_impl(&pieces);
  };
  auto hand = [&](zitem* item) {
    zitem* corner = expandcorners(run, item);
    if (corner == nullptr) {
      handcut(item);
      return;
    }
    for (zitem* p = corner; p != nullptr && msgok(); p = p->next) handcut(p);
    idelitemlist_impl(&corner);
  };
  auto keep = [&](zitem* item) {
    if (holdback && heldbackrule(item)) {
      zitem* copy = icopyitem_impl(item);
      appenditemtail(copy, &later, &latertail);
      return;
    }
    hand(item);
  };
  while (msgok() && search != nullptr) {
    zitem* item = nullptr;
    nextsearchitem(&search, &item);
    if (item == nullptr) break;
    leavegroups(search->sectionlevel, &group);
    if (item->type == ITEM_SECTION || item->type == ITEM_SECEND) {
      if (run.useoneups && !run.inlineincludes && clip && item->type == ITEM_SECTION &&
          assection(item)->include != 0) {
        const zfilterlevel* level = search->filterlevel;
        if (level != nullptr && level->document != nullptr) onincl(zincludeplace{level->document, level->transform});
        skipsearchnode(search);
        givebacksearchitem(search, &item);
        continue;
      }
      updategroupstate(search, item, &group);
      // The top-level sections (the layers) give the texts their flag byte.
      if (item->type == ITEM_SECTION && search->sectionlevel == 1) {
        const int cls = assection(item)->typecode;
        run.layerclass = cls == 12 ? 8 : cls;
      }
      int first = 0, second = 0;
      if (run.kind == 4 && item->type == ITEM_SECTION && assection(item)->include == 0 &&
          dxfsectionnumbers(assection(item), &first, &second)) {
        group.dxffirst = first;
        group.dxfsecond = second;
        group.dxflevel = search->sectionlevel + 1;
      }
      visit(item);
    } else if (nonuniform && item->type == ITEM_LINE && asline(item)->geom.radius > 0.1f &&
               finitegeom(asline(item)->geom)) {
      zitem* pieces = approxscaledarcitem(asline(item), t);
      for (zitem* p = pieces; p != nullptr && msgok(); p = p->next) keep(p);
      idelitemlist_impl(&pieces);
    } else {
      keep(item);
    }
    givebacksearchitem(search, &item);
  }
  if (search != nullptr) endsearch(&search);
  initstyle(&group);
  // The later list: chains of one rule each, offset by the distance their
  // rule type is drawn at, handed out last.
  if (later == nullptr) return;
  offsetlaterchains(run.env != nullptr ? run.env->document : nullptr, &later);
  for (zitem* p = later; p != nullptr && msgok(); p = p->next) hand(p);
  idelitemlist_impl(&later);
}

// The placement's non-uniform flag and axis scales: 1 and 1 when it scales
// both axes alike, else the diagonal left when the turn and mirror (the signs
// of its entries) are taken out.
void axisscales(const ztransform_tag& t, bool* nonuniform, double* sx, double* sy) {
  const double a = t.m11, b = t.m12, c = t.m21, d = t.m22;
  const double p = a * a + b * b + c * c + d * d, q = a * d - b * c;
  const double root = std::sqrt(std::fmax(0.0, p * p - 4.0 * q * q));
  const double smax = std::sqrt(std::fmax(0.0, (p + root) / 2.0)), smin = std::sqrt(std::fmax(0.0, (p - root) / 2.0));
  *nonuniform = !(smax > 0.0 && smin / smax >= 0.9999);
  *sx = *sy = 1.0;
  if (!*nonuniform) return;
  auto sign = [](double v) { return std::fabs(v) < 1e-5 ? 0.0 : (v < 0 ? -1.0 : 1.0); };
  const double sa = sign(a), sb = sign(b), sc = sign(c), sd = sign(d);
  const double det = sa * sd - sb * sc;
  if (det == 0.0) {
    *nonuniform = false;
    return;
  }
  // The inverse of the sign matrix composed with the placement.
  const double ia = sd / det, ib = -sb / det, ic = -sc / det, id = sa / det;
  *sx = ia * a + ib * c;
  *sy = ic * b + id * d;
}

int findoneup(const std::vector<zoneup>& list, const zdoc_tag* doc, bool nonuniform, double sx, double sy) {
  for (size_t i = 0; i < list.size(); ++i) {
    const zoneup& e = list[i];
    if (e.doc == doc && e.nonuniform == nonuniform && std::fabs(e.sx - sx) <= 1e-5 && std::fabs(e.sy - sy) <= 1e-5)
      return static_cast<int>(i);
  }
  return -1;
}

int findoneup(const std::vector<zoneup>& list, const zincludeplace& at) {
  bool nonuniform = false;
  double sx = 1, sy = 1;
  axisscales(at.transform, &nonuniform, &sx, &sy);
  return findoneup(list, at.doc, nonuniform, sx, sy);
}

void enteroneup(zexportrun* run, const zoneup& e, zenviron* env);

// The distinct one-ups of the run's section, and the number of placements
// that mirror and turn. A one-up's sub-design may call other sub-designs,
// so the one-ups' own includes are collected too (each walked once): a
// design placed inside a placed design is written as a call in its
// sub-design instead of being lost. DDES2 lists only the main design's
// calls; there a one-up's own includes are written as part of it.
void collectoneups(zexportrun* run) {
  run->oneups.clear();
  run->mirroredturned = 0;
  bool nested = false;
  auto add = [&](const zincludeplace& at) {
    const ztransform_tag& t = at.transform;
    if (!nested && transmirrors(&t) && std::fabs(t.m12) > 1e-5f) ++run->mirroredturned;
    zoneup e;
    e.doc = at.doc;
    axisscales(t, &e.nonuniform, &e.sx, &e.sy);
    if (findoneup(run->oneups, at.doc, e.nonuniform, e.sx, e.sy) >= 0) return;
    // A design that places itself, or a runaway of stretched variants, ends
    // here rather than without end.
    if (run->oneups.size() >= 10000) return;
    for (const zoneup& o : run->oneups) e.ordinal += o.doc == at.doc ? 1 : 0;
    run->oneups.push_back(e);
  };
  walkitems(*run, [](zitem*) {}, true, add);
  if (run->kind == 2) return;
  nested = true;
  const zenviron* mainenv = run->env;
  const ztransform_tag mainplace = run->transform;
  for (size_t k = 0; k < run->oneups.size() && msgok(); ++k) {
    zenviron env;
    const zoneup e = run->oneups[k];
    enteroneup(run, e, &env);
    walkitems(*run, [](zitem*) {}, true, add);
    run->env = mainenv;
    run->transform = mainplace;
  }
}

// A one-up's name: its design file name without folder and ".qrd", blanks as
// "_", and from the second variant of a design on a letter "a", "b", ...,
// then "z1", "z2", ...
std::string oneupname(const zoneup& e) {
  std::string n = e.doc->docfilename;
  const size_t slash = n.find_last_of("/\\");
  if (slash != std::string::npos) n = n.substr(slash + 1);
  replaceblanks(&n);
  if (n.size() >= 4 && strcasecmp(n.c_str() + n.size() - 4, ".qrd") == 0) n.resize(n.size() - 4);
  if (e.ordinal >= 1 && e.ordinal <= 26) n += static_cast<char>(96 + e.ordinal);
  // Past "z" the letters would run into signs that other systems read as
  // separators (a DXF block name with "|" is an external reference's): the
  // count on from "z" keeps every variant a name of its own.
  if (e.ordinal > 26) n += "z" + std::to_string(e.ordinal - 26);
  return n;
}

// The point of a one-up's design that its placement is written about.
zcoord_tag oneupcentre(const zdoc_tag* doc, bool bycentre) {
  zcoord_tag c{0, 0};
  if (!bycentre || doc->rootsection == nullptr) return c;
  const zsize_tag& e = doc->rootsection->extent;
  if (e.xmin < 1e10f && e.xmax >= e.xmin) {
    c.x = (e.xmin + e.xmax) / 2;
    c.y = (e.ymin + e.ymax) / 2;
  }
  return c;
}

// The one-up's own placement: its axis scales, and its centre at the origin.
ztransform_tag oneuptransform(const zexportrun& run, const zoneup& e) {
  const zcoord_tag c = oneupcentre(e.doc, run.tuning.header[5] != 0);
  return ztransform_tag{static_cast<float>(-c.x * e.sx), static_cast<float>(-c.y * e.sy), static_cast<float>(e.sx),
                        0.0f, 0.0f, static_cast<float>(e.sy)};
}

// A placement's 2 x 2 part as a scale (the root of its determinant's size),
// an x scale (negative for a mirror) and a turn in degrees in [0, 360). A
// mirror is taken as one across the y axis before the turn when mirrorfirst
// is set (the tuning's transformation mode), else after it, which gives the
// opposite angle.
// The entries are those of the first row (m11, m12) and the second (m21,
// m22).
void decomposetransform(double m11, double m12, double m21, double m22, bool mirrorfirst, double* scale,
                        double* xscale, double* angle) {
  double a = m11, cc = m21;
  const double det = m11 * m22 - m12 * m21;
  *scale = std::sqrt(std::fabs(det));
  *xscale = *scale;
  if (*scale > 0) {
    a /= *scale;
    cc /= *scale;
  }
  if (det < 0) {
    *xscale = -*scale;
    a = -a;
    if (mirrorfirst) cc = -cc;
  }
  *angle = std::atan2(cc, a) * kDegrees;
  if (*angle < 0) *angle += 360.0;
  if (*angle >= 360.0) *angle -= 360.0;
}

struct zoneupcall {
  std::string name, x, y, angle, sx, sy;
};

// Name and placement texts of one call of a one-up.
zoneupcall oneupplacement(const zexportrun& run, const zoneup& e, const zincludeplace& at) {
  zoneupcall out;
  out.name = oneupname(e);
  const zcoord_tag c = oneupcentre(e.doc, run.tuning.header[5] != 0);
  zcoord_tag p{};
  transpoint(c.x, c.y, &at.transform, &p);
  out.x = run.num(p.x);
  out.y = run.num(p.y);
  double a = at.transform.m11, b = at.transform.m12, cc = at.transform.m21, d = at.transform.m22;
  if (e.nonuniform) {
    a /= e.sx;
    cc /= e.sx;
    b /= e.sy;
    d /= e.sy;
  }
  double scale = 0.0, xscale = 0.0, angle = 0.0;
  decomposetransform(a, b, cc, d, run.tuning.header[3] >= 1, &scale, &xscale, &angle);
  char text[40];
  formatexportnum(angle, 3, false, text);
  out.angle = text;
  formatexportnum(xscale, 5, false, text);
  out.sx = text;
  formatexportnum(scale, 5, false, text);
  out.sy = text;
  return out;
}

// Sets the run up to walk a one-up's design as a sub-design.
void enteroneup(zexportrun* run, const zoneup& e, zenviron* env) {
  initenviron(e.doc, e.doc->rootsection, env);
  run->env = env;
  run->transform = oneuptransform(*run, e);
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

// A text's type code is its font; texts are written as rule code 20, or in
// a painted group as its plain rule 14.
int textcode(const zexportrun& run) { return run.group.present() ? 14 : 20; }

const zexporttunerecord* textrecord(const zexportrun& run, const ztextitem* t, const zexporttuning* tuning = nullptr) {
  (void)t;
  int code = textcode(run);
  double width = 0.0;
  const zexporttunerecord* r =
      findexportrecord(tuning != nullptr ? tuning : &run.tuning, run.layerclass, nullptr, &code, nullptr, &width, nullptr);
  return code == -2 ? nullptr : r;
}

const zexporttunerecord* linerecord(const zexportrun& run, const zlineitem* l, const zexporttuning* tuning = nullptr) {
  if (l->typecode < 0) return nullptr;
  int code = 0;
  double width = 0.0;
  const zexporttunerecord* r =
      findexportrecordline(tuning != nullptr ? tuning : &run.tuning, run.env->document, l, &code, &width);
  return code == -2 ? nullptr : r;
}

// The record an item of the code is written with: the tuning's own, or for
// the stand-in of a missing tuning a copy in scratch with the colour, line
// type and layer the DXF defaults give the rule type (the colour is the
// code itself without them). Null when the defaults leave the item out.
const zexporttunerecord* styled(const zexportrun& run, const zexporttunerecord* r, int code,
                                zexporttunerecord* scratch) {
  if (r == nullptr || !r->byrule) return r;
  std::string linetype, layer = r->layer[0] != '\0' ? r->layer : "0";
  if (!dxfoutmap(run.map, &code, &linetype, &layer)) return nullptr;
  *scratch = *r;
  scratch->next = nullptr;
  scratch->colour = static_cast<int16_t>(std::clamp(code, 0, 256));
  std::snprintf(scratch->linetype, sizeof scratch->linetype, "%s", linetype.c_str());
  std::snprintf(scratch->layer, sizeof scratch->layer, "%s", layer.c_str());
  return scratch;
}

void addlayer(const zexporttunerecord* r, std::vector<bool>* used, std::vector<std::string>* names,
              std::vector<std::string>* linetypes = nullptr) {
  if (r == nullptr) return;
  if (linetypes != nullptr && r->linetype[0] != '\0' && strcasecmp(r->linetype, "CONTINUOUS") != 0 &&
      std::find(linetypes->begin(), linetypes->end(), r->linetype) == linetypes->end())
    linetypes->emplace_back(r->linetype);
  bool found = false;
  for (size_t i = 0; i < names->size(); ++i) {
    if ((*names)[i] == r->layer) (*used)[i] = found = true;
  }
  // The layers the DXF defaults give are the drawing's too.
  if (!found && r->byrule && names->size() < kMaxLayers) {
    names->emplace_back(r->layer);
    used->push_back(true);
  }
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
    if (item->type == ITEM_SECTION || item->type == ITEM_SECEND) return;
    if (item->type == ITEM_LINE) {
      const zlineitem* l = asline(item);
      if (!finiteline(l->geom)) return;
      // Construction lines (negative rule types) are never written.
      zexporttunerecord scratch;
      if (l->typecode >= 0)
        addlayer(styled(*run, linerecord(*run, l), l->typecode, &scratch), &used, &names, &run->linetypes);
    } else if (item->type == ITEM_TEXT) {
      zexporttunerecord scratch;
      addlayer(styled(*run, textrecord(*run, astext(item)), textcode(*run), &scratch), &used, &names, &run->linetypes);
    } else if (run->kind == 4 && item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4) {
      ++run->dimensions;
      int code = 20;
      double width = 0.0;
      zexporttunerecord scratch;
      addlayer(styled(*run, findexportrecord(&run->dimtuning, 0, nullptr, &code, nullptr, &width, nullptr), 20,
                      &scratch),
               &used, &names, &run->linetypes);
    } else if (item->type == ITEM_BEZIER ? asbezier(item)->typecode >= 0
                                         : item->type == ITEM_ARROW || item->type == ITEM_IMAGE ||
                                               (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4)) {
      int code = 0;
      double width = 0.0;
      const zexporttunerecord* r = findexportrecorditem(&run->tuning, run->group.present(), run->env->document, item,
                                                        &code, nullptr, &width, nullptr, nullptr);
      if (code != -2) addlayer(r, &used, &names, &run->linetypes);
    }
    // The drawing's box holds every item, whatever the tuning writes of it.
    zsize_tag e;
    itemextent(nullptr, item, 1, &e);
    if (std::isfinite(e.xmin) && std::isfinite(e.xmax) && std::isfinite(e.ymin) && std::isfinite(e.ymax))
      unionextent(&e, extent);
  }, false);
  run->layercount = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!used[i]) continue;
    std::snprintf(run->layers[run->layercount++], 81, "%.80s", names[i].c_str());
  }
  if (isextentempty(extent)) zeroextent(extent);
  // With a window the grown window, placed, is the drawing's box.
  if (run->haswindow) *extent = run->window.placed;
}

// The special rule record of a rule type code, or none.
const zruletype* specialof(const zexportrun& run, int code) {
  if (code < 41 || code > 79 || run.env == nullptr || run.env->document == nullptr) return nullptr;
  return findruletype(run.env->document, code);
}

// The DDES3 line-style entry a rule is written under.
const zlinestyleentry* styleentry(const zexportrun& run, int code, int pointage) {
  const zruletype* special = specialof(run, code);
  return findtableentry(&run.tuning, code, pointage, special != nullptr ? special->name : nullptr);
}

// Is the rule one of the plain rules whose ends a DDES3 rule path reports?
bool pathrule(const zitem* item) {
  if (item->type != ITEM_LINE) return false;
  const int code = asline(item)->typecode;
  return code >= 0 && code <= 272 && getrulekind(code) == RKIND_PLAIN;
}

// How a rule path's start (atend false: the first item's start) or end (the
// last item's end) meets the other rules of the design: 2 where another
// rule's end meets it at an angle, 3 where it ends on another rule's side, 1
// at a free end. The run lies in output coordinates; the design is searched
// in its own.
int ruleendstate(const zexportrun& run, const zitem* chain, bool atend) {
  if (chain == nullptr || run.env == nullptr) return 1;
  const zitem* last = chain;
  while (last->next != nullptr) last = last->next;
  const zitem* at = atend ? last : chain;
  if (at->type != ITEM_LINE) return 1;
  const zgeomline& g = asline(at)->geom;
  zcoord_tag p = atend ? zcoord_tag{g.endx, g.endy} : zcoord_tag{g.startx, g.starty};
  zcoord_tag dir{};
  itangentvec_impl(&g, &p, &dir);
  if (!atend) dir = zcoord_tag{-dir.x, -dir.y};
  // Into the design's own coordinates.
  zcoord_tag q{}, q2{};
  untranspoint(p.x, p.y, &run.transform, &q);
  untranspoint(p.x + dir.x, p.y + dir.y, &run.transform, &q2);
  zcoord_tag d{q2.x - q.x, q2.y - q.y};
  const float dl = std::hypot(d.x, d.y);
  if (!std::isfinite(q.x) || !std::isfinite(q.y) || !(dl > 0)) return 1;
  d = zcoord_tag{d.x / dl, d.y / dl};
  auto inrun = [&](const zgeomline& o) {
    for (const zitem* r = chain; r != nullptr; r = r->next) {
      if (r->type != ITEM_LINE) continue;
      const zgeomline& m = asline(r)->geom;
      zcoord_tag a{}, b{};
      untranspoint(m.startx, m.starty, &run.transform, &a);
      untranspoint(m.endx, m.endy, &run.transform, &b);
      if (std::fabs(a.x - o.startx) < 0.005f && std::fabs(a.y - o.starty) < 0.005f &&
          std::fabs(b.x - o.endx) < 0.005f && std::fabs(b.y - o.endy) < 0.005f)
        return true;
    }
    return false;
  };
  const float tol = 0.1f;
  const zsize_tag box{q.x - tol, q.x + tol, q.y - tol, q.y + tol};
  zitem* window = windowitemfromextent(&box);
  zsearch* near = nullptr;
  startnearsearch(run.env, window, 0.0f, nullptr, 0, nullptr, 1, &near);
  ideleteitem_impl(&window);
  int state = 0;
  zitem* other = nullptr;
  while (near != nullptr && state != 2) {
    nextnearitem(&near, &other);
    if (other == nullptr) break;
    if (pathrule(other) && !inrun(asline(other)->geom)) {
      const zgeomline& o = asline(other)->geom;
      const zcoord_tag ends[2] = {{o.startx, o.starty}, {o.endx, o.endy}};
      bool atanend = false;
      for (int e = 0; e < 2 && state != 2; ++e) {
        if (std::hypot(ends[e].x - q.x, ends[e].y - q.y) >= tol) continue;
        atanend = true;
        // The other rule's heading at its end, taken as the path's is.
        zcoord_tag t{};
        itangentvec_impl(&o, &ends[e], &t);
        if (e == 0) t = zcoord_tag{-t.x, -t.y};
        if (d.x * t.x + d.y * t.y > -0.999f) state = 2;
      }
      if (!atanend && state == 0 && pointlinedistsq(q, &o) < tol * tol) state = 3;
    }
    ideleteitem_impl(&other);
  }
  if (near != nullptr) endsearch(&near);
  return state == 0 ? 1 : state;
}

// Consecutive rules of one rule type and pointage gathered as one run: a
// special rule's run is written as the plain rules that draw it, its pattern
// going on from one item of a chain to the next. The records come from the
// writer's write(list, override code).
class zrulerun {
 public:
  explicit zrulerun(zexportrun& run) : run_(run) {}
  ~zrulerun() { idelitemlist_impl(&head_); }
  zrulerun(const zrulerun&) = delete;
  zrulerun& operator=(const zrulerun&) = delete;

  template <typename Write>
  void add(const zitem* item, Write write) {
    if (head_ != nullptr && !run_.group.present() && !sameruleas(item)) flush(write);
    zitem* copy = icopyitem_impl(item);
    if (copy != nullptr) appenditemtail(copy, &head_, &tail_);
  }

  // A run whose first item this refuses is dropped unwritten.
  std::function<bool(const zitem*)> layercheck;

  template <typename Write>
  void flush(Write write) {
    zitem* list = head_;
    head_ = tail_ = nullptr;
    if (list == nullptr) return;
    if (layercheck && !layercheck(list)) {
      idelitemlist_impl(&list);
      return;
    }
    zdoc_tag* doc = run_.env != nullptr ? run_.env->document : nullptr;
    expandbeziers(doc, &list);
    flattenarcs(list);
    const int code = list != nullptr ? codeof(list) : 0;
    zruletype* rt = code >= 41 && code <= 79 && doc != nullptr ? findruletype(doc, code) : nullptr;
    // Perforation-like special rules go as they stand: their pattern is
    // named by the tuning's code (and in DDES3 by the style table).
    if (rt == nullptr || rt->kind == RKIND_PLAIN) {
      write(list, 0);
      idelitemlist_impl(&list);
      return;
    }
    // DDES3 writes a special rule only under its style table entry, whose
    // code its path takes; notches are the reader's to draw.
    int primary = 0;
    if (run_.kind == 7) {
      const zlinestyleentry* entry = findtableentry(&run_.tuning, code, pointageof(list), rt->name);
      if (entry == nullptr) {
        idelitemlist_impl(&list);
        return;
      }
      primary = entry->exportcode;
      if (rt->kind == RKIND_OTHER || rt->kind == RKIND_NOTCH) {
        write(list, primary);
        idelitemlist_impl(&list);
        return;
      }
    }
    writespecialrun(doc, rt, list, primary, write);
  }

 private:
  static int codeof(const zitem* item) {
    return item->type == ITEM_LINE || item->type == ITEM_BEZIER ? static_cast<const zitemhdr*>(item)->typecode : 0;
  }
  static int pointageof(const zitem* item) {
    if (item->type == ITEM_LINE) return asline(item)->pointage;
    if (item->type == ITEM_BEZIER) return asbezier(item)->pointage;
    return 0;
  }
  bool sameruleas(const zitem* item) const {
    return codeof(item) == codeof(head_) && pointageof(item) == pointageof(head_);
  }
  zexportrun& run_;
  zitem* head_ = nullptr;
  zitem* tail_ = nullptr;
};

void writeline(zexportrun& run, CWriteDxfDwg& dxf, const zlineitem* l, const zexporttuning* tuning = nullptr) {
  zexporttunerecord scratch;
  // The drawn lines of a dimension are written as the dimension is.
  const zexporttunerecord* r = styled(run, linerecord(run, l, tuning), tuning == &run.dimtuning ? 20 : l->typecode,
                                      &scratch);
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

// A DXF TEXT written left-justified (group 72 0) stands at its base point:
// that is where every DXF reader, ours too, puts the start of its baseline,
// so the die formats' reference point would move the text in every one.
void writetextline(zexportrun& run, CWriteDxfDwg& dxf, const zexporttunerecord* r, const ztextitem* line,
                   const std::string& text) {
  const ztextcell& c = line->cell;
  if (!std::isfinite(c.anchorx) || !std::isfinite(c.anchory) || !std::isfinite(c.size) || !std::isfinite(c.angle))
    return;
  char angle[40];
  formatexportnum(c.angle * kDegrees, 2, false, angle);
  dxf.text(r, text.c_str(), run.decimals, run.num(c.anchorx).c_str(), run.num(c.anchory).c_str(),
           c.size * run.scale, angle);
}

// A TEXT holds one line: each line of the text as it is drawn is written at
// its own reference point, its symbols in their DXF forms. The lines are
// laid out from the text with those forms in place, so that a symbol does
// not cut its line into the pieces the core draws it in.
void writetext(zexportrun& run, CWriteDxfDwg& dxf, const ztextitem* t, const zexporttuning* tuning = nullptr) {
  zexporttunerecord scratch;
  const zexporttunerecord* r = styled(run, textrecord(run, t, tuning), tuning == &run.dimtuning ? 20 : textcode(run),
                                      &scratch);
  if (r == nullptr) return;
  const std::string written = dxfwrittentext(textof(t).c_str());
  zitem* copy = icopyitem_impl(t);
  if (copy == nullptr) return;
  ztextitem* ct = astext(copy);
  freelongstr(&ct->calctext);
  freelongstr(&ct->text);
  makelongstr(written.data(), static_cast<int>(written.size()), &ct->text);
  zitem* drawn = nullptr;
  const bool wasok = msgok();
  igetplottextitem_impl(run.env->document, getcurview(), copy, &drawn);
  if (wasok) clearmsg();
  bool any = false;
  for (zitem* q = drawn; q != nullptr; q = q->next) {
    if (q->type != ITEM_TEXT) continue;
    const std::string line = textof(astext(q));
    if (line.empty()) continue;
    any = true;
    writetextline(run, dxf, r, astext(q), line);
  }
  idelitemlist_impl(&drawn);
  if (!any) {
    // Without its drawn lines the lines go below one another from the
    // text's own place, one and a half heights apart.
    ztextcell& c = ct->cell;
    for (size_t from = 0; from <= written.size();) {
      size_t to = written.find("{nl}", from);
      if (to == std::string::npos) to = written.size();
      if (to > from) writetextline(run, dxf, r, ct, written.substr(from, to - from));
      c.anchorx += 1.5f * c.size * std::sin(c.angle);
      c.anchory -= 1.5f * c.size * std::cos(c.angle);
      from = to + 4;
    }
  }
  ideleteitem_impl(&copy);
}

// The groups after the common ones of a dimension's DIMENSION entity and
// its type; none for a dimension whose points are damaged.
struct zdimgroups {
  int type = 0;
  std::string angle = "0";
  std::vector<std::pair<int, std::string>> groups;
  bool empty() const { return groups.empty(); }
};

zdimgroups dimensionpoints(const zexportrun& run, const zdimitem* d) {
  zdimgroups out;
  const zdimpoints& p = d->pts;
  const ztextcell& c = d->cell;
  const double v[] = {p.a.x, p.a.y, p.b.x, p.b.y, p.g.x, p.g.y, p.h.x, p.h.y, c.anchorx, c.anchory, c.angle};
  for (double x : v) {
    if (!std::isfinite(x) || std::fabs(x) > 1e15) return out;
  }
  auto put = [&](int code, double x, double y) {
    out.groups.emplace_back(code, run.num(x));
    out.groups.emplace_back(code + 10, run.num(y));
  };
  char t[40];
  std::snprintf(t, sizeof t, "%.6f", c.angle * kDegrees);
  out.angle = std::fabs(c.angle) < 1e-7 ? "0" : t;
  switch (d->type) {
    case ITEM_DIM1: {
      // Rotated: through the dimension line, measured between the origins of
      // the extension lines, along the dimension line's direction.
      out.type = 0;
      put(10, p.b.x, p.b.y);
      put(11, c.anchorx, c.anchory);
      put(13, p.g.x, p.g.y);
      put(14, p.h.x, p.h.y);
      double a = std::atan2(p.b.y - p.a.y, p.b.x - p.a.x) * kDegrees - 90.0;
      while (a <= -180.0) a += 360.0;
      while (a > 180.0) a -= 360.0;
      a += 90.0;
      while (a >= 180.0) a -= 180.0;
      while (a < 0.0) a += 180.0;
      if (std::fabs(a) < 0.005) a = 180.0;
      std::snprintf(t, sizeof t, "%.2f", a);
      out.groups.emplace_back(50, t);
      break;
    }
    case ITEM_DIM2: {
      // The vertex is where the lines from the extension origins through the
      // arc's ends meet.
      const double d1x = p.a.x - p.g.x, d1y = p.a.y - p.g.y, d2x = p.b.x - p.h.x, d2y = p.b.y - p.h.y;
      const double den = d1x * d2y - d1y * d2x;
      if (std::fabs(den) < 1e-9) return out;
      const double s = ((p.h.x - p.g.x) * d2y - (p.h.y - p.g.y) * d2x) / den;
      out.type = 5;
      put(10, p.a.x, p.a.y);
      put(11, c.anchorx, c.anchory);
      put(13, p.g.x, p.g.y);
      put(14, p.h.x, p.h.y);
      put(15, p.g.x + s * d1x, p.g.y + s * d1y);
      break;
    }
    case ITEM_DIM3:
      out.type = 4;
      put(10, p.h.x, p.h.y);
      put(11, c.anchorx, c.anchory);
      put(15, p.b.x, p.b.y);
      break;
    default:
      out.type = 3;
      put(10, 2.0 * p.h.x - p.b.x, 2.0 * p.h.y - p.b.y);
      put(11, c.anchorx, c.anchory);
      put(15, p.b.x, p.b.y);
      break;
  }
  return out;
}

// The text a dimension shows: its own, else the one it is drawn with.
std::string dimensiontext(const zexportrun& run, const zdimitem* d) {
  const int n = d->textlen > 0 && d->textlen < kDimTextSize ? d->textlen : 0;
  std::string body(d->text, static_cast<size_t>(n));
  body = body.c_str();
  if (body.empty()) {
    zitem* drawn = nullptr;
    igetplottextitem_impl(run.env->document, getcurview(), const_cast<zdimitem*>(d), &drawn);
    for (zitem* q = drawn; q != nullptr && body.empty(); q = q->next) {
      if (q->type == ITEM_TEXT) body = textof(astext(q));
    }
    idelitemlist_impl(&drawn);
  }
  for (char& ch : body)
    if (ch == '\r' || ch == '\n') ch = ' ';
  if (body.size() > 131) body.resize(131);
  return body;
}

void writedimension(zexportrun& run, CWriteDxfDwg& dxf, const zdimitem* d, int block) {
  int code = 20;
  double width = 0.0;
  zexporttunerecord scratch;
  const zexporttunerecord* found = findexportrecord(&run.dimtuning, 0, nullptr, &code, nullptr, &width, nullptr);
  if (found == nullptr || code == -2) return;
  const zexporttunerecord* r = styled(run, found, 20, &scratch);
  if (r == nullptr) return;
  const zdimgroups g = dimensionpoints(run, d);
  if (g.empty()) return;
  // The degree sign of an angle and the other symbols in DXF's forms.
  const std::string text = dxfwrittentext(dimensiontext(run, d).c_str());
  dxf.dimension(r, text.c_str(), block, g.type, g.angle.c_str(), g.groups.data(), static_cast<int>(g.groups.size()));
}

int writedxf(zexportrun& run, const char* path, bool inch, const char* format, bool splines, const char* comment) {
  CWriteDxfDwg dxf(inch, format, splines, path, comment);
  if (!dxf.ok()) return -1;
  zsize_tag extent;
  collectlayers(&run, &extent);
  dxf.header(run.num(extent.xmin).c_str(), run.num(extent.ymin).c_str(), run.num(extent.xmax).c_str(),
             run.num(extent.ymax).c_str(), run.layers, run.layercount, run.linetypes);
  // The dimension blocks: one anonymous block per dimension that has drawn
  // lines or texts (styled by the tuning's code-20 records), numbered over
  // the whole file. Both passes walk a design alike, so a dimension's block
  // is found again by its design and its place in that design's walk: the
  // references stay right when several designs hold dimensions and some
  // dimension draws nothing.
  std::vector<std::vector<int>> dimblocks(run.oneups.size() + 1);
  int blockcount = 0;
  auto blockpass = [&](std::vector<int>* blocks) {
    walkitems(run, [&](zitem* item) {
      if (item->type < ITEM_DIM1 || item->type > ITEM_DIM4) return;
      zitem* drawn = nullptr;
      igetplottextitem_impl(run.env->document, getcurview(), item, &drawn);
      bool any = false;
      for (const zitem* p = drawn; p != nullptr; p = p->next) any = any || p->type == ITEM_LINE || p->type == ITEM_TEXT;
      if (!any || dimensionpoints(run, asdim(item)).empty()) {
        blocks->push_back(0);
      } else {
        blocks->push_back(++blockcount);
        char name[24];
        std::snprintf(name, sizeof name, "*D%d", blockcount);
        dxf.beginblock(name, 1);
        for (zitem* p = drawn; p != nullptr && msgok(); p = p->next) {
          if (p->type == ITEM_LINE) writeline(run, dxf, asline(p), &run.dimtuning);
          else if (p->type == ITEM_TEXT) writetext(run, dxf, astext(p), &run.dimtuning);
        }
        dxf.endblock();
      }
      idelitemlist_impl(&drawn);
    });
  };
  const std::vector<int>* blocks = nullptr;
  size_t dimplace = 0;
  zrulerun pending(run);
  // DXF keeps the layer and colour of the rule's own record for the
  // pattern of a special rule too.
  auto records = [&](const zitem* list, int /*override*/) {
    for (const zitem* p = list; p != nullptr; p = p->next) {
      if (p->type == ITEM_LINE) writeline(run, dxf, asline(p));
    }
  };
  auto visit = [&](zitem* item) {
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
      pending.add(item, records);
      return;
    }
    pending.flush(records);
    if (item->type == ITEM_TEXT) {
      writetext(run, dxf, astext(item));
    } else if (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4) {
      const int block = blocks != nullptr && dimplace < blocks->size() ? (*blocks)[dimplace] : 0;
      ++dimplace;
      if (block > 0) writedimension(run, dxf, asdim(item), block);
    }
  };
  auto call = [&](const zincludeplace& at) {
    pending.flush(records);
    const int k = findoneup(run.oneups, at);
    if (k < 0) return;
    const zoneupcall c = oneupplacement(run, run.oneups[static_cast<size_t>(k)], at);
    dxf.insert(c.name.c_str(), c.x.c_str(), c.y.c_str(), c.sx.c_str(), c.sy.c_str(), c.angle.c_str());
  };
  // The one-ups as blocks, then the main design with their inserts.
  const zenviron* mainenv = run.env;
  const ztransform_tag mainplace = run.transform;
  // A drawing without dimensions needs no block pass.
  for (size_t k = 0; k < run.oneups.size() && msgok() && run.dimensions > 0; ++k) {
    zenviron env;
    enteroneup(&run, run.oneups[k], &env);
    blockpass(&dimblocks[k + 1]);
    run.env = mainenv;
    run.transform = mainplace;
  }
  if (msgok() && run.dimensions > 0) blockpass(&dimblocks[0]);
  for (size_t k = 0; k < run.oneups.size() && msgok(); ++k) {
    const zoneup& e = run.oneups[k];
    zenviron env;
    enteroneup(&run, e, &env);
    dxf.beginblock(oneupname(e).c_str(), 0);
    blocks = &dimblocks[k + 1];
    dimplace = 0;
    walkitems(run, visit, true, call);
    pending.flush(records);
    dxf.endblock();
    run.env = mainenv;
    run.transform = mainplace;
  }
  dxf.beginentities();
  blocks = &dimblocks[0];
  dimplace = 0;
  walkitems(run, visit, true, call);
  pending.flush(records);
  dxf.endfile();
  const bool failed = !msgok();
  if (!dxf.close() || failed) {
    std::remove(path);
    if (msgok()) setmsg("UIFWRT");
    return 0;
  }
  return 1;
}

std::string creationtext() {
  ztimestamp stamp{};
  timestamptext(&stamp);
  char out[120];
  std::snprintf(out, sizeof out, "Created by PlenorCAD version %4.2f on %.*s", gwork->version / 100.0, stamp.length,
                stamp.text);
  return out;
}

// CFF2 (kind 1), DDES2 (kind 2) and VDS1 (kind 3): records of the main
// design.
class zdietextwriter {
 public:
  zdietextwriter(zexportrun& run, const char* path, bool inch) : run_(run), inch_(inch) {
    file_ = std::fopen(path, "wb");
  }
  ~zdietextwriter() {
    if (file_ != nullptr) std::fclose(file_);
  }
  bool ok() const { return file_ != nullptr; }
  bool close() {
    const bool good = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return good && closed;
  }
  void put(const std::string& line) {
    std::fputs(line.c_str(), file_);
    std::fputs("\r\n", file_);
  }
  std::string num(double v) const { return run_.num(v); }
  std::string plain(double v, int decimals) const {
    char t[40];
    formatexportnum(v, decimals, false, t);
    return t;
  }
  std::string width(double w) const {
    if (run_.kind == 1) return plain(w / 0.3556, 4);
    if (run_.kind == 3) return tableentry(w, widths, run_.tuning.header[9] != 0);
    if (run_.kind == 7) {
      // Widths of a whole number of points go as that pointage.
      const int n = static_cast<int>(w / 0.3556 + 0.5);
      if (n > 0 && std::fabs(w / 0.3556 - n) <= 0.005) return "P" + std::to_string(n);
    }
    return inch_ ? plain(w / 25.4, 5) : plain(w, 3);
  }
  // VDS1 heights and widths: their 1-based place in the table, or the
  // value in hundredths.
  static std::string tableentry(double v, const std::vector<double>& table, bool bytable) {
    char t[40];
    if (!bytable) {
      std::snprintf(t, sizeof t, "%1.0f", v * 100.0);
      return t;
    }
    int at = 0;
    for (size_t i = 0; i < table.size() && at == 0; ++i) {
      if (std::fabs(table[i] - v) <= 0.005) at = static_cast<int>(i) + 1;
    }
    std::snprintf(t, sizeof t, "%d", at);
    return t;
  }
  // The rule heights and widths of every rule written, each list ascending
  // and of at most 100 distinct values.
  void collectheightsandwidths() {
    double h[kTableMax], w[kTableMax];
    int nh = 0, nw = 0;
    auto visit = [&](zitem* item) {
      if (item->type != ITEM_LINE && item->type != ITEM_BEZIER) return;
      if (static_cast<const zitemhdr*>(item)->typecode < 0) return;
      int code = 0;
      double width = 0.0;
      const zruletype* special = nullptr;
      zdoc_tag* doc = run_.env->document;
      const zexporttunerecord* r =
          findexportrecorditem(&run_.tuning, run_.group.present(), doc, item, &code, nullptr, &width, &special, nullptr);
      if (r == nullptr) return;
      if (hasruleheight(doc, r, special, h, nh) == 0 && nh < kTableMax)
        insertsortedvalue(ruleheightof(doc, r, special), h, &nh);
      if (findvalueindex(width, w, nw) == 0 && nw < kTableMax) insertsortedvalue(width, w, &nw);
    };
    walkitems(run_, visit);
    const zenviron* mainenv = run_.env;
    const ztransform_tag mainplace = run_.transform;
    for (const zoneup& e : run_.oneups) {
      zenviron env;
      enteroneup(&run_, e, &env);
      walkitems(run_, visit);
      run_.env = mainenv;
      run_.transform = mainplace;
    }
    heights.assign(h, h + nh);
    widths.assign(w, w + nw);
  }
  static constexpr int kTableMax = 100;
  std::vector<double> heights, widths;
  // The code a special rule's pattern is written with, when above 0.
  int overridecode = 0;
  // The records of a run of rules.
  void writerulerecords(const zitem* list, int override) {
    overridecode = override;
    for (const zitem* p = list; p != nullptr; p = p->next) {
      if (p->type != ITEM_LINE) continue;
      if (run_.kind == 7) rule7(asline(p));
      else rule(asline(p));
    }
    overridecode = 0;
  }

  void rule(const zlineitem* l) {
    if (l->typecode < 0) return;
    int code = 0, aux = -1;
    double w = 0.0;
    const zexporttunerecord* rec = findexportrecordline(&run_.tuning, run_.env->document, l, &code, &w, &aux);
    if (rec == nullptr || code == -2) return;
    if (overridecode >= 1) code = overridecode;
    const std::string ht =
        run_.kind == 3 ? tableentry(ruleheightof(run_.env->document, rec, specialof(run_, l->typecode)), heights,
                                    run_.tuning.header[8] != 0)
                       : "";
    const zgeomline& g = l->geom;
    if (!finiteline(g)) return;
    const std::string x1 = num(g.startx), y1 = num(g.starty), x2 = num(g.endx), y2 = num(g.endy);
    const std::string wt = width(w);
    // VDS1 keeps a rule's bridges: their count and width in the record,
    // and for bridges not spread evenly their places on a line before it.
    int bridges = 0;
    std::string bridgewidth = "0";
    zbridgedata bd{};
    if (run_.kind == 3 && igetbridgedata_impl(l, &bd) == 1 && bd.count >= 1 && bd.kind >= 1 && bd.kind != 4) {
      bridges = bd.count;
      bridgewidth = num(bd.width);
      if (bd.kind >= 2 && g.length > 0) {
        std::string places = "X,B";
        for (int i = 1; i <= bd.count && i <= kMaxBridges; ++i) {
          zcoord_tag a{}, b{};
          const float at = getbridgepoints(&g, &bd, i, &a, &b, false);
          places += "," + num(at) + "," + bridgewidth;
        }
        put(places);
      }
    }
    char line[512];
    if (g.radius < 1e-6f) {
      if (run_.kind == 3)
        std::snprintf(line, sizeof line, "L,%s,%s,%d,%d,%s,%s,%s,%s,%d,%s", ht.c_str(), wt.c_str(), code, aux,
                      x1.c_str(), y1.c_str(), x2.c_str(), y2.c_str(), bridges, bridgewidth.c_str());
      else if (run_.kind == 1)
        std::snprintf(line, sizeof line, "L,%s,%d,%d,%s,%s,%s,%s,0,0", wt.c_str(), code, aux, x1.c_str(), y1.c_str(),
                      x2.c_str(), y2.c_str());
      else
        std::snprintf(line, sizeof line, "LINE %s %s %s %s %d %s 0 0", x1.c_str(), y1.c_str(), x2.c_str(), y2.c_str(),
                      code, wt.c_str());
    } else {
      const std::string cx = num(g.centrex), cy = num(g.centrey);
      if (run_.kind == 3) {
        std::snprintf(line, sizeof line, "A,%s,%s,%d,%d,%s,%s,%s,%s,%s,%s,%s,%d,%s", ht.c_str(), wt.c_str(), code,
                      aux, x1.c_str(), y1.c_str(), x2.c_str(), y2.c_str(), cx.c_str(), cy.c_str(),
                      g.sweep >= 0 ? "1" : "-1", bridges, bridgewidth.c_str());
      } else if (run_.kind == 1) {
        std::snprintf(line, sizeof line, "A,%s,%d,%d,%s,%s,%s,%s,%s,%s,%s,0,0", wt.c_str(), code, aux, x1.c_str(),
                      y1.c_str(), x2.c_str(), y2.c_str(), cx.c_str(), cy.c_str(), g.sweep >= 0 ? "1" : "-1");
      } else {
        const std::string r = num(g.sweep < 0 ? -g.radius : g.radius);
        std::snprintf(line, sizeof line, "ARC %s %s %s %s %s %s %s %d %s 0 0", x1.c_str(), y1.c_str(), x2.c_str(),
                      y2.c_str(), cx.c_str(), cy.c_str(), r.c_str(), code, wt.c_str());
      }
    }
    put(line);
  }
  // A DDES3 rule record: its style table entry gives the code text and,
  // for a perforation-like special rule, the line of its cut layout.
  void rule7(const zlineitem* l) {
    if (l->typecode < 0) return;
    int code = 0;
    double w = 0.0;
    const zexporttunerecord* rec = findexportrecordline(&run_.tuning, run_.env->document, l, &code, &w);
    if (rec == nullptr || code == -2) return;
    if (overridecode >= 1) code = overridecode;
    const zgeomline& g = l->geom;
    if (!finiteline(g)) return;
    const zlinestyleentry* entry = styleentry(run_, l->typecode, l->pointage);
    if (entry == nullptr) return;
    // A special rule's pattern is drawn at the rule's own pointage.
    if (overridecode >= 1 && overridecode <= 99) w = l->pointage == 255 ? 0.5334 : l->pointage * 0.3556;
    std::string codetext, bridgeline;
    bridgetext(specialof(run_, l->typecode), entry, code, &codetext, &bridgeline,
               std::isfinite(g.length) ? g.length : 0.0, run_.scale, run_.decimals);
    // A reader takes the layout line after every record with a positive
    // reference, circles and corners too: without it the record after
    // them would be read as their layout.
    if (codetext.empty() || codetext[0] == '-' || codetext == "0") bridgeline.clear();
    const std::string layer = exportlayername(l->typecode);
    const std::string wt = width(w);
    // Bridges: evenly spread ones as their count and width, bridges at
    // insets, at their own places or of their own widths on one side
    // listed one by one after the record.
    zbridgedata bd{};
    const bool bridged = igetbridgedata_impl(l, &bd) == 1 && bd.count >= 1 && bd.kind >= 1 && bd.kind != 4;
    bool ownwidths = false;
    for (int i = 0; bd.varying != 0 && i < bd.count && i < kMaxBridges; ++i)
      ownwidths = ownwidths || std::fabs(bd.widths[i] - bd.width) > 0.005f;
    const bool listed = bridged && (bd.kind == 2 || bd.kind == 3 || (bd.style != 0 && bd.count >= 2 && ownwidths));
    std::string counttext = "0";
    if (listed) counttext = "-" + std::to_string(bd.count);
    else if (bridged) counttext = std::to_string(bd.count) + " " + num(bd.width);
    char line[512];
    if (g.radius < 1e-6f) {
      std::snprintf(line, sizeof line, "LINE %s %s %s %s %s %d %s %s %s", layer.c_str(), num(g.startx).c_str(),
                    num(g.starty).c_str(), num(g.endx).c_str(), num(g.endy).c_str(), code, codetext.c_str(),
                    wt.c_str(), counttext.c_str());
    } else if (l->bridgekind == 4) {
      // The rounding arc of a corner: no bridges of its own.
      std::snprintf(line, sizeof line, "CORNER %s %s %s %s %s %s %s %6.4f %d %s %s", layer.c_str(),
                    num(g.startx).c_str(), num(g.starty).c_str(), num(g.endx).c_str(), num(g.endy).c_str(),
                    num(g.centrex).c_str(), num(g.centrey).c_str(), g.sweep * kDegrees, code, codetext.c_str(),
                    wt.c_str());
      put(line);
      if (!bridgeline.empty()) put(bridgeline);
      return;
    } else if (std::fabs(std::fabs(static_cast<double>(g.sweep)) - kTwoPi) <= 0.005 / g.radius) {
      const double start = std::atan2(static_cast<double>(g.starty) - g.centrey,
                                      static_cast<double>(g.startx) - g.centrex) * kDegrees;
      std::snprintf(line, sizeof line, "CIRCLE %s %s %s %s %s %d %s %s %s", layer.c_str(), num(g.centrex).c_str(),
                    num(g.centrey).c_str(), num(g.sweep < 0 ? -g.radius : g.radius).c_str(),
                    plain(start, 4).c_str(), code, codetext.c_str(), wt.c_str(), counttext.c_str());
    } else {
      std::snprintf(line, sizeof line, "ARC %s %s %s %s %s %s %s %s %d %s %s %s", layer.c_str(),
                    num(g.startx).c_str(), num(g.starty).c_str(), num(g.endx).c_str(), num(g.endy).c_str(),
                    num(g.centrex).c_str(), num(g.centrey).c_str(), plain(g.sweep * kDegrees, 4).c_str(), code,
                    codetext.c_str(), wt.c_str(), counttext.c_str());
    }
    put(line);
    if (!bridgeline.empty()) put(bridgeline);
    if (!listed || !(g.length > 0)) return;
    // The side a bridge's tack lies on, from the tens of its tack code.
    char side = 'C';
    const int tack = bd.style % 10, which = bd.style / 10;
    if (tack >= 1 && tack <= 3 && which != 0) side = which == 1 ? 'L' : which == 2 ? 'R' : 'D';
    for (int i = 1; i <= bd.count && i <= kMaxBridges; ++i) {
      zcoord_tag a{}, b{};
      const float at = getbridgepoints(&g, &bd, i, &a, &b, false);
      const float bw = bd.varying != 0 ? bd.widths[i - 1] : bd.width;
      char r[120];
      std::snprintf(r, sizeof r, "BRIDGE %c %7.5f %s", side, at / g.length, num(bw).c_str());
      put(r);
    }
  }
  // A DDES3 text record: its anchor moved to the corner its DDES
  // justification names, the height in units of 0.254 mm.
  void text7(const ztextitem* t) {
    int code = textcode(run_);
    double w = 0.0;
    if (findexportrecord(&run_.tuning, run_.layerclass, nullptr, &code, nullptr, &w, nullptr) == nullptr || code == -2)
      return;
    const ztextcell& c = t->cell;
    if (!std::isfinite(c.anchorx) || !std::isfinite(c.anchory) || !std::isfinite(c.size) || !std::isfinite(c.angle))
      return;
    int lines = 0, keptlines = 0;
    const double h = c.size, a = c.angle;
    std::string body = ddestextconvert(textof(t), &lines, &keptlines);
    // The text is one record: its anchor is the block's, not a line's.
    double x = 0, y = 0;
    const int just = textanchor(t, keptlines, keptlines, &x, &y);
    // Texts have no layer pass of their own in DDES3: they are annotation
    // (their type code is their font, no rule type).
    char line[512];
    std::snprintf(line, sizeof line, "TEXT ANNOTATION %s %s %s %s %d",
                  plain(x * run_.scale, run_.decimals).c_str(), plain(y * run_.scale, run_.decimals).c_str(),
                  plain(h / 0.254, 2).c_str(), plain(a * kDegrees, 2).c_str(), just);
    put(line);
    // Line breaks of the text go out as the file's own.
    size_t from = 0;
    for (size_t nl = body.find('\n'); nl != std::string::npos; nl = body.find('\n', from)) {
      put(body.substr(from, nl - from));
      from = nl + 1;
    }
    put(body.substr(from));
  }
  void writearrowrecord(const zarrowitem* a) {
    const double v[] = {a->end.x, a->end.y, a->start.x, a->start.y, a->headsize / 1.1};
    for (double x : v) {
      if (!std::isfinite(x)) return;
    }
    put("ARROW ANNOTATION " + plain(v[0] * run_.scale, run_.decimals) + " " + plain(v[1] * run_.scale, run_.decimals) +
        " " + plain(v[2] * run_.scale, run_.decimals) + " " + plain(v[3] * run_.scale, run_.decimals) + " " +
        plain(v[4] * run_.scale, run_.decimals));
  }
  // Linear dimensions as DIMH (horizontal, or measured across the text) or
  // DIMP (measured along the text), followed by the dimension's text.
  void writedimension(const zdimitem* d) {
    const zdimpoints& p = d->pts;
    const ztextcell& c = d->cell;
    const double v[] = {p.a.x, p.a.y, p.b.x, p.b.y, p.g.x, p.g.y, p.h.x, p.h.y,
                        c.anchorx, c.anchory, c.size, c.angle, p.e1, p.e2};
    for (double x : v) {
      if (!std::isfinite(x)) return;
    }
    auto ext = [&](double e) {
      return std::fabs(e) < c.size / 2 + 0.005 ? std::string("0") : plain(std::fabs(e) * run_.scale, run_.decimals);
    };
    auto at = [&](double x) { return plain(x * run_.scale, run_.decimals); };
    auto pt = [&](const zcoord_tag& q) { return at(q.x) + " " + at(q.y); };
    const std::string textat = at(c.anchorx) + " " + at(c.anchory), height = plain(c.size / 0.254, 2);
    if (d->type == ITEM_DIM1) {
      const double dx = p.b.x - p.a.x, dy = p.b.y - p.a.y, len = std::hypot(dx, dy);
      const double dot = len > 0 ? (dx * std::cos(c.angle) + dy * std::sin(c.angle)) / len : 0.0;
      const bool horizontal = std::cos(c.angle) > 0.9999 || std::fabs(dot) < 0.99;
      put(std::string(horizontal ? "DIMH" : "DIMP") + " DIMENSIONS " + pt(p.a) + " " + pt(p.b) + " " + textat + " " +
          height + " " + ext(p.e1) + " " + ext(p.e2));
    } else if (d->type == ITEM_DIM2) {
      // The centre is where the measured lines (from the extension origins
      // through the ends of the arc) meet; parallel lines measure nothing.
      const double d1x = p.a.x - p.g.x, d1y = p.a.y - p.g.y, d2x = p.b.x - p.h.x, d2y = p.b.y - p.h.y;
      const double den = d1x * d2y - d1y * d2x;
      if (std::fabs(den) < 1e-9) return;
      const double t = ((p.h.x - p.g.x) * d2y - (p.h.y - p.g.y) * d2x) / den;
      const zcoord_tag centre{static_cast<float>(p.g.x + t * d1x), static_cast<float>(p.g.y + t * d1y)};
      const double ax = p.a.x - centre.x, ay = p.a.y - centre.y, bx = p.b.x - centre.x, by = p.b.y - centre.y;
      const double opened = std::fabs(std::atan2(ax * by - ay * bx, ax * bx + ay * by)) * kDegrees;
      if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) return;
      put("DIMA DIMENSIONS " + pt(p.a) + " " + pt(p.b) + " " + pt(centre) + " " + textat + " " + plain(opened, 2) +
          " " + height + " " + ext(p.e1) + " " + ext(p.e2));
    } else if (d->type == ITEM_DIM3 || d->type == ITEM_DIM4) {
      // A radius drawn from its centre alone leaves room for its arrow.
      const bool shortradius = d->type == ITEM_DIM3 && std::fabs(p.g.x - p.h.x) < 0.005f && std::fabs(p.g.y - p.h.y) < 0.005f;
      put(std::string(d->type == ITEM_DIM3 ? "DIMR" : "DIMD") + " DIMENSIONS " + pt(p.b) + " " + pt(p.h) + " " +
          textat + " " + height + " " + (shortradius ? plain(0.4 * c.size * run_.scale, run_.decimals) : "0"));
    } else {
      return;
    }
    const int n = d->textlen > 0 && d->textlen < kDimTextSize ? d->textlen : 0;
    std::string body(d->text, static_cast<size_t>(n));
    body = body.c_str();
    if (body.empty()) {
      // A measured dimension keeps no text of its own: take the drawn one.
      zitem* drawn = nullptr;
      igetplottextitem_impl(run_.env->document, getcurview(), const_cast<zdimitem*>(d), &drawn);
      for (zitem* q = drawn; q != nullptr && body.empty(); q = q->next) {
        if (q->type == ITEM_TEXT) body = textof(astext(q));
      }
      idelitemlist_impl(&drawn);
    }
    const std::string converted = ddestextconvert(body);
    size_t from = 0;
    for (size_t nl = converted.find('\n'); nl != std::string::npos; nl = converted.find('\n', from)) {
      put(converted.substr(from, nl - from));
      from = nl + 1;
    }
    put(converted.substr(from));
  }
  // The DDES3 layer of a rule by its rule type.
  std::string exportlayername(int code) const {
    const int mode = run_.env->document != nullptr ? run_.env->document->docmode : 1;
    if (code >= 100 && code <= 111) return "COUNTER";
    if ((code >= 120 && code <= 134) || code == 225 || code == 226) return "SAMPLE";
    if (code == 11 || code == 212) return "BLEED";
    if (code == 85 || code == 213) return "COATING";
    if (code >= 140 && code <= 169) return "CAM";
    if (mode == 3 || mode == 6) {
      if (code == 12 || code == 18 || (code >= 41 && code <= 79) || code == 93 || code == 94 || code == 96 ||
          (code >= 170 && code <= 174) || (code >= 216 && code <= 218))
        return "DIE";
      if (code == 97 || code == 98) return "SHEET";
      if ((code >= 175 && code <= 182) || code == 203 || code == 204) return "FSTRIP";
      if (code >= 183 && code <= 194) return "MSTRIP";
      if (code >= 195 && code <= 197) return "GUILL";
      if (code >= 198 && code <= 202) return "BLANK";
      if (code == 219) return "GRIP";
      return "MFG";
    }
    const int kind = code <= 272 ? getrulekind(code) : 0;
    if (kind >= 2 && kind <= 5) return "MFG";
    if (kind == 1 || code == 17) return "MAIN";
    return "ANNOTATION";
  }
  void text(const ztextitem* t) {
    int code = textcode(run_);
    double w = 0.0;
    if (findexportrecord(&run_.tuning, run_.layerclass, nullptr, &code, nullptr, &w, nullptr) == nullptr || code == -2)
      return;
    // Each line of the text as it is drawn is a record of its own: these
    // formats know no line breaks.
    zitem* drawn = nullptr;
    const bool wasok = msgok();
    igetplottextitem_impl(run_.env->document, getcurview(), t, &drawn);
    if (wasok) clearmsg();
    bool any = false;
    for (zitem* q = drawn; q != nullptr; q = q->next) {
      if (q->type != ITEM_TEXT) continue;
      any = true;
      textline(astext(q), code);
    }
    idelitemlist_impl(&drawn);
    if (!any) textline(t, code);
  }
  void textline(const ztextitem* t, int code) {
    const ztextcell& c = t->cell;
    if (!std::isfinite(c.anchorx) || !std::isfinite(c.anchory) || !std::isfinite(c.size) || !std::isfinite(c.angle))
      return;
    zcoord_tag at{};
    textanchorpoint(t, false, &at);
    const std::string x = plain(at.x * run_.scale, run_.decimals), y = plain(at.y * run_.scale, run_.decimals);
    const std::string h = plain(c.size * run_.scale, run_.decimals), a = plain(c.angle * kDegrees, 2);
    char line[512];
    if (run_.kind == 1 || run_.kind == 3)
      std::snprintf(line, sizeof line, "T,0,%d,0,%s,%s,%s,%s,%s", code, x.c_str(), y.c_str(), a.c_str(), h.c_str(),
                    h.c_str());
    else
      std::snprintf(line, sizeof line, "TEXT %s %s %s %s %s %d", x.c_str(), y.c_str(), h.c_str(), h.c_str(), a.c_str(),
                    code);
    put(line);
    std::string body;
    for (char ch : textof(t)) {
      if (ch != '\r' && ch != '\n') body += ch;
    }
    put(body);
  }

 private:
  zexportrun& run_;
  bool inch_;
  FILE* file_ = nullptr;
};

// Tells readers that the one-up calls mirror as the file's maker chose:
// comment lines of DDES2 (kind 2), info lines of the CFF2-like files.
void writesubroutinenotice(zdietextwriter& out, int kind) {
  const std::string prefix = kind == 2 ? "\\ " : "I,";
  out.put(prefix + "The subroutine transformations in this file are not according to the " +
          (kind == 2 ? "DDES" : "CFF2") + " standard.");
  out.put(prefix + "They have been explicitly set this way by the person who created this file,");
  out.put(prefix + "so that it may be readable by systems that apply the transformation incorrectly.");
}

int writedietext(zexportrun& run, const char* path, bool inch) {
  zdietextwriter out(run, path, inch);
  if (!out.ok()) return -1;
  zsize_tag extent;
  collectlayers(&run, &extent);
  const std::string name = exportdesignname(path);
  const bool created = run.tuning.header[10] == 0;
  const bool notice = run.tuning.header[3] >= 1 && run.mirroredturned >= 1;
  if (run.kind == 1) {
    out.put("$BOF");
    out.put("V2");
    out.put("ORDER");
    if (created) out.put("I," + creationtext());
    if (notice) writesubroutinenotice(out, run.kind);
    out.put("END");
    out.put("MAIN," + name);
    out.put(inch ? "UI" : "UM");
    out.put("LL," + out.num(extent.xmin) + "," + out.num(extent.ymin));
    out.put("UR," + out.num(extent.xmax) + "," + out.num(extent.ymax));
    out.put("SCALE,1,1");
  } else if (run.kind == 3) {
    out.collectheightsandwidths();
    out.put("$BOF");
    out.put("VDS1");
    out.put("I," + creationtext());
    if (notice) writesubroutinenotice(out, run.kind);
    out.put("ORDER");
    out.put("END");
    out.put("MAIN," + name);
    char g[64];
    if (run.tuning.header[8] != 0) {
      for (size_t i = 0; i < out.heights.size(); ++i) {
        std::snprintf(g, sizeof g, "G,LH,%d,%1.0f", static_cast<int>(i) + 1, out.heights[i] * 100.0);
        out.put(g);
      }
    }
    if (run.tuning.header[9] != 0) {
      for (size_t i = 0; i < out.widths.size(); ++i) {
        std::snprintf(g, sizeof g, "G,LS,%d,%1.0f", static_cast<int>(i) + 1, out.widths[i] * 100.0);
        out.put(g);
      }
    }
    out.put("LL," + out.num(extent.xmin) + "," + out.num(extent.ymin));
    out.put("UR," + out.num(extent.xmax) + "," + out.num(extent.ymax));
  } else {
    out.put("DDES2");
    out.put(inch ? "N" : "M");
    if (created) out.put("\\ " + creationtext());
    if (notice) writesubroutinenotice(out, run.kind);
    out.put("*");
    out.put("MAIN");
  }
  zrulerun pending(run);
  auto records = [&](const zitem* list, int override) { out.writerulerecords(list, override); };
  auto visit = [&](zitem* item) {
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
      pending.add(item, records);
      return;
    }
    pending.flush(records);
    if (item->type == ITEM_TEXT) out.text(astext(item));
  };
  // DDES2 lists the calls after the designs; the others call in place.
  std::vector<zincludeplace> calls;
  auto call = [&](const zincludeplace& at) {
    pending.flush(records);
    const int k = findoneup(run.oneups, at);
    if (k < 0) return;
    if (run.kind == 2) {
      calls.push_back(at);
      return;
    }
    const zoneupcall c = oneupplacement(run, run.oneups[static_cast<size_t>(k)], at);
    char line[700];
    if (run.kind == 1)
      std::snprintf(line, sizeof line, "C,%s,%s,%s,%s,%s,%s", c.name.c_str(), c.x.c_str(), c.y.c_str(),
                    c.angle.c_str(), c.sx.c_str(), c.sy.c_str());
    else
      std::snprintf(line, sizeof line, "INCLUDE DES%d %s %s %s %s %s %s", k + 1, " - ", c.x.c_str(), c.y.c_str(),
                    c.angle.c_str(), c.sx.c_str(), c.sy.c_str());
    out.put(line);
  };
  walkitems(run, visit, true, call);
  pending.flush(records);
  out.put("END");
  const zenviron* mainenv = run.env;
  const ztransform_tag mainplace = run.transform;
  for (const zoneup& e : run.oneups) {
    if (!msgok()) break;
    zenviron env;
    enteroneup(&run, e, &env);
    if (run.kind == 2) {
      out.put("*");
      out.put(oneupname(e));
    } else {
      out.put("SUB," + oneupname(e));
    }
    run.inlineincludes = run.kind == 2;
    walkitems(run, visit, true, call);
    run.inlineincludes = false;
    pending.flush(records);
    out.put("END");
    run.env = mainenv;
    run.transform = mainplace;
  }
  if (run.kind == 1 || run.kind == 3) {
    out.put("$EOF");
  } else {
    out.put("%");
    out.put(name);
    out.put("MAIN");
    out.put("0 0 1 1 0 0 0 1 1");
    for (const zincludeplace& at : calls) {
      const zoneupcall c = oneupplacement(run, run.oneups[static_cast<size_t>(findoneup(run.oneups, at))], at);
      out.put(c.name);
      out.put(c.x + " " + c.y + " 1 1 0 0 " + c.angle + " " + c.sx + " " + c.sy);
    }
    out.put("END");
    out.put("EOF");
  }
  const bool failed = !msgok();
  if (!out.close() || failed) {
    std::remove(path);
    if (msgok()) setmsg("UIFWRT");
    return 0;
  }
  return 1;
}

}  // namespace

// A design text as DDES3 writes it: line breaks as a backslash ending the
// line, braces the reader would take for codes escaped, at most 255 visible
// characters (a cut text ends in "***").
std::string ddestextconvert(const std::string& in, int* lines, int* keptlines, bool diameter) {
  // The limit is on the bytes of the record's text as the reader counts
  // them (an escape takes two, a double-byte character two), line breaks
  // not counted. Nothing is cut inside an escape or a character: a piece
  // that would cross the limit is where the text is cut.
  constexpr size_t kLimit = 255;
  struct zpiece {
    size_t at;
    bool linebreak;
  };
  std::vector<zpiece> pieces;
  std::string out;
  size_t used = 0;
  bool truncated = false;
  int trailing = 0;
  int count = 1;
  auto add = [&](const std::string& piece) {
    if (truncated) return;
    if (used + piece.size() > kLimit) {
      truncated = true;
      return;
    }
    used += piece.size();
    trailing = 0;
    pieces.push_back({out.size(), false});
    out += piece;
  };
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (in.compare(i, 4, "{nl}") == 0) {
      ++count;
      i += 3;
      if (truncated) continue;
      while (!pieces.empty() && !pieces.back().linebreak && out.size() == pieces.back().at + 1 && out.back() == ' ') {
        out.pop_back();
        pieces.pop_back();
        --used;
      }
      pieces.push_back({out.size(), true});
      out += "\\\n";
      ++trailing;
      continue;
    }
    // A closing diameter word (as the DXF reader turns its diameter sign)
    // becomes the DDES diameter code.
    if (diameter && in.compare(i, std::string::npos, " DIA") == 0) {
      add("{D}");
      break;
    }
    if (c == '{') {
      if (in.compare(i, 3, "{o}") == 0 || in.compare(i, 3, "{O}") == 0 || in.compare(i, 3, "{r}") == 0 ||
          in.compare(i, 3, "{R}") == 0) {
        add(std::string("{") + static_cast<char>(std::toupper(static_cast<unsigned char>(in[i + 1]))) + "}");
        i += 2;
        continue;
      }
      int a = 0, b = 0, d = 0, used2 = 0;
      if (std::sscanf(in.c_str() + i, "{%d+%d/%d}%n", &a, &b, &d, &used2) == 3 && used2 > 0) {
        add("{");
        continue;
      }
      add("\\{");
      continue;
    }
    if (c == '\\') {
      add("\\\\");
      continue;
    }
    if (qb::isleadbyte(static_cast<uint8_t>(c)) && i + 1 < in.size()) {
      add(in.substr(i, 2));
      ++i;
      continue;
    }
    add(std::string(1, c));
  }
  // Line breaks that nothing follows are dropped, also where the text was
  // cut.
  int removed = 0;
  while (trailing-- > 0 && !pieces.empty() && pieces.back().linebreak) {
    out.resize(pieces.back().at);
    pieces.pop_back();
    ++removed;
  }
  if (truncated) {
    // The last three characters become "*", line breaks left standing.
    int marked = 0;
    for (size_t k = pieces.size(); k > 0 && marked < 3; --k) {
      if (pieces[k - 1].linebreak) continue;
      const size_t at = pieces[k - 1].at;
      const size_t end = k < pieces.size() ? pieces[k].at : out.size();
      out.replace(at, end - at, "*");
      for (size_t j = k; j < pieces.size(); ++j) pieces[j].at -= end - at - 1;
      ++marked;
    }
  }
  if (!out.empty() && out.back() == '\\' && (out.size() < 2 || out[out.size() - 2] != '\\')) out += ' ';
  if (lines != nullptr) *lines = count;
  if (keptlines != nullptr) *keptlines = count - removed;
  return out;
}

namespace {

// The production line of a DDES3 file, after the prefix.
std::string writeproducedline(const char* prefix) {
  static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char version[10], build[10];
  std::snprintf(version, sizeof version, "%.9s", gwork->versiontext);
  std::snprintf(build, sizeof build, "%.9s", gwork->buildtext);
  char out[160];
  std::snprintf(out, sizeof out, "%sProduced by Ruxo-Graphics - PlenorCAD %s %s : %d %s %d %02d:%02d", prefix, version,
                build, tm.tm_mday, tm.tm_mon >= 0 && tm.tm_mon < 12 ? months[tm.tm_mon] : "", tm.tm_year + 1900, tm.tm_hour,
                tm.tm_min);
  return out;
}

// The side the card is seen from, the side its print is on and the grain
// of a design placed by the transform, from the SIDE, DSIDE and GRAIN of
// the environment's document: a mirror turns the card over, a quarter turn
// crosses the grain. A design of another document (a one-up, written in
// its own coordinates) lies as the layout places it: its first one-up in
// the layout's one-up layer gives the turn and mirror.
void sidegrainflags(zdoc_tag* placed, const zenviron* env, const ztransform_tag& t, bool* side, bool* designside,
                    bool* grain) {
  zdoc_tag* doc = env != nullptr ? env->document : nullptr;
  auto value = [&](const char* name) {
    float v = 0.0f;
    if (doc == nullptr) return 0.0f;
    if (getrealvarbyname(doc, name, &v) != 1 || !std::isfinite(v)) {
      v = 0.0f;
      clearmsg();
    }
    return v;
  };
  *side = value("SIDE") < 0;
  *designside = value("DSIDE") < 0;
  *grain = value("GRAIN") > 1.5f;
  bool mirrored = transmirrors(&t);
  bool turned = std::fabs(t.m21) > std::fabs(t.m11);
  if (placed != nullptr && doc != nullptr && placed != doc) {
    const bool wasok = msgok();
    zitemtree* l1 = layoutlayer(doc, ":L1");
    if (wasok) clearmsg();
    zoneupstats stats;
    if (l1 != nullptr) oneupstats(l1, placed->docfilename, &stats);
    if (stats.count > 0) {
      if (stats.mirrored) mirrored = !mirrored;
      if (std::fabs(stats.angle * kDegrees - 90.0) < 45.0) turned = !turned;
    }
  }
  if (mirrored) {
    *side = !*side;
    *designside = !*designside;
  }
  if (turned) *grain = !*grain;
}

// A design's side, print side and grain for its DDES3 header; the print
// side only where it is known.
std::string sidegrain(zdoc_tag* placed, const zenviron* env, const ztransform_tag& t, bool printside) {
  bool side = false, designside = false, grain = false;
  sidegrainflags(placed, env, t, &side, &designside, &grain);
  std::string out = side ? "O " : "I ";
  out += printside ? (designside ? "D " : "U ") : "? ";
  out += grain ? "X" : "Y";
  return out;
}

// The DDES3 line-style table: every rule type, pointage and special rule
// the file writes gets an entry (the records refer to it), and those the
// reader cannot know from their code alone are defined in the header,
// ordered by their code.
void writerulestyletable(zexportrun& run, zdietextwriter& out) {
  // Each entry with a copy of its special rule's record as its design
  // defines it (one-ups have rule types of their own).
  struct zmet {
    zlinestyleentry entry;
    zruletype rule;
  };
  std::vector<zmet> met;
  run.tuning.styles.clear();
  auto visit = [&](zitem* item) {
    if (item->type != ITEM_LINE && item->type != ITEM_BEZIER) return;
    const int typecode = static_cast<const zitemhdr*>(item)->typecode;
    if (typecode < 0) return;
    const int pointage = itempointage(item);
    const zruletype* special = specialof(run, typecode);
    int code = typecode;
    double w = 0.0;
    const zexporttunerecord* r = nullptr;
    if (item->type == ITEM_LINE) {
      r = findexportrecordline(&run.tuning, run.env->document, asline(item), &code, &w);
    } else {
      w = pointage == 255 ? 0.5334 : pointage * 0.3556;
      if (special != nullptr && special->kind == RKIND_PLAIN && special->width >= 0.005f) w = special->width;
      r = findexportrecord(&run.tuning, asbezier(item)->flag, special, &code, nullptr, &w, nullptr);
    }
    if (r == nullptr || code == -2) return;
    for (const zmet& m : met) {
      const zlinestyleentry& o = m.entry;
      if (special != nullptr ? o.special && std::strcmp(o.name, special->name) == 0
                             : !o.special && o.code == typecode && o.pointage == pointage)
        return;
    }
    zmet m{};
    zlinestyleentry& e = m.entry;
    e.code = static_cast<int16_t>(typecode);
    e.pointage = static_cast<int16_t>(pointage);
    e.exportcode = static_cast<int16_t>(code);
    e.record = r;
    if (special != nullptr) {
      e.special = true;
      std::snprintf(e.name, sizeof e.name, "%.80s", special->name);
      m.rule = *special;
      m.rule.next = nullptr;
      m.rule.pattern = nullptr;
    }
    met.push_back(m);
  };
  // The designs as they are written: the main design, then each one-up
  // with its own document's rule types.
  walkitems(run, visit);
  const zenviron* mainenv = run.env;
  const ztransform_tag mainplace = run.transform;
  for (const zoneup& o : run.oneups) {
    zenviron env;
    enteroneup(&run, o, &env);
    walkitems(run, visit);
    run.env = mainenv;
    run.transform = mainplace;
  }
  // Sorted by code, entries of one code keeping the order they were met.
  std::stable_sort(met.begin(), met.end(),
                   [](const zmet& a, const zmet& b) { return a.entry.exportcode < b.entry.exportcode; });
  std::vector<std::string> lines;
  int n = 0;
  char t[200];
  for (zmet& m : met) {
    zlinestyleentry& e = m.entry;
    const zruletype* special = e.special ? &m.rule : nullptr;
    e.number = 0;
    if (!needstableentry(special, e)) continue;
    e.number = static_cast<int16_t>(++n);
    const char* plainname = e.code >= 0 && e.code <= 272 ? getlinetypename(e.code) : nullptr;
    std::snprintf(t, sizeof t, "%3d 1 %3d %.80s", n, e.exportcode,
                  special != nullptr ? special->name : plainname != nullptr ? plainname : "");
    lines.emplace_back(t);
    if (special != nullptr) {
      if (special->rotary == 1) {
        std::snprintf(t, sizeof t, "%3d 2 R", n);
        lines.emplace_back(t);
      }
      if (special->ruleheight > 0.0f) {
        std::snprintf(t, sizeof t, "%3d 3 %s Rule height", n, run.num(special->ruleheight).c_str());
        lines.emplace_back(t);
      }
      if (special->kind == RKIND_PLAIN) {
        std::snprintf(t, sizeof t, "%3d 5 %s", n, run.num(rulecut(special)).c_str());
        lines.emplace_back(t);
        std::snprintf(t, sizeof t, "%3d 6 %s", n, run.num(rulegap(special)).c_str());
        lines.emplace_back(t);
      }
      if (special->kind == RKIND_SIDBEV) {
        const float off = special->width;
        std::snprintf(t, sizeof t, "%3d 7 S %s %s", n, off > 0.0f ? "LEFT" : "RIGHT", run.num(std::fabs(off)).c_str());
        lines.emplace_back(t);
      }
      const double pointwidth = e.pointage == 255 ? 0.5334 : e.pointage * 0.3556;
      if (special->width > 0.0f && std::fabs(special->width - pointwidth) > 0.005) {
        std::snprintf(t, sizeof t, "%3d 8 P%d", n, e.pointage);
        lines.emplace_back(t);
      }
      if (special->gentype == 7) {
        std::snprintf(t, sizeof t, "%3d 9 G", n);
        lines.emplace_back(t);
      }
    }
    if (e.code == 7) {
      std::snprintf(t, sizeof t, "%3d 9 G", n);
      lines.emplace_back(t);
    }
  }
  for (const zmet& m : met) run.tuning.styles.push_back(m.entry);
  if (n == 0) return;
  out.put("TABLE");
  for (const std::string& l : lines) out.put(l);
  out.put("END");
}

// DDES3 (kind 7): the main design and then each one-up as a DESIGN of its
// own, the main design calling them by number.
int writeddes3(zexportrun& run, const char* path, bool inch) {
  zdietextwriter out(run, path, inch);
  if (!out.ok()) return -1;
  zsize_tag extent;
  collectlayers(&run, &extent);
  const std::string name = exportdesignname(path);
  const zdoc_tag* doc = run.env->document;
  const bool layout = doc != nullptr && (doc->docmode == 3 || doc->docmode == 6);
  out.put("DDES3.0");
  out.put(writeproducedline("\\"));
  out.put(inch ? "I" : "M");
  out.put("SIZE " + out.num(extent.xmin) + " " + out.num(extent.ymin) + " " + out.num(extent.xmax) + " " +
          out.num(extent.ymax));
  writerulestyletable(run, out);
  zrulerun pending(run);
  // Inside a section whose name begins "PATH" a run of plain rules is a rule
  // path: its records are framed by how its two ends meet the other rules.
  bool inpath = false;
  auto records = [&](const zitem* list, int override) {
    const bool framed = inpath && list != nullptr && pathrule(list);
    if (framed) out.put("RULE START " + std::to_string(ruleendstate(run, list, false)));
    out.writerulerecords(list, override);
    if (framed) out.put("RULE END " + std::to_string(ruleendstate(run, list, true)));
  };
  // DDES3 writes an item only when its tuning has a record for it under the
  // pass's layer name, which for DDES3 is none.
  pending.layercheck = [&](const zitem* item) {
    return layernamematches(&run.tuning, "", run.group.present(), run.env->document, item, run.layerclass);
  };
  auto visit = [&](zitem* item) {
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
      pending.add(item, records);
      return;
    }
    pending.flush(records);
    if (item->type == ITEM_SECTION) {
      if (std::strncmp(assection(item)->name, "PATH", 4) == 0) inpath = true;
    } else if (item->type == ITEM_SECEND) {
      inpath = false;
    } else if (item->type == ITEM_TEXT) {
      if (pending.layercheck(item)) out.text7(astext(item));
    } else if (item->type == ITEM_ARROW) {
      if (pending.layercheck(item)) out.writearrowrecord(asarrow(item));
    } else if (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4) {
      if (pending.layercheck(item)) out.writedimension(static_cast<const zdimitem*>(item));
    }
  };
  auto call = [&](const zincludeplace& at) {
    pending.flush(records);
    const int k = findoneup(run.oneups, at);
    if (k < 0) return;
    const zoneupcall c = oneupplacement(run, run.oneups[static_cast<size_t>(k)], at);
    char line[700];
    std::snprintf(line, sizeof line, "INCLUDE DES%d %s %s %s %s %s %s", k + 1, " - ", c.x.c_str(), c.y.c_str(),
                  c.angle.c_str(), c.sx.c_str(), c.sy.c_str());
    out.put(line);
  };
  // The print side is known only for the main design of a layout.
  out.put(std::string(layout ? "LAYOUT LAYOUT " : "DESIGN DESIGN ") +
          sidegrain(run.env->document, run.env, run.transform, layout) + " \\Plenor: " + name);
  walkitems(run, visit, true, call);
  pending.flush(records);
  out.put("END");
  const zenviron* mainenv = run.env;
  const ztransform_tag mainplace = run.transform;
  for (size_t k = 0; k < run.oneups.size() && msgok(); ++k) {
    zenviron env;
    enteroneup(&run, run.oneups[k], &env);
    out.put("DESIGN DES" + std::to_string(k + 1) + " " +
            sidegrain(run.oneups[k].doc, mainenv, run.transform, false) + " \\Plenor: " +
            oneupname(run.oneups[k]));
    walkitems(run, visit, true, call);
    pending.flush(records);
    out.put("END");
    run.env = mainenv;
    run.transform = mainplace;
  }
  out.put("EOF");
  const bool failed = !msgok();
  if (!out.close() || failed) {
    std::remove(path);
    if (msgok()) setmsg("UIFWRT");
    return 0;
  }
  return 1;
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
  if (format == 0) return 1;
  // Illustrator 3, and Illustrator 8 (an EPSF keyword of another version,
  // and the default kind).
  if (format == 5 || format == 6) return writeillustratorfile(section, filename, tuning, format, transform);
  // No other kind has a file of its own.
  if (format != 4 && format != 1 && format != 2 && format != 3 && format != 7) return -1;
  if (format == 4 && CWriteDxfDwg::kitformat(dxfline)) {
    // The drawing kit that writes DWG, DXB and later DXF releases is not
    // part of this system.
    setmsg("UICSYS");
    return 0;
  }
  zexportrun run;
  run.kind = format;
  run.env = section;
  if (transform != nullptr) run.transform = *transform;
  if (haskey(KEY_WINDOW)) {
    zcoord_tag p1{}, p2{};
    getkeybox(KEY_WINDOW, getdocunitscale(), true, &p1, &p2);
    if (!msgok()) return 0;
    const zsize_tag box = {p1.x, p2.x, p1.y, p2.y};
    const zsize_tag design = section != nullptr && section->node != nullptr
                                 ? section->node->extent
                                 : zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
    run.window = exportwindow(box, design, run.transform);
    run.haswindow = true;
  }
  // The command's item filter is made for the document like any command's;
  // the walk itself takes every item kind.
  if (section != nullptr && section->document != nullptr) {
    initselfilter(section->document, 0);
    // Only its check of the command's keywords counts: its blocks go back.
    idelseldata_impl(&commandfilter);
  }
  if (!msgok()) return 0;
  readexporttuning(format, -1, tuning, &run.tuning);
  if (format == 4) readexporttuning(format, 20, tuning, &run.dimtuning);
  if (format == 4 && run.tuning.records != nullptr && run.tuning.records->byrule)
    run.map = readdxfoutdefaults("DXFOUTDEF");
  run.scale = inch ? 1.0 / 25.4 : 1.0;
  run.decimals = inch ? run.tuning.header[0] : run.tuning.header[1];
  run.snap = inch && run.tuning.header[4] != 0;
  run.useoneups = !run.haswindow;
  if (run.useoneups) collectoneups(&run);
  if (!msgok()) return 0;
  if (format == 7) return writeddes3(run, filename, inch);
  return format == 4 ? writedxf(run, filename, inch, dxfline, dxfsettings, comment)
                     : writedietext(run, filename, inch);
}
