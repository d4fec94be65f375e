/*
 * Cuts folded flaps out of panel outlines, or collects the regions where they overlap them.
 * panelsandflaplog has the numeric log written and passes it to panelswithflaps, which can also
 * read the same data from the running command. Each point is snapped to a line and traced to a
 * closed loop, and a flat integer list then says which loops are laid as flaps on which panel. One
 * flap counter runs through all groups and indexes the hinge and angle tables, so even a skipped
 * flap has to be counted. Outlines are owned item chains: the helpers either copy or use up their
 * arguments, and the results end in zflapoutputs for the caller to free.
 */
#include "core/graphics/flappanels.h"

#include <cmath>
#include <cstring>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/graphics/fillpanel.h"
#include "core/graphics/flaplog.h"
#include "core/graphics/panellines.h"
#include "core/graphics/panelset.h"
#include "core/graphics/ruleoffsets.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr float kDegToRad = 0.01745329f;

bool sameplace(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= 0.005f && std::fabs(a.y - b.y) <= 0.005f; }

// Works on a detached copy because chainends takes a whole chain; with next cleared it yields this
// item's own end, and the list it came from stays linked.
zcoord_tag itemend(const zitem* i) {
  zitem* one = icopyitem_impl(i);
  one->next = nullptr;
  zcoord_tag s{}, e{};
  chainends(one, &s, &e);
  ideleteitem_impl(&one);
  return e;
}

// Turns the chain by t radians and shifts it so that a lands exactly on target. The translation is
// target minus the rotated a: with a = (1,0), target = (5,5) and a quarter turn (c = 0, s = 1), tx
// = 5 and ty = 6, which takes a to (0 + 5, -1 + 6) = (5,5).
void placeflap(zitem* list, zcoord_tag a, zcoord_tag target, float t) {
  const float c = std::cos(t), s = std::sin(t);
  ztransform_tag m{};
  m.m11 = c;
  m.m12 = s;
  m.m21 = -s;
  m.m22 = c;
  m.tx = target.x - (c * a.x + s * a.y);
  m.ty = target.y - (-s * a.x + c * a.y);
  for (zitem* i = list; i != nullptr; i = i->next) itranspitem_impl(&m, i);
}

// Reduces a result of several loops to one outline, since callers carry a single chain per panel;
// null means that nothing is left.
zitem* largest(zholesec* loops) {
  keeplargestloop(&loops);
  return loops != nullptr ? loopstoitems(loops) : nullptr;
}

// A combination of two closed outlines; a is only read, b is used up.
zitem* combine(const zitem* a, zitem* b, int mode) {
  // Loops that lie on each other: the intersection is either, the
  // difference nothing (the loop engine keeps such a pair apart).
  if (chainmatches(a, b, 0.005f) && chainmatches(b, a, 0.005f)) {
    // b belongs to this function on every path, so the shortcut has to free it too. Taking an
    // outline from its own duplicate (mode 1 or 2) therefore gives null, which callers read as an
    // empty area.
    idelitemlist_impl(&b);
    if (mode == 0 || mode == 3) return icopyitemlist_impl(a, nullptr);
    return nullptr;
  }
  // Mode 0 intersects, mode 1 gives a minus b and mode 2 gives b minus a. The engine gets a copy
  // of a, because a is only borrowed. An error code left afterwards is cleared, so a failed
  // combination counts as an empty or partial result and does not stop the command.
  zholesec* loops = nullptr;
  zitem* acopy = icopyitemlist_impl(a, nullptr);
  combineloops(acopy, nullptr, b, nullptr, static_cast<int16_t>(mode), &loops);
  idelitemlist_impl(&acopy);
  if (!msgok()) clearmsg();
  return largest(loops);
}

// Subtracts the flap from the area but spares the overlap lying at the hinge. It first intersects
// the two, drops the overlap loop nearest the hinge line, and then takes the remaining loops away
// one at a time. Both arguments are only read; the result is a new chain or null.
zitem* subtractexcepthinge(const zitem* flap, const zitem* area) {
  zholesec* overlaps = nullptr;
  zitem* acopy = icopyitemlist_impl(area, nullptr);
  combineloops(acopy, nullptr, icopyitemlist_impl(flap, nullptr), nullptr, 0, &overlaps);
  idelitemlist_impl(&acopy);
  if (!msgok()) clearmsg();
  // The hinge: the longest non-cut item of the area.
  const zitem* hinge = nullptr;
  float longest = -1.0f;
  for (const zitem* i = area; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && asline(i)->typecode != 1 && itemlength(i) > longest) {
      longest = itemlength(i);
      hinge = i;
    }
  if (hinge != nullptr && overlaps != nullptr) {
    // A loop's distance is the smallest distance of its item start points from the hinge line, so
    // a loop with one corner on the hinge measures about 0.
    auto distance = [&](const zholesec* l) {
      float d = 1e30f;
      for (const zitem* i = l->items; i != nullptr; i = i->next)
        d = std::fmin(d, iperplinedist_impl(itemstartpoint(i), hinge));
      return d;
    };
    zholesec* nearest = nullptr;
    float best = 1e30f;
    for (zholesec* l = overlaps; l != nullptr; l = l->next)
      if (distance(l) < best) {
        best = distance(l);
        nearest = l;
      }
    // A second loop is spared as well when its distance is within 0.1 of the best, as when the
    // overlap at the hinge falls into two pieces. If several qualify, the last one in the list is
    // taken.
    zholesec* also = nullptr;
    for (zholesec* l = overlaps; l != nullptr; l = l->next)
      if (l != nearest && std::fabs(distance(l) - best) <= 0.1f) also = l;
    for (zholesec* drop : {nearest, also}) {
      if (drop == nullptr) continue;
      // Unlinked here, then freed with its items.
      for (zholesec** link = &overlaps; *link != nullptr; link = &(*link)->next)
        if (*link == drop) {
          *link = drop->next;
          break;
        }
      zholesec* d = drop;
      d->next = nullptr;
      deleteloop(&d);
    }
  }
  zitem* rest = icopyitemlist_impl(area, nullptr);
  // combine uses up rest and returns its successor, so the old pointer must not be touched again.
  // The loop stops at null because there is no area left to subtract from.
  for (zholesec* l = overlaps; l != nullptr; l = l->next) {
    zitem* next = combine(l->items, rest, 2);  // rest - overlap
    rest = next;
    if (rest == nullptr) break;
  }
  CleanUpHoleSecStruct_impl(&overlaps);
  return rest;
}

// Reads an optional variable without disturbing the message state: the six-byte code is saved,
// cleared for the lookup and put back, so a missing variable raises no error. Missing, unreadable
// and non-finite values all give 0.
float realvar(zdoc_tag* doc, const char* name) {
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  clearmsg();
  float v = 0.0f;
  if (doc == nullptr || !varexists(doc, name) || getrealvarbyname(doc, name, &v) == 0 || !std::isfinite(v)) v = 0.0f;
  std::memcpy(gwork->messagecode, saved, 6);
  return v;
}

std::vector<float> keyvalues(int k) {
  std::vector<float> v;
  if (!haskey(k)) return v;
  const zkeyslot& s = keyslot(k);
  for (int i = 0; i < s.valuecount; ++i) v.push_back(cmdvalue(s.firstvalue + i));
  return v;
}

}  // namespace

// Searches a box reaching 1 to each side of the point and moves the point to the closest foot
// found on a line. With no foot nearer than 1 the point keeps its place, and a null tree changes
// nothing.
void snaptonearestline(zitemtree* tree, zdoc_tag*, zcoord_tag* point) {
  if (tree == nullptr) return;
  zlineitem* probe = newlinexy(point->x - 1.0f, point->y, point->x + 1.0f, point->y);
  zsize_tag box{point->x - 1.0f, point->x + 1.0f, point->y - 1.0f, point->y + 1.0f};
  zitem* window = windowitemfromextent(&box);
  zsearch* state = nullptr;
  startnearsearchin(nullptr, tree, window, 0.005f, nullptr, &state);
  float best = 1e10f;
  zcoord_tag foot = *point;
  zitem* it = nullptr;
  while (state != nullptr && nextnearitem(&state, &it) != nullptr && it != nullptr) {
    // A window search hands its section markers to the caller.
    if (it->type == ITEM_SECTION || it->type == ITEM_SECEND) {
      ideleteitem_impl(&it);
      continue;
    }
    if (it->type != ITEM_LINE) continue;
    zcoord_tag f{};
    float pos = 0.0f, d = 0.0f;
    if (projpointitem(*point, it, &f, &pos, &d) && std::fabs(d) < best) {
      best = std::fabs(d);
      foot = f;
    }
  }
  if (state != nullptr) endsearch(&state);
  zitem* w = window;
  ideleteitem_impl(&w);
  zitem* p = probe;
  ideleteitem_impl(&p);
  if (best < 1.0f) *point = foot;
}

// When a later item y ends where x ends, everything after x up to and including y is a detour and
// is cut out. With items ending at (1,0), (2,0), (1,0), (1,5), the second and third go and the
// fourth follows the first. The scan restarts after each cut because the links have changed; it
// terminates since every cut removes at least one item. The head item is never removed.
void dropreturningruns(zitem** list) {
  bool changed = true;
  while (changed && list != nullptr && *list != nullptr) {
    changed = false;
    for (zitem* x = *list; x != nullptr && !changed; x = x->next) {
      const zcoord_tag end = itemend(x);
      for (zitem* y = x->next; y != nullptr; y = y->next) {
        if (!sameplace(itemend(y), end)) continue;
        zitem* after = y->next;
        zitem* cut = x->next;
        y->next = nullptr;
        x->next = after;
        idelitemlist_impl(&cut);
        changed = true;
        break;
      }
    }
  }
}

void freeflapoutputs(zflapoutputs* out) {
  for (zitem*& l : out->outlines) idelitemlist_impl(&l);
  for (zitem*& l : out->copies) idelitemlist_impl(&l);
  *out = zflapoutputs{};
}

int panelswithflaps(const zseldata* given, zdoc_tag* doc, const zpanelset* set, const zflaplognum* log,
                    bool printarea, bool overlap, zflapoutputs* out, int* marked) {
  *out = zflapoutputs{};
  // Trees taken from the set are borrowed. Those built below from a selection filter are owned
  // here, and the owned flag makes cleanup delete only these.
  zitemtree* tree = set != nullptr ? set->tree : nullptr;
  zitemtree* otree = set != nullptr ? set->overlaptree : nullptr;
  bool owned = false;
  if (set == nullptr) {
    zseldata filter;
    iinitseldata_impl(&filter);
    char types[256];
    formattypeset(0, types, sizeof types);
    parsetypeset(&filter, "0..2,100..", types);
    if (zview_tag* view = getcurview()) copyselblockkind(&view->viewfilter, &filter, SELK_ITEMS);
    if (given != nullptr) copyselblockkind(given, &filter, SELK_ITEMS);
    tree = buildpanellinetree(doc, &filter, true);
    if (overlap) {
      addoverlayfiltertypes(&filter);
      otree = buildpanellinetree(doc, &filter, true);
    }
    idelseldata_impl(&filter);
    owned = true;
  }
  const float f = doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 25.4f;
  // The limit below which a remaining area counts as too thin. It is compared with twice the area
  // over the outline length, which is roughly the width of a narrow strip: 100 by 3 gives 600 /
  // 206 = 2.9. With CAL = 0.02 and f = 25.4 the limit is 3.016, so that strip is dropped; without
  // CAL it is 2.
  const float reach = 2.0f * f * realvar(doc, "CAL") + 2.0f;
  std::vector<zcoord_tag> points;
  std::vector<int> flags;
  if (log != nullptr) {
    for (int i = 0; i < log->npoints && i < 100; ++i) {
      points.push_back(log->points[i]);
      flags.push_back(log->flags[i]);
    }
  } else {
    const std::vector<float> v = keyvalues(kFreeValuesKey);
    // Positional values come in x, y pairs in user units and are scaled by f; an odd last value is
    // ignored. Points without an LN value get flag 0.
    for (size_t i = 0; i + 1 < v.size(); i += 2) points.push_back({v[i] * f, v[i + 1] * f});
    const std::vector<float> ln = keyvalues(KEY_LN);
    for (size_t i = 0; i < points.size(); ++i) flags.push_back(i < ln.size() ? static_cast<int>(ln[i]) : 0);
  }
  // marked is both input and output, so the incoming point index is kept before the result is
  // preset to -1.
  const int savedmarked = *marked;
  *marked = -1;
  std::vector<zitem*> panels;
  auto cleanup = [&]() {
    for (zitem*& p : panels) idelitemlist_impl(&p);
    if (owned) {
      if (tree != nullptr) ideletetree_impl(&tree);
      if (otree != nullptr) ideletetree_impl(&otree);
    }
  };
  if (points.size() > 100) {
    setmsg("UIDSUR");
    cleanup();
    return 0;
  }
  for (size_t i = 0; i < points.size(); ++i) {
    // Points flagged 1 or higher are traced in the overlay tree when there is one, the others in
    // the normal tree. Any failure abandons the whole call: loops, owned trees and outputs are
    // freed and 0 is returned with the message code set.
    zitemtree* t = flags[i] >= 1 && otree != nullptr ? otree : tree;
    zcoord_tag p = points[i];
    snaptonearestline(t, doc, &p);
    zitem* loop = t != nullptr ? loopatpoint(doc, t, p, nullptr) : nullptr;
    if (t == nullptr) setmsg("UINPTH");
    if (!msgok()) {
      idelitemlist_impl(&loop);
      cleanup();
      freeflapoutputs(out);
      return 0;
    }
    dropreturningruns(&loop);
    panels.push_back(loop);
  }
  // Indices from the list are looked up through this check, so an index outside the traced points
  // gives null and its panel or flap is skipped.
  auto panelof = [&](int index) -> const zitem* {
    return index >= 0 && index < static_cast<int>(panels.size()) ? panels[static_cast<size_t>(index)] : nullptr;
  };
  // The groups of the panel list.
  std::vector<int> list;
  std::vector<float> pos, rot, orient;
  if (log != nullptr) {
    list.assign(log->panellist, log->panellist + (log->nlist < 230 ? log->nlist : 230));
  } else {
    const std::vector<float> loopv = keyvalues(KEY_LOOP);
    // In print-area mode the first LOOP value is not part of the group list. Otherwise a negative
    // first value means that there are no groups at all.
    size_t start = printarea ? 1 : 0;
    if (!printarea && !loopv.empty() && loopv[0] < 0.0f) start = loopv.size();
    for (size_t i = start; i < loopv.size(); ++i) list.push_back(static_cast<int>(loopv[i]));
    pos = keyvalues(KEY_POSITION);
    rot = keyvalues(KEY_ROTATE);
    orient = keyvalues(KEY_ORIENT);
  }
  size_t flapno = 0;
  int group = 0;
  for (size_t at = 0; at < list.size(); ++group) {
    // A group is point, kind, pass, flap count, then the flap points; outside print-area mode kind
    // and pass are absent. There the list 0,2,1,3,1,0 reads as panel 0 with flaps 1 and 3, then
    // panel 1 without flaps. A group that runs past the end of the list ends the loop.
    const size_t head = printarea ? 4 : 2;
    if (at + head > list.size()) break;
    const int point = list[at];
    const int kind = printarea ? list[at + 1] : 0;
    const int pass = printarea ? list[at + 2] : 0;
    const int nflaps = list[at + head - 1];
    if (nflaps < 0 || at + head + static_cast<size_t>(nflaps) > list.size()) break;
    std::vector<int> owners(list.begin() + static_cast<long>(at + head), list.begin() + static_cast<long>(at + head) + nflaps);
    at += head + static_cast<size_t>(nflaps);
    const zitem* panel = panelof(point);
    int groupkind = kind;
    const size_t outputsbefore = out->outlines.size();
    // Its destructor records the group at the end of each pass, including those left by continue,
    // so the three group vectors stay parallel. It reads the kind through a pointer, which lets a
    // later change of groupkind still count.
    struct zkindnote {
      zflapoutputs* out;
      int* kind;
      int point;
      size_t before;
      bool on;
      ~zkindnote() {
        if (!on) return;
        out->groupkinds.push_back(*kind);
        out->grouppoints.push_back(point);
        out->groupoutput.push_back(out->outlines.size() > before ? static_cast<int>(before) : -1);
      }
    } note{out, &groupkind, point, outputsbefore, printarea};
    if (printarea) {
      float angle = 0.0f;
      int side = -1;
      if (log != nullptr) {
        if (group < 100) {
          angle = log->labelangles[group];
          side = log->sides[group];
        }
        // The log names the marked panel by group position, the command by point index; both give
        // back a point index.
        if (group == log->markedpos) *marked = point;
      } else {
        if (orient.size() >= static_cast<size_t>(2 * group + 2)) {
          angle = orient[static_cast<size_t>(2 * group)] * kDegToRad;
          side = static_cast<int>(orient[static_cast<size_t>(2 * group + 1)]);
        }
        if (point == savedmarked) *marked = point;
      }
      out->angles.push_back(angle);
      out->sides.push_back(side);
      out->copies.push_back(panel != nullptr ? icopyitemlist_impl(panel, nullptr) : nullptr);
    }
    if (panel == nullptr) {
      // The flaps of a missing panel still occupy entries in the hinge and angle tables. Without
      // this step the following groups would read the wrong hinges.
      flapno += static_cast<size_t>(nflaps);
      continue;
    }
    if (nflaps == 0) {
      out->outlines.push_back(icopyitemlist_impl(panel, nullptr));
      if (printarea) out->kinds.push_back(kind);
      continue;
    }
    zitem* rest = icopyitemlist_impl(panel, nullptr);
    std::vector<zitem*> overlaps;
    for (int k = 0; k < nflaps; ++k, ++flapno) {
      zcoord_tag a{}, target{};
      float t = 0.0f;
      // Each flap has two points, the one on the flap and the place it goes to: flap 3 uses hinges
      // 6 and 7, or POSITION values 12 to 15. Log angles are used as they stand, while ROTATE
      // values are turned from degrees into radians. Missing entries leave zeros.
      if (log != nullptr) {
        if (2 * flapno + 1 < static_cast<size_t>(log->nhinges)) {
          a = log->hinges[2 * flapno];
          target = log->hinges[2 * flapno + 1];
        }
        if (flapno < static_cast<size_t>(log->nangles)) t = log->foldangles[flapno];
      } else {
        if (pos.size() >= 4 * flapno + 4) {
          a = {pos[4 * flapno] * f, pos[4 * flapno + 1] * f};
          target = {pos[4 * flapno + 2] * f, pos[4 * flapno + 3] * f};
        }
        if (rot.size() > flapno) t = rot[flapno] * kDegToRad;
      }
      const zitem* flappanel = panelof(owners[static_cast<size_t>(k)]);
      if (flappanel == nullptr || rest == nullptr) continue;
      zitem* placed = icopyitemlist_impl(flappanel, nullptr);
      placeflap(placed, a, target, t);
      if (!printarea) {
        // Each overlap is taken against the whole panel, not the shrinking rest, so flaps that
        // cover the same spot each get their full region.
        zitem* region = combine(panel, icopyitemlist_impl(placed, nullptr), 0);
        if (region != nullptr) overlaps.push_back(region);
      }
      zitem* next = k == 0 && pass != 0 ? subtractexcepthinge(placed, rest) : combine(rest, icopyitemlist_impl(placed, nullptr), 1);
      idelitemlist_impl(&placed);
      idelitemlist_impl(&rest);
      rest = next;
    }
    const float len = rest != nullptr ? listlength(rest) : 0.0f;
    const bool thin = rest == nullptr || !(len > 0.0f) || 2.0f * std::fabs(calcchainarea(rest)) / len < reach;
    if (thin) idelitemlist_impl(&rest);
    if (printarea) {
      // Kind 4 prints the part hidden by the flaps, the panel minus rest; other kinds print rest
      // itself. Ownership of rest passes to the output or to combine, hence the null assignments
      // before the final free.
      if (kind != 4) {
        if (rest != nullptr) {
          out->outlines.push_back(rest);
          out->kinds.push_back(kind);
          rest = nullptr;
        }
      } else if (rest == nullptr) {
        groupkind = 3;  // wholly hidden by its flaps: nothing to print
      } else {
        zitem* hidden = combine(panel, rest, 1);
        rest = nullptr;
        if (hidden != nullptr) {
          out->outlines.push_back(hidden);
          out->kinds.push_back(kind);
        }
      }
    } else if (thin) {
      // With almost nothing of the panel left visible, the single overlap regions are replaced by
      // the whole panel outline.
      for (zitem*& o : overlaps) idelitemlist_impl(&o);
      overlaps.clear();
      out->outlines.push_back(icopyitemlist_impl(panel, nullptr));
    }
    for (zitem* o : overlaps) out->outlines.push_back(o);
    idelitemlist_impl(&rest);
  }
  // Flagged panels are appended last, so the output indices already stored for the groups stay
  // valid. They get no entry in kinds.
  for (size_t i = 0; i < points.size(); ++i)
    if (flags[i] >= 1 && panels[i] != nullptr) out->outlines.push_back(icopyitemlist_impl(panels[i], nullptr));
  cleanup();
  return static_cast<int>(out->outlines.size());
}

int panelsandflaplog(zdoc_tag* doc, zview_tag* view, const zseldata* filter, zpanelset* set,
                     zflaplogtexts* texts, const int* sides, const float* angles, const zcoord_tag* points,
                     int npoints, std::vector<int>* codes, zflapoutputs* out, int* marked) {
  *out = zflapoutputs{};
  if (set == nullptr) return 0;
  zflaplognum log{};
  log.markedpos = -1;
  // The log is written even without points or codes: its entries not of
  // kind 1 are the panels a bleed leaves out. A code table, however short,
  // asks for the coded form that the print areas below read in fours.
  std::vector<int> codetable;
  if (codes != nullptr) {
    // The table is padded with zeros to npoints entries, because the log writer receives a bare
    // pointer and the point count. It is kept non-empty so that data() gives a usable pointer.
    codetable = *codes;
    if (codetable.size() < static_cast<size_t>(npoints > 0 ? npoints : 0)) codetable.resize(static_cast<size_t>(npoints), 0);
    if (codetable.empty()) codetable.push_back(0);
  }
  iGetBleedFlapLog_impl(doc, view, set, sides, angles, points, npoints, codes != nullptr ? codetable.data() : nullptr,
                        texts, &log);
  if (!msgok()) return 0;
  if (set->fromselection) {
    // For a set made from a selection the stored outlines are the result and no flaps are applied.
    // A negative SIDE mirrors them, and the second copy is taken after mirroring so that both
    // agree.
    const bool mirror = realvar(doc, "SIDE") < 0.0f;
    for (int i = 0; i < set->count; ++i) {
      zitem* o = icopyitemlist_impl(set->entries[i].outline, nullptr);
      if (mirror) mirrorchain(&o);
      out->copies.push_back(icopyitemlist_impl(o, nullptr));
      out->outlines.push_back(o);
      out->angles.push_back(0.0f);
      out->sides.push_back(-1);
      if (codes != nullptr && static_cast<size_t>(i) < codes->size()) (*codes)[static_cast<size_t>(i)] = 1;
    }
    *marked = -1;
    return static_cast<int>(out->outlines.size());
  }
  const int made = panelswithflaps(filter, doc, set, &log, codes != nullptr, false, out, marked);
  if (codes != nullptr && points != nullptr) {
    // Walks the groups as panelswithflaps does, stepping 4 plus the flap count. The list
    // 0,1,0,2,3,4,1,4,1,0 has groups at 0 and 6 and gives codes 1 and 4. They follow group order,
    // not point order, and entries beyond the last group keep their old values.
    size_t w = 0;
    for (int at = 0; at + 4 <= log.nlist && w < codes->size();) {
      (*codes)[w++] = log.panellist[at + 1];
      at += 4 + log.panellist[at + 3];
    }
  }
  return made;
}
