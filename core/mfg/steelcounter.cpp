#include "core/mfg/steelcounter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <string>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/counterchannels.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/countermake.h"
#include "core/mfg/countertune.h"
#include "core/mfg/creaseendgaps.h"
#include "core/mfg/creaseendmarks.h"
#include "core/mfg/creaseselect.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"

namespace {

constexpr int kU1Number = 15000;

float points(int pointage) { return pointage == 255 ? 1.5f : static_cast<float>(pointage); }

int16_t pointageof(const zitem* i) {
  if (i == nullptr) return 0;
  if (i->type == ITEM_LINE) return static_cast<const zlineitem*>(i)->pointage;
  if (i->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(i)->pointage;
  return 0;
}

int subtypeof(const zitem* i) {
  if (i == nullptr) return 0;
  if (i->type == ITEM_LINE) return static_cast<const zlineitem*>(i)->bridgeset;
  if (i->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(i)->flag;
  return 0;
}

float calipergap(zdoc_tag* doc, const zcounterparams* p) {
  float cal = 0.0f;
  if (doc != nullptr && varexists(doc, "CAL")) getrealvarbyname(doc, "CAL", &cal);
  clearmsg();
  const float unit = doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  return unit * cal * p->cbcm + p->cbwf;
}

zitemtree* findorcreate(zitemtree* parent, const char* name, int number) {
  zitemtree* s = findsubsection(parent, name);
  clearmsg();
  if (s != nullptr) return s;
  zitemtree* n = newnamedtreenode(name);
  addsectionnode(n, name, number, parent);
  s = findsubsection(parent, name);
  clearmsg();
  return s;
}

int16_t typeofoutline(const zitem* list) {
  return list != nullptr ? static_cast<const zitemhdr*>(list)->typecode : 0;
}

// Outlines of one depth that overlap united, pass after pass.
void mergechanneloutlines(const zcounterparams* p, std::vector<zitem*>* outlines, std::vector<float>* depths) {
  auto grown = [&](const zitem* l) {
    zsize_tag e{};
    itemlistextent(l, &e);
    return zsize_tag{e.xmin - p->cesrwf, e.xmax + p->cesrwf, e.ymin - p->cesrwf, e.ymax + p->cesrwf};
  };
  std::vector<float>& depth = *depths;
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < outlines->size() && !changed; ++i) {
      for (size_t j = i + 1; j < outlines->size() && !changed; ++j) {
        zitem* a = (*outlines)[i];
        zitem* b = (*outlines)[j];
        if (a == nullptr || b == nullptr || std::fabs(depth[i] - depth[j]) > 0.001f) continue;
        const zsize_tag ea = grown(a), eb = grown(b);
        if (ea.xmax < eb.xmin || eb.xmax < ea.xmin || ea.ymax < eb.ymin || eb.ymax < ea.ymin) continue;
        // Do they cross or touch: part of a lies inside b and part outside.
        zitem* copy = icopyitemlist_impl(a, nullptr);
        clipitemsbyloops(b, nullptr, true, false, 0, false, &copy);
        clearmsg();
        const float inside = copy != nullptr ? listlength(copy) : 0.0f;
        idelitemlist_impl(&copy);
        if (inside <= 0.005f) continue;
        zholesec* merged = nullptr;
        zitem* bcopy = icopyitemlist_impl(b, nullptr);
        combineloops(a, nullptr, bcopy, nullptr, 3, &merged);
        clearmsg();
        if (merged != nullptr && merged->next == nullptr) {
          zitem* items = merged->items;
          if (merged->tree != nullptr) {
            items = nullptr;
            gettreeitems(merged->tree, &items);
            releasetree(&merged->tree);
          }
          merged->items = nullptr;
          const int16_t code = typeofoutline(b) == 101 ? 101 : typeofoutline(a);
          for (zitem* it = items; it != nullptr; it = it->next)
            if (it->type == ITEM_LINE || it->type == ITEM_BEZIER) static_cast<zitemhdr*>(it)->typecode = code;
          idelitemlist_impl(&(*outlines)[i]);
          idelitemlist_impl(&(*outlines)[j]);
          (*outlines)[i] = items;
          outlines->erase(outlines->begin() + static_cast<long>(j));
          depth.erase(depth.begin() + static_cast<long>(j));
          changed = true;
        }
        CleanUpHoleSecStruct_impl(&merged);
      }
    }
  }
}

// Channels of the reverse creases and reverse half-cuts, each set along
// its rule with its centre on the rule's middle.
void makereversesteelchannels(zdoc_tag* doc, const zcounterparams* p, const zenviron* env,
                              std::vector<zitem*>* outlines, std::vector<float>* depths) {
  zitem* rules = collectrulesbyset(nullptr, env, "8,9,252,256", false);
  if (rules == nullptr) return;
  loadcountertune(const_cast<zcounterparams*>(p));
  clearmsg();
  for (zitem* r = rules; r != nullptr; r = r->next) {
    if (r->type != ITEM_LINE) continue;
    const zgeomline& g = asline(r)->geom;
    const int16_t code = static_cast<zitemhdr*>(r)->typecode;
    const bool crease = code == 8 || code == 256;
    if (crease && p->rsins == 2) continue;
    const float L = g.length;
    if (L <= 0.005f) continue;
    zlineitem* straight = newlinexy(0, 0, L, 0);
    straight->typecode = code;
    zitem* channel = makereversechannel(straight);
    zitem* s0 = straight;
    ideleteitem_impl(&s0);
    clearmsg();
    if (channel == nullptr) continue;
    if (crease && p->rsins == 1) {
      zitem* turned = icopyitemlist_impl(channel, nullptr);
      ztransform_tag half{};
      rotscaleabout({L / 2, 0}, &half, static_cast<float>(std::numbers::pi), 1.0f);
      for (zitem* i = turned; i != nullptr; i = i->next) itranspitem_impl(&half, i);
      appenditem(&channel, turned);
    }
    // Along the rule, centred on its middle.
    const float angle = std::atan2(g.endy - g.starty, g.endx - g.startx);
    zcoord_tag mid{};
    igetmidpt_impl(r, &mid);
    ztransform_tag place{};
    rottransf(angle, &place);
    const zcoord_tag c{place.m11 * L / 2, place.m21 * L / 2};
    place.tx = mid.x - c.x;
    place.ty = mid.y - c.y;
    for (zitem* i = channel; i != nullptr; i = i->next) itranspitem_impl(&place, i);
    outlines->push_back(channel);
    depths->push_back(channeldepthfor(doc, 0));
  }
  idelitemlist_impl(&rules);
}

}  // namespace

float steelchannelwidth(const zcounterparams* p, const zitem* crease, bool across) {
  const float base = across ? p->chwxg : p->chwwg;
  const int main = across ? p->pntx : p->pntw;
  float w = base + 0.3556f * (points(pointageof(crease)) - points(main));
  channelwidthforsubtype(p, crease, across, &w);
  return w;
}

float steelcounterclearance(zdoc_tag* doc, const zcounterparams* p) {
  const float w = std::max(p->chwwg, p->chwxg);
  return std::max({p->cespwm * w + p->cespwf + w / 2, p->cbdl, w / 2, calipergap(doc, p)}) + 0.1f;
}

int makesteelchannels(zdoc_tag* doc, const zcounterparams* p, int oneup, int applymode,
                      zlaserprocesserrors* errors, zitemtree** channelsection) {
  if (channelsection != nullptr) *channelsection = nullptr;
  if (doc == nullptr || p == nullptr || doc->rootsection == nullptr) return 0;
  const float w = std::max(p->chwwg, p->chwxg);
  const float cg = calipergap(doc, p);
  if (std::max({p->cbdl, w / 2, cg}) < 0.005f || p->chwwg < 0.005f || p->chwxg < 0.005f) {
    const zsize_tag& e = doc->rootsection->extent;
    zitem* outline = makerectchain(e.xmin, e.ymin, e.xmax, e.ymax);
    if (addlaserprocesserror(42, outline, errors) == 0 && errors == nullptr) idelitemlist_impl(&outline);
    return 0;
  }
  const float limit = std::min(w, 2.5f);
  const float minchannel = std::max(p->cemcl, limit / 4);
  const float capture = minchannel + limit;
  const float clearance = steelcounterclearance(doc, p);
  // The target: the one-up or the design's "S:U".
  char path[32];
  if (oneup > 0) std::snprintf(path, sizeof path, ":O%d", oneup);
  else std::snprintf(path, sizeof path, ":S:U");
  zitemtree* target = findsection(doc, doc->rootsection, path);
  clearmsg();
  zenviron env;
  initenviron(doc, doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection, &env);
  zitemtree* cuts = obstacletree(doc, 1);
  clearmsg();
  const int before = errors != nullptr ? laserreportcount(errors) : 0;
  zitemgroup* with = nullptr;
  zitemgroup* against = nullptr;
  selectcreases(&env, doc, clearance, cuts, 0.127f, capture, p, &with, &against, applymode != 0, errors);
  clearmsg();
  std::vector<zitem*> outlines;
  std::vector<float> depths;
  if (errors == nullptr || laserreportcount(errors) == before) {
    for (const bool across : {false, true}) {
      const float base = across ? p->chwxg : p->chwwg;
      const float shortest = 2 * (p->cespwm * base + p->cespwf) + 0.1f;
      const int code = across ? 101 : 100;
      for (zitemgroup* g = across ? against : with; g != nullptr; g = g->next) {
        if (g->items == nullptr || listlength(g->items) < shortest) continue;
        const float W = steelchannelwidth(p, g->items, across);
        const float cut = p->cespwm * W + p->cespwf;
        zitem* templ = channelendprofile(p->cetspt == 1, p->cepsr, W);
        zchanneloutline o = makecreasechannel(cuts, g->items, templ, cut, code, subtypeof(g->items));
        clearmsg();
        const float kept = o.trimmed != nullptr ? listlength(o.trimmed) : 0.0f;
        zitem* loop = freechanneloutline(&o);
        idelitemlist_impl(&templ);
        // A channel whose sides would be no longer than the shortest channel goes.
        if (loop == nullptr || kept <= minchannel) {
          idelitemlist_impl(&loop);
          continue;
        }
        outlines.push_back(loop);
        depths.push_back(channeldepthfor(doc, subtypeof(g->items)));
      }
    }
  }
  freeitemgroups(with);
  freeitemgroups(against);
  // Channels that run into one another: united level by level in mode 0.
  if (p->cepsat == 0 && outlines.size() > 1) mergechanneloutlines(p, &outlines, &depths);
  if (errors == nullptr || laserreportcount(errors) == before) makereversesteelchannels(doc, p, &env, &outlines, &depths);
  if (cuts != nullptr) ideletetree_impl(&cuts);
  if (outlines.empty() || target == nullptr) {
    for (zitem*& o : outlines) idelitemlist_impl(&o);
    return 0;
  }
  // Shallow channels first: they are milled before the deeper ones.
  std::vector<size_t> order(outlines.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return a < depths.size() && b < depths.size() && depths[a] < depths[b] - 0.001f;
  });
  std::vector<zitem*> sorted;
  for (size_t k : order) sorted.push_back(outlines[k]);
  outlines.swap(sorted);
  // The one-up's "U1" with a fresh "CHANNELS".
  openundostep(doc);
  zitemtree* u1 = findsubsection(target, "U1");
  clearmsg();
  if (u1 == nullptr) {
    u1 = findorcreate(target, "U1", kU1Number);
    if (doc->undo.recording != 0) undorecordnode(doc, u1);
  }
  for (const char* name : {"CHAMFER", "CREASEEND", "WGCREASES", "XGCREASES", "PERIF", "NAME", "CPH"})
    deletecountersection(u1, name);
  zitemtree* channels = findsubsection(u1, "CHANNELS");
  clearmsg();
  if (channels != nullptr) deletecountersection(u1, "CHANNELS");
  channels = findorcreate(u1, "CHANNELS", lastitemnum(u1) + 100);
  int n = 0;
  const int step = std::max(1, std::min(100, 29900 / static_cast<int>(outlines.size() + 1)));
  for (zitem* o : outlines) {
    ++n;
    const std::string name = "C" + std::to_string(n);
    putcountersection(doc, channels, name.c_str(), 100 + (n - 1) * step, o, 1000);
  }
  if (doc->undo.recording != 0) undorecordnode(doc, channels);
  clearmsg();
  if (channelsection != nullptr) *channelsection = channels;
  return n;
}

void imakesteelcounter_impl(zdoc_tag* doc, const zcounterparams* p, int oneup, int applymode,
                            zlaserprocesserrors* errors) {
  zitemtree* channels = nullptr;
  const int before = errors != nullptr ? laserreportcount(errors) : 0;
  const int made = makesteelchannels(doc, p, oneup, applymode, errors, &channels);
  if (made <= 0 || (errors != nullptr && laserreportcount(errors) != before)) return;
  const float w = std::max(p->chwwg, p->chwxg);
  const float limit = std::min(w, 2.5f);
  const float capture = std::max(p->cemcl, limit / 4) + limit;
  zenviron env;
  initenviron(doc, doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection, &env);
  makecreaseendgaps(doc, &env, channels, p->cbtspt, p->cbnbd > 0 ? 0 : 1, applymode,
                    steelcounterclearance(doc, p), capture, p->cbdl, p->cbwf, p->cbcm, p->cbpm);
  clearmsg();
}

zitemtree* addmfgcounterlayer(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* counter = findsubsection(doc->rootsection, "COUNTER");
  clearmsg();
  if (counter == nullptr) {
    int last = 0;
    foreachsectionentry(doc->rootsection, [&](zitemtree* e) {
      if (e->firstnum <= 10100 && e->firstnum > last) last = e->firstnum;
    });
    counter = findorcreate(doc->rootsection, "COUNTER", last + 100);
    if (counter == nullptr) return nullptr;
  }
  zitemtree* geom = findsubsection(counter, "GEOM");
  clearmsg();
  if (geom != nullptr) return geom;
  return findorcreate(counter, "GEOM", lastitemnum(counter) + 100);
}
