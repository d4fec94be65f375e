// The last step of the sample-table output: every item under the output
// section gets its sample tool code (by rule type, item kind, direction
// against the board grain and the notch references) and the section is
// rebuilt as one sub-section per tool layer, in the table's output order.
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/reseq.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/samplegeom.h"
#include "core/mfg/sampleoutput.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/geom/chaingroups.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"

using namespace samplegeom;

namespace {

// The order here is the order of the sections in the output. The values also index kLayerNames and
// the lists in makesampletoollayers, so a new layer needs its name at the same place; a name left
// out would still compile and leave a null pointer at the end of the table.
enum zlayer {
  L_SIZEONLY, L_SCPEN, L_SCROUT, L_SCROUT2, L_SCCUT, L_SRCREASE, L_SRXCREASE, L_SRCUT, L_SPEN1, L_SPEN2, L_SPEN3,
  L_SPEN4, L_SCREASE, L_SXCREASE, L_S2HCREASE, L_S2HXCREASE, L_SVCREASE, L_SRVCREASE, L_SPERFPCUT, L_SPCUT,
  L_S2HPCUT, L_S2HRCUT, L_SPERFCUT, L_SDRILL, L_SCUT, L_SVCUT, L_NICKS, L_COUNT
};

constexpr const char* kLayerNames[L_COUNT] = {
    "SIZEONLY", "SCPEN",      "SCROUT",    "SCROUT2",   "SCCUT",     "SRCREASE", "SRXCREASE",
    "SRCUT",    "SPEN1",      "SPEN2",     "SPEN3",     "SPEN4",     "SCREASE",  "SXCREASE",
    "S2HCREASE", "S2HXCREASE", "SVCREASE", "SRVCREASE", "SPERFPCUT", "SPCUT",    "S2HPCUT",
    "S2HRCUT",  "SPERFCUT",   "SDRILL",    "SCUT",      "SVCUT",     "NICKS"};

constexpr int kLayerItemsPerSection = 1000;
// The fewest items of a sub-section of a long layer.
constexpr int kLayerRunMinimum = 100;

float docunitscale() {
  zdoc_tag* d = getcurdoc();
  return d != nullptr ? d->unitscale : 25.4f;
}

// The layer of an item's sample code; -1 when the code has none.
int layerofcode(int code) {
  // SPERFCUT and SPERFPCUT cannot be reached from here. Their items carry codes 120 and 121, which
  // stand for SCUT and SPCUT in this table, so makesampletoollayers puts rules 3 and 7 into their
  // layers directly.
  switch (code) {
    case 215: return L_SIZEONLY;
    case 134: return L_SCPEN;
    case 132: return L_SCROUT;
    case 133: return L_SCROUT2;
    case 131: return L_SCCUT;
    case 129: return L_SRCREASE;
    case 130: return L_SRXCREASE;
    case 128: return L_SRCUT;
    case 124: return L_SPEN1;
    case 125: return L_SPEN2;
    case 126: return L_SPEN3;
    case 127: return L_SPEN4;
    case 122: return L_SCREASE;
    case 123: return L_SXCREASE;
    case 225: return L_S2HCREASE;
    case 226: return L_S2HXCREASE;
    case 135: return L_SVCREASE;
    case 138: return L_SRVCREASE;
    case 121: return L_SPCUT;
    case 265: return L_S2HPCUT;
    case 266: return L_S2HRCUT;
    case 137: return L_SDRILL;
    case 120: return L_SCUT;
    case 136: return L_SVCUT;
    case 17: return L_NICKS;
    default: return -1;
  }
}

// Looks at the rule codes as they come in. The sample codes from 120 to 138 do not count, so the
// test has to be made before an item is recoded.
bool dierule(int code) {
  return (code >= 1 && code <= 8) || code == 223 || code == 224 || (code >= 251 && code <= 256) || code == 93 ||
         code == 94 || code == 96;
}

zcoord_tag itemmid(const zitem* i) {
  if (isline(i)) return pointalong(asline(i)->geom, asline(i)->geom.length * 0.5f);
  if (i->type == ITEM_BEZIER) {
    const zcoord_tag* p = asbezier(i)->p;
    // The curve at parameter one half, with the weights 1, 3, 3, 1 over 8: x values 0, 0, 4, 4
    // give (0 + 0 + 12 + 4) / 8 = 2.
    return {0.125f * (p[0].x + 3 * p[1].x + 3 * p[2].x + p[3].x), 0.125f * (p[0].y + 3 * p[1].y + 3 * p[2].y + p[3].y)};
  }
  if (i->type == ITEM_TEXT) {
    const auto* t = static_cast<const ztextitem*>(i);
    return {t->cell.anchorx, t->cell.anchory};
  }
  return {0, 0};
}

zcoord_tag nearestpoint(const zgeomline& g, zcoord_tag p) {
  float off = 0, pos = 0;
  project(g, p, &off, &pos);
  // Clamped to the piece itself: on a reference of length 10, a point that projects to 12 is
  // measured from the end at 10.
  if (pos < 0) pos = 0;
  if (pos > g.length) pos = g.length;
  return pointalong(g, pos);
}

void moveitem(zitem* i, zcoord_tag v) {
  if (isline(i)) {
    zgeomline& g = asline(i)->geom;
    g.startx += v.x;
    g.starty += v.y;
    g.endx += v.x;
    g.endy += v.y;
    // The centre has to move with the ends or an arc would change shape; length, radius and sweep
    // are not affected by a shift.
    g.centrex += v.x;
    g.centrey += v.y;
  } else if (i->type == ITEM_BEZIER) {
    for (zcoord_tag& p : asbezier(i)->p) p = {p.x + v.x, p.y + v.y};
  }
}

zcoord_tag notchoffset(const zitem* ref) {
  const zgeomline& g = asline(ref)->geom;
  // With the start at (2, 3) and the centre at (2, 5) the offset is (0, 2). The caller asks for it
  // only when the reference has a pointage other than 0.
  return {g.centrex - g.startx, g.centrey - g.starty};
}

// One layer list as a section node: one tree, or "S1", "S2" ... when it
// holds more than a thousand items. A sub-section is cut only where the
// path breaks (an item that does not start where the one before it ends)
// and never before it holds a hundred items, so a connected run stays in
// one sub-section and keeps its order for the table.
zitemtree* layersection(zdoc_tag* doc, zitem* list) {
  const int n = countlist(list);
  if (n <= kLayerItemsPerSection) {
    zitemtree* t = nullptr;
    treeadditems(doc, list, 0, &t);
    return t != nullptr ? t : newtreenode();
  }
  auto haspath = [](const zitem* i) { return i->type == ITEM_LINE || i->type == ITEM_BEZIER; };
  std::vector<zitem*> runs;
  int inrun = 0;
  zitem* prev = nullptr;
  for (zitem* i = list; i != nullptr;) {
    zitem* next = i->next;
    bool joined = false;
    if (prev != nullptr && haspath(prev) && haspath(i)) {
      const zcoord_tag e = endof(prev), b = startof(i);
      joined = std::fabs(e.x - b.x) < 0.005f && std::fabs(e.y - b.y) < 0.005f;
    }
    // Both conditions must hold for a cut, so 1500 connected items stay together as the single
    // sub-section "S1". A text never counts as joined, so a long run may be cut before or after
    // it.
    if (prev == nullptr || (inrun >= kLayerRunMinimum && !joined)) {
      if (prev != nullptr) prev->next = nullptr;
      runs.push_back(i);
      inrun = 0;
    }
    ++inrun;
    prev = i;
    i = next;
  }
  zitemtree* node = newtreenode();
  // The numbers are 100 + k * step. When no step could be found the 1 below keeps them rising, as
  // 100, 101, 102.
  const int step = samplesectionstep(static_cast<int>(runs.size()));
  clearmsg();
  for (size_t k = 0; k < runs.size(); ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "S%d", static_cast<int>(k) + 1);
    addlistsection(doc, runs[k], name, 100 + static_cast<int>(k) * (step > 0 ? step : 1), node);
  }
  return node;
}

}  // namespace

int documentgrain(zdoc_tag* doc) {
  float g = 0;
  if (doc == nullptr || getrealvarbyname(doc, "GRAIN", &g) != 1 || !std::isfinite(g)) g = 0;
  clearmsg();
  // Tested before the cast, because converting a float outside the range of int is undefined in
  // C++.
  if (std::fabs(g) > 1e6f) return 0;
  return static_cast<int>(g);
}

// Gives firstcode only when the tangents at both ends stay within the tolerance, so a curve that
// merely starts in that direction gets secondcode. The y part is tested for grain 2 and the x part
// for any other value: a vertical line has an x part of 0 and gets firstcode with grain 1, but
// secondcode with grain 2. The comparison is strict, so with a sintol of 0 everything gets
// secondcode.
int grainclasscode(const zitem* item, int grain, int firstcode, int secondcode, float sintol) {
  if (item == nullptr || (!isline(item) && item->type != ITEM_BEZIER)) return secondcode;
  const zcoord_tag ts = starttangent(item), te = endtangent(item);
  const float ms = grain == 2 ? std::fabs(ts.y) : std::fabs(ts.x);
  const float me = grain == 2 ? std::fabs(te.y) : std::fabs(te.x);
  return sintol > ms && sintol > me ? firstcode : secondcode;
}

// Finds the one reference nearest to the item's middle and then tests that one alone. The item's
// present rule code chooses the test, so callers must set it first: codes 120 and 1 need the
// middle on the reference and both ends within kTol of it, while other codes need only a middle
// within 0.1.
const zitem* findnotchref(const zitem* item, const zitem* notchrefs) {
  if (item == nullptr || notchrefs == nullptr) return nullptr;
  const zcoord_tag m = itemmid(item);
  const zitem* best = nullptr;
  zcoord_tag bestpt{};
  float bestd = 1e30f;
  for (const zitem* r = notchrefs; r != nullptr; r = r->next) {
    if (!isline(r)) continue;
    const zcoord_tag q = nearestpoint(asline(r)->geom, m);
    const float d = dist(m, q);
    if (d < bestd) {
      bestd = d;
      best = r;
      bestpt = q;
    }
  }
  if (best == nullptr) return nullptr;
  const int code = rulecode(item);
  if (code == 120 || code == 1) {
    if (!same(m, bestpt) || (!isline(item) && item->type != ITEM_BEZIER)) return nullptr;
    float off = 0, pos = 0;
    project(asline(best)->geom, startof(item), &off, &pos);
    if (off > kTol) return nullptr;
    project(asline(best)->geom, endof(item), &off, &pos);
    if (off > kTol) return nullptr;
    return best;
  }
  return pointdistance(m, bestpt) <= 0.1f ? best : nullptr;
}

void reseqkeeptexts(zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  std::vector<zitem*> texts;
  for (zitem** l = list; *l != nullptr; l = &(*l)->next) {
    zitem* it = *l;
    if (it->type != ITEM_TEXT) continue;
    const zcoord_tag p{astext(it)->cell.anchorx, astext(it)->cell.anchory};
    zlineitem* h = newlinexy(p.x, p.y, p.x + 1.0f, p.y);
    h->typecode = 2000;
    // The place in texts counted from 1, so the third text gets 3 and is found again as texts[2];
    // 0 is never a valid place.
    h->pointage = static_cast<int16_t>(texts.size() + 1);
    h->geom.length = 1.0f;
    h->geom.radius = -1.0f;
    h->next = it->next;
    it->next = nullptr;
    texts.push_back(it);
    *l = h;
  }
  reseqlines(0, docunitscale(), list);
  clearmsg();
  if (texts.empty()) return;
  for (zitem** l = list; *l != nullptr; l = &(*l)->next) {
    zitem* it = *l;
    if (it->type != ITEM_LINE || rulecode(it) != 2000) continue;
    const int place = asline(it)->pointage;
    if (place < 1 || place > static_cast<int>(texts.size())) continue;
    // A copy goes into the list because texts still owns the originals and frees all of them after
    // the loop, whether or not their line came back.
    zitem* t = icopyitem_impl(texts[place - 1]);
    t->next = it->next;
    *l = t;
    it->next = nullptr;
    ideleteitem_impl(&it);
  }
  for (zitem* t : texts) ideleteitem_impl(&t);
  // Placeholders whose place was lost go too.
  for (zitem** l = list; *l != nullptr;) {
    zitem* it = *l;
    if (it->type == ITEM_LINE && rulecode(it) == 2000) {
      *l = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
    } else {
      l = &it->next;
    }
  }
}

void completenotchcuts(zdoc_tag* doc, const zitem* notchrefs, zitem** vcutlist) {
  if (notchrefs == nullptr || vcutlist == nullptr) return;
  if (*vcutlist != nullptr) {
    zitemgroup* chains = groupitemchains(doc, vcutlist, 4, 0.00872665f, kTol);
    clearmsg();
    if (chains != nullptr) {
      for (zitemgroup* g = chains; g != nullptr; g = g->next) {
        // Pieces of one straight cut are joined first, since findnotchref below compares a whole
        // reference with single items and would miss one that is covered only by several short
        // pieces.
        joincollinearitems(0, nullptr, kTol, &g->items);
        iappitemlist_impl(g->items, vcutlist);
        // The items are back in the list, so the group must let go of them before freeitemgroups
        // runs.
        g->items = nullptr;
      }
      freeitemgroups(chains);
    }
  }
  for (const zitem* r = notchrefs; r != nullptr; r = r->next) {
    if (!isline(r)) continue;
    const zruletype* rt = doc != nullptr ? findruletype(doc, rulecode(r)) : nullptr;
    clearmsg();
    if (rt == nullptr || !notchhorizontal(rt)) continue;
    zitem* copy = icopyitem_impl(r);
    copy->next = nullptr;
    // Rule 1 makes findnotchref use its strict test for cuts. The roles are swapped here: the
    // reference is the item and the cuts found so far are the references. A copy that is added
    // joins that list, so a second identical reference finds it and is not added again.
    setrule(copy, 1);
    if (findnotchref(copy, *vcutlist) == nullptr) {
      setrule(copy, 120);
      asline(copy)->pointage = 0;
      iappitemlist_impl(copy, vcutlist);
    } else {
      ideleteitem_impl(&copy);
    }
  }
}

// Sorts copies of the items into one list per layer, completes the notch cuts, and only then
// empties the section and writes the lists that hold something. The two flags ask for resequencing
// of the crease layers; the function sets them itself when it turns a die rule into a crease of
// that kind.
void makesampletoollayers(const zsampleparams* settings, const zenviron* outenv, bool resequencecreases,
                          bool resequencereversecreases, const zitem* notchrefs) {
  if (settings == nullptr || outenv == nullptr || outenv->node == nullptr) return;
  zdoc_tag* doc = outenv->document;
  const int grain = documentgrain(doc);
  const float sintol = std::sin(settings->GrainAngleTol * 0.01745329f);
  // A drill diameter of 3 gives 1.505, so a circle of exactly the drill's size still passes the
  // test below.
  const float drillradius = settings->DrillDiam * 0.5f + 0.005f;
  zitem* lists[L_COUNT] = {};
  zitem* tails[L_COUNT] = {};
  bool dierules = false;
  bool creaseflag = resequencecreases;
  bool reverseflag = resequencereversecreases;
  auto put = [&](int layer, zitem* it) { appenditemtail(it, &lists[layer], &tails[layer]); };
  searchsectioncopies(outenv, [&](zitem* it, int) {
    it->next = nullptr;
    if (it->type != ITEM_LINE && it->type != ITEM_TEXT && it->type != ITEM_BEZIER) {
      ideleteitem_impl(&it);
      return;
    }
    int code = rulecode(it);
    if (dierule(code)) dierules = true;
    const bool text = it->type == ITEM_TEXT;
    if (code == 1 || code == 93 || code == 94 || code == 96) {
      if (isline(it)) {
        zgeomline& g = asline(it)->geom;
        // The limit lies just under a full turn of 2 pi, so rounding does not hide a closed
        // circle. Such a circle shrinks to a point at its centre, with the radius of -1 that marks
        // a straight line.
        if (g.radius > 0 && std::fabs(g.sweep) > 6.2831755f && g.radius < drillradius) {
          setrule(it, 137);
          g.startx = g.endx = g.centrex;
          g.starty = g.endy = g.centrey;
          g.length = 0;
          g.radius = -1;
          g.sweep = 0;
          put(L_SDRILL, it);
          return;
        }
      }
      // Set before findnotchref is called: rules 93, 94 and 96 would otherwise get the loose test
      // that is meant for creases.
      setrule(it, 120);
      if (isline(it)) asline(it)->pointage = 0;
      if (it->type == ITEM_BEZIER) asbezier(it)->pointage = 0;
      const zitem* ref = findnotchref(it, notchrefs);
      if (ref == nullptr) {
        put(L_SCUT, it);
        return;
      }
      if (asline(ref)->pointage != 0) moveitem(it, notchoffset(ref));
      // A cut on a notch reference takes the direction of that reference, so one that runs against
      // it is turned round.
      if (!text && dot(starttangent(it), starttangent(ref)) < 0) reverseitem(it);
      put(L_SVCUT, it);
      return;
    }
    switch (code) {
      case 3: setrule(it, 120); put(L_SPERFCUT, it); return;
      case 4: setrule(it, 121); put(L_SPCUT, it); return;
      case 7: setrule(it, 121); put(L_SPERFPCUT, it); return;
      case 2: case 224:
        if (text) {
          code = 122;
        } else if (findnotchref(it, notchrefs) != nullptr) {
          code = 135;
        } else {
          code = grainclasscode(it, grain, 122, 123, sintol);
        }
        // Creases made here from die rules have no order of their own yet, so their layers are
        // resequenced even if the caller did not ask for it.
        if (code != 135) creaseflag = true;
        break;
      case 223:
        code = text ? 225 : grainclasscode(it, grain, 225, 226, sintol);
        creaseflag = true;
        break;
      case 8:
        if (text) {
          code = 129;
        } else if (findnotchref(it, notchrefs) != nullptr) {
          code = 138;
        } else {
          code = grainclasscode(it, grain, 129, 130, sintol);
        }
        if (code != 138) reverseflag = true;
        break;
      default: break;
    }
    setrule(it, code);
    // Lines and curves of rules 2 and 224 have had this test above, so here it decides for texts
    // and for items that came in as 122 or 123.
    if (code == 122 || code == 123) {
      const zitem* ref = findnotchref(it, notchrefs);
      if (ref != nullptr) {
        put(asline(ref)->pointage != 0 ? L_SRVCREASE : L_SVCREASE, it);
        return;
      }
    }
    const int layer = layerofcode(code);
    if (layer < 0) {
      ideleteitem_impl(&it);
      return;
    }
    put(layer, it);
  });
  clearmsg();
  completenotchcuts(doc, notchrefs, &lists[L_SVCUT]);
  // This return has to come before the section is emptied: without any die rule among the items
  // the lists are thrown away and the section stays as it was.
  if (!dierules) {
    for (zitem*& l : lists) idelitemlist_impl(&l);
    return;
  }
  zitemtree* out = outenv->node;
  replacesectionitems(doc, out, nullptr);
  int number = 100;
  for (int k = 0; k < L_COUNT; ++k) {
    zitem*& l = lists[k];
    if (l == nullptr) continue;
    // The lists of these three layers can hold items with other codes, for example 120 in SVCUT,
    // so they are brought to the layer's one code here.
    const int forced = k == L_SVCREASE ? 135 : k == L_SRVCREASE ? 138 : k == L_SVCUT ? 136 : 0;
    if (forced != 0)
      for (zitem* i = l; i != nullptr; i = i->next) setrule(i, forced);
    // Layers not named here, SCUT and SVCUT among them, keep the order in which their items were
    // collected.
    switch (k) {
      case L_SCPEN: case L_SCROUT: case L_SCROUT2: case L_SRCUT: case L_SPEN1: case L_SPEN2: case L_SPEN3:
      case L_SPEN4: case L_SPCUT: case L_S2HPCUT: case L_S2HRCUT: case L_SDRILL:
        reseqkeeptexts(&l);
        break;
      case L_SCREASE: case L_SXCREASE: case L_S2HCREASE: case L_S2HXCREASE:
        if (creaseflag) reseqkeeptexts(&l);
        break;
      case L_SRCREASE: case L_SRXCREASE:
        if (reverseflag) reseqkeeptexts(&l);
        break;
      default: break;
    }
    if (l == nullptr) continue;
    zitemtree* t = layersection(doc, l);
    l = nullptr;
    addsectionnode(t, kLayerNames[k], number > 30000 ? 30000 : number, out);
    t->header->classcode = 1000;
    // Only layers that hold items use up a number: with just SCREASE and SCUT present they get 100
    // and 200.
    number += 100;
  }
  updateancestors(out);
}
