/*
 * Decides which lines of an outline get a tack and where, at roughly one per step of length. A
 * step record takes copies of the lines in order, holds short ones in pending until enough length
 * has gathered, and moves them to output with the chosen ones marked. The output path feeds the
 * shared gsteprecord, set up by initstepparams and closed by finishstepoutput, and cuts long lines
 * into parts. The document path uses a record of its own in count mode, writes the counts to the
 * items, then moves tacks that face each other across a closed outline.
 */
#include "core/style/tacks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;
constexpr int kMaxParts = 100;

float lengthof(const zitem* i) { return i->type == ITEM_LINE ? asline(i)->geom.length : itemlength(i); }

void appendto(zitem** list, zitem* item) {
  item->next = nullptr;
  zitem** link = list;
  while (*link != nullptr) link = &(*link)->next;
  *link = item;
}

// Scores each waiting item by its weighted length less the distance of its middle from target,
// counted from the last mark; null when all are shorter than least. Length weighs fourfold up to
// preferred and half beyond it, and the two formulas meet there. With carry 0, target 25 and
// preferred 25.4, an item of 20 scores 80 - 15 = 65 and a following one of 30 scores 103.9 - 10 =
// 93.9, so the second wins.
zitem* choosestep(const zsteprecord* rec, float target) {
  float running = rec->carry;
  float best = -1e30f;
  zitem* chosen = nullptr;
  for (zitem* i = rec->pending; i != nullptr; i = i->next) {
    const float d = lengthof(i);
    running += d;
    if (d < rec->least) continue;
    const float weight = d < rec->preferred ? 4.0f * d : 3.5f * rec->preferred + 0.5f * d;
    const float score = weight - std::fabs(running - d / 2.0f - target);
    if (score >= best) {
      best = score;
      chosen = i;
    }
  }
  return chosen;
}

// Sends the items ahead of the chosen one to output first, so output keeps the original order;
// item must be in pending.
void markstep(zsteprecord* rec, zitem* item, int k) {
  while (rec->pending != nullptr && rec->pending != item) {
    zitem* p = rec->pending;
    rec->pending = p->next;
    if (!rec->started) rec->lead += lengthof(p);
    appendto(&rec->output, p);
  }
  unlinkitem(item, &rec->pending);
  if (item->type == ITEM_LINE) {
    asline(item)->typecode = rec->type;
    if (rec->countmode) asline(item)->bridgeset = static_cast<uint8_t>(k);
  }
  // With k tacks spread evenly, the last sits half a part before the end of the item: length 300
  // and k 3 leave 50, from which the next distance is counted on.
  const float half = lengthof(item) / (2.0f * static_cast<float>(k));
  rec->sincemark = half;
  rec->carry = half;
  if (!rec->started) rec->lead += half;
  appendto(&rec->output, item);
  rec->started = true;
}

float pendinglength(const zsteprecord* rec) {
  float total = rec->carry;
  for (const zitem* i = rec->pending; i != nullptr; i = i->next) total += lengthof(i);
  return total;
}

// The item cut into k equal parts: straight along the chord, arcs by angle.
std::vector<zitem*> cutparts(const zitem* item, int k) {
  std::vector<zitem*> parts;
  const zgeomline& g = asline(item)->geom;
  for (int j = 0; j < k; ++j) {
    zitem* part = icopyitem_impl(item);
    zgeomline& p = asline(part)->geom;
    const float a = static_cast<float>(j) / static_cast<float>(k);
    const float b = static_cast<float>(j + 1) / static_cast<float>(k);
    // A negative radius marks a straight line. For an arc the signed sweep is divided: a sweep of
    // 1.2 in 3 parts gives 0.4 each, counted from the angle of the start point.
    if (g.radius < 0.0f) {
      p.startx = g.startx + (g.endx - g.startx) * a;
      p.starty = g.starty + (g.endy - g.starty) * a;
      p.endx = g.startx + (g.endx - g.startx) * b;
      p.endy = g.starty + (g.endy - g.starty) * b;
      p.length = g.length / static_cast<float>(k);
    } else {
      const float start = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
      const float a0 = start + g.sweep * a;
      const float a1 = start + g.sweep * b;
      p.startx = g.centrex + g.radius * std::cos(a0);
      p.starty = g.centrey + g.radius * std::sin(a0);
      p.endx = g.centrex + g.radius * std::cos(a1);
      p.endy = g.centrey + g.radius * std::sin(a1);
      p.sweep = g.sweep / static_cast<float>(k);
      p.length = g.length / static_cast<float>(k);
    }
    // The outer ends are taken over exactly, as computed ones could differ by rounding and open a
    // gap to the neighbours.
    if (j == 0) {
      p.startx = g.startx;
      p.starty = g.starty;
    }
    if (j == k - 1) {
      p.endx = g.endx;
      p.endy = g.endy;
    }
    part->next = nullptr;
    parts.push_back(part);
  }
  return parts;
}

}  // namespace

// Drops both list pointers without freeing them, so the lists must have been handed on or released
// by freesteprecord before.
void initsteprecord(zsteprecord* rec, float step, int type, float preferred, float least, bool countmode) {
  *rec = zsteprecord{};
  rec->step = step;
  rec->type = static_cast<int16_t>(type);
  rec->preferred = preferred;
  rec->least = least;
  rec->countmode = countmode;
}

void freesteprecord(zsteprecord* rec) {
  idelitemlist_impl(&rec->pending);
  idelitemlist_impl(&rec->output);
}

// Works on a copy and leaves the given item alone. From 1.5 steps upwards an item gets its own
// marks at once; shorter ones wait in pending until choosestep can compare several.
void stepitem(zsteprecord* rec, const zitem* item) {
  if (item == nullptr || item->type != ITEM_LINE || rec->step <= 0.0f) return;
  zitem* copy = icopyitem_impl(item);
  copy->next = nullptr;
  if (rec->countmode) asline(copy)->bridgeset = 0;
  const float d = lengthof(copy);
  if (d >= 1.5f * rec->step) {
    // Rounds to the nearest whole number of steps: with step 100 a length of 260 gives 3 and 150
    // gives 2.
    const int k = std::min(static_cast<int>(std::trunc(d / rec->step + 0.5f)), kMaxParts);
    appendto(&rec->pending, copy);
    if (rec->countmode) {
      markstep(rec, copy, k);
    } else {
      unlinkitem(copy, &rec->pending);
      std::vector<zitem*> parts = cutparts(copy, k);
      ideleteitem_impl(&copy);
      for (zitem* p : parts) {
        appendto(&rec->pending, p);
        markstep(rec, p, 1);
      }
    }
    return;
  }
  appendto(&rec->pending, copy);
  rec->sincemark = pendinglength(rec);
  if (!rec->started) {
    rec->lead = rec->sincemark;
    // The first mark aims at half a step from the start, and is tried once two thirds of a step
    // has gathered: 66.7 for a step of 100.
    if (rec->lead >= rec->step * 2.0f / 3.0f) {
      zitem* chosen = choosestep(rec, rec->step / 2.0f);
      if (chosen != nullptr) markstep(rec, chosen, 1);
    }
    return;
  }
  // Waiting for two steps lets choosestep see items on both sides of the target one step on. If
  // all are too short nothing is marked, and the next item tries again.
  if (rec->sincemark >= 2.0f * rec->step) {
    zitem* chosen = choosestep(rec, rec->step);
    if (chosen != nullptr) markstep(rec, chosen, 1);
  }
}

// Settles what is still waiting: a started chain may get up to two more marks, one without any
// mark gets a single one near its middle. The rest goes out unmarked, so in count mode output
// holds one copy for each item stepped, in order.
void finishsteps(zsteprecord* rec) {
  rec->sincemark = pendinglength(rec);
  if (rec->started) {
    for (int n = 0; n < 2 && rec->lead + rec->sincemark >= 1.5f * rec->step; ++n) {
      zitem* chosen = choosestep(rec, rec->step);
      if (chosen == nullptr) break;
      markstep(rec, chosen, 1);
      rec->sincemark = pendinglength(rec);
    }
  } else if (rec->pending != nullptr) {
    zitem* chosen = choosestep(rec, rec->sincemark / 2.0f);
    if (chosen != nullptr) markstep(rec, chosen, 1);
  }
  while (rec->pending != nullptr) {
    zitem* p = rec->pending;
    rec->pending = p->next;
    appendto(&rec->output, p);
  }
}

zsteprecord gsteprecord{};

namespace {

void collect(zstepoutput* out, zitem* item) {
  item->next = nullptr;
  appenditemtail(item, &out->items, &out->tail);
}

// The decided items go out and the record starts a new chain.
void handout(zstepoutput* out) {
  finishsteps(&gsteprecord);
  zitem* decided = gsteprecord.output;
  gsteprecord.output = nullptr;
  while (decided != nullptr) {
    zitem* next = decided->next;
    collect(out, decided);
    decided = next;
  }
  zsteprecord keep = gsteprecord;
  initsteprecord(&gsteprecord, keep.step, keep.type, keep.preferred, keep.least, keep.countmode);
  gsteprecord.depth = keep.depth;
}

}  // namespace

// Reads the settings in document units and scales them, so a &STEP of 4 at 25.4 becomes 101.6. A
// failed variable leaves its message standing, a record with step 0 and out->mode unchanged.
void initstepparams(zdoc_tag* doc, zstepoutput* out) {
  freesteprecord(&gsteprecord);
  gsteprecord = zsteprecord{};
  const float unit = doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 25.4f;
  float step = 0, minlen = 0, abslen = 0, type = 0;
  getprocessvar(doc, "&STEP  ", &step);
  if (!msgok()) return;
  getprocessvar(doc, "&MINLEN", &minlen);
  if (!msgok()) return;
  getprocessvar(doc, "&ABSLEN", &abslen);
  if (!msgok()) return;
  getprocessvar(doc, "&TYPE  ", &type);
  if (!msgok()) return;
  initsteprecord(&gsteprecord, step * unit, static_cast<int>(std::lround(type)), minlen * unit, abslen * unit, false);
  if (out != nullptr) out->mode = 2;
}

// Lines are held back in the record, while other items go straight to out. The chain is decided at
// the end of the outermost section, before that end is collected, so its lines still land inside
// the section; nested ends leave it running.
void stepoutputitem(zstepoutput* out, const zitem* item) {
  if (out == nullptr || item == nullptr) return;
  if (item->type == ITEM_SECTION) {
    ++gsteprecord.depth;
    collect(out, icopyitem_impl(item));
    return;
  }
  if (item->type == ITEM_SECEND) {
    if (gsteprecord.depth > 0 && --gsteprecord.depth == 0) handout(out);
    collect(out, icopyitem_impl(item));
    return;
  }
  if (item->type == ITEM_LINE) {
    stepitem(&gsteprecord, item);
    return;
  }
  collect(out, icopyitem_impl(item));
}

// Must be the last call, as lines still waiting after the last section come out only here.
void finishstepoutput(zstepoutput* out) {
  if (out == nullptr) return;
  handout(out);
}

namespace {

struct ztackpoint {
  zitem* item;
  zcoord_tag point;
  zcoord_tag dir;
};

int tackcount(const zitem* item, zbridgedata* rec) {
  if (item->type != ITEM_LINE) return 0;
  const zlineitem* l = asline(item);
  if (l->bridgekind <= 0 && l->bridge == nullptr) return 0;
  copybridgedata(l->bridgekind, l->bridge, rec);
  return rec->count;
}

void pointat(const zitem* item, float d, zcoord_tag* p, zcoord_tag* dir) {
  const zgeomline& g = asline(item)->geom;
  ipointonline_impl(&g, d, p);
  if (g.radius < 0.0f) {
    const float len = g.length > 0.0f ? g.length : 1.0f;
    *dir = zcoord_tag{(g.endx - g.startx) / len, (g.endy - g.starty) / len};
  } else {
    // The tangent is the radius turned by a right angle, with the sign of the sweep: to the right
    // of the centre a positive sweep heads to (0, 1).
    const float rx = p->x - g.centrex, ry = p->y - g.centrey;
    const float r = std::sqrt(rx * rx + ry * ry);
    const float s = g.sweep >= 0.0f ? 1.0f : -1.0f;
    *dir = r > 0.0f ? zcoord_tag{-ry / r * s, rx / r * s} : zcoord_tag{1.0f, 0.0f};
  }
}

bool facing(const ztackpoint& a, const ztackpoint& b) {
  float ux = b.point.x - a.point.x, uy = b.point.y - a.point.y;
  const float n = std::sqrt(ux * ux + uy * uy);
  if (n < kTol) return false;
  ux /= n;
  uy /= n;
  const float limit = std::sin(75.0f * 0.01745329f);
  return std::fabs(ux * a.dir.y - uy * a.dir.x) > limit && std::fabs(ux * b.dir.y - uy * b.dir.x) > limit;
}

void setexplicit(zitem* item, const zbridgedata& from, const std::vector<float>& centres) {
  zbridgedata rec{};
  rec.kind = 3;
  rec.style = from.style;
  rec.count = static_cast<int16_t>(centres.size());
  rec.width = from.width;
  for (size_t i = 0; i < centres.size() && i < static_cast<size_t>(kMaxBridges); ++i) rec.centres[i] = centres[i];
  setitembridges(&rec, item);
}

}  // namespace

void staggerfacingtacks(zitem* chain) {
  std::vector<ztackpoint> tacks;
  std::vector<std::pair<zitem*, zbridgedata>> tacked;
  for (zitem* i = chain; i != nullptr; i = i->next) {
    zbridgedata rec{};
    const int n = tackcount(i, &rec);
    if (n <= 0) continue;
    tacked.push_back({i, rec});
    for (int k = 0; k < n; ++k) {
      ztackpoint t{i, {}, {}};
      pointat(i, bridgecentre(&rec, k, asline(i)->geom.length), &t.point, &t.dir);
      tacks.push_back(t);
    }
  }
  if (tacks.size() != 2 || !facing(tacks[0], tacks[1])) return;
  // The tacks moved to 0.2 of their spacing on each item.
  std::vector<std::vector<float>> moved;
  std::vector<ztackpoint> after;
  for (auto& [item, rec] : tacked) {
    std::vector<float> centres;
    const float len = asline(item)->geom.length;
    for (int k = 0; k < rec.count; ++k) {
      // Opposite sides of a closed outline run opposite ways, so moving both tacks towards their
      // starts parts them: on sides of length 100, tacks at 50 move to 20 from each start and end
      // up 60 apart.
      const float d = (static_cast<float>(k) + 0.2f) * len / static_cast<float>(rec.count);
      centres.push_back(d);
      ztackpoint t{item, {}, {}};
      pointat(item, d, &t.point, &t.dir);
      after.push_back(t);
    }
    moved.push_back(centres);
  }
  if (!facing(after[0], after[1])) {
    for (size_t j = 0; j < tacked.size(); ++j) setexplicit(tacked[j].first, tacked[j].second, moved[j]);
    return;
  }
  // On a full circle two opposite tacks stay opposite when both are shifted alike. They keep their
  // places but are stored as explicit centres.
  if (chain->next == nullptr && tacked.size() == 1) {
    std::vector<float> keep;
    for (int k = 0; k < tacked[0].second.count; ++k)
      keep.push_back(bridgecentre(&tacked[0].second, k, asline(chain)->geom.length));
    setexplicit(chain, tacked[0].second, keep);
  }
}

void staggerchains(zitem* list) {
  while (list != nullptr) {
    zitem* first = list;
    zitem* last = list;
    zitem* cursor = list;
    bool closed = false;
    // A closed chain runs end to start until it comes back to its start;
    // a run that breaks off first is no outline and keeps its tacks.
    while (cursor != nullptr) {
      last = cursor;
      const zgeomline& g = asline(cursor)->geom;
      zitem* next = cursor->next;
      // Tested before the link to the next item, so a single full circle or the fourth side of a
      // rectangle ends the chain right there.
      if (std::fabs(g.endx - asline(first)->geom.startx) < kTol &&
          std::fabs(g.endy - asline(first)->geom.starty) < kTol) {
        closed = true;
        break;
      }
      if (next == nullptr) break;
      const zgeomline& h = asline(next)->geom;
      if (std::fabs(g.endx - h.startx) >= kTol || std::fabs(g.endy - h.starty) >= kTol) break;
      cursor = next;
    }
    zitem* rest = last->next;
    // The list is cut for the call, which walks to the end of what it gets, and joined again
    // after.
    last->next = nullptr;
    if (closed) staggerfacingtacks(first);
    last->next = rest;
    list = rest;
  }
}

namespace {

// The line items of a section and its sub-sections in item-number order
// (placed designs are not entered).
void sectionlines(zitemtree* section, std::vector<zitem*>* items) {
  // Collects pointers to the section's own items, not copies, and recurses where a sub-section has
  // its number; a number that does not rise or exceeds 30000 ends the walk.
  int n = 0;
  int next = 0;
  while (nextitemnumafter(section, n, &next) != 0 && next > n && next <= 30000) {
    zitemtree* node = nullptr;
    finditembynum(section, next, &node);
    if (node != nullptr && node->kind == TREE_LEAF && node->item != nullptr && node->item->type == ITEM_LINE) {
      items->push_back(node->item);
    } else if (node != nullptr && node->kind == TREE_SECTION && node->header != nullptr) {
      sectionlines(node, items);
    }
    n = next;
  }
}

// Steps the items as outlines, the record finished after every item whose
// flag is set and once at the end; then sets the tacks the decisions give.
void tackoutlines(const std::vector<zitem*>& items, const std::vector<bool>& finishafter,
                  const ztackrequest* request) {
  // Count mode keeps each item whole, so the output can be paired with the input one to one.
  zsteprecord rec;
  initsteprecord(&rec, request->step, request->type, 25.4f, 12.7f, true);
  zitem* decidedall = nullptr;
  zitem* decidedtail = nullptr;
  // Each outline is a chain of its own: the record starts afresh after it.
  auto finish = [&]() {
    finishsteps(&rec);
    while (rec.output != nullptr) {
      zitem* p = rec.output;
      rec.output = p->next;
      p->next = nullptr;
      appenditemtail(p, &decidedall, &decidedtail);
    }
    freesteprecord(&rec);
    initsteprecord(&rec, request->step, request->type, 25.4f, 12.7f, true);
  };
  for (size_t k = 0; k < items.size(); ++k) {
    zitem* i = items[k];
    // Items without a positive type are skipped here and by the same test in the pairing loop; the
    // two must agree, or the decisions slip to the wrong item.
    if (asline(i)->typecode > 0) {
      setitembridges(nullptr, i);
      stepitem(&rec, i);
    }
    if (k < finishafter.size() && finishafter[k]) finish();
  }
  finish();
  zitem* decided = decidedall;
  // Every stepped item goes on the list, tacked or not: the outlines must
  // stay whole for the facing test.
  zitem* changed = nullptr;
  zitem* changedtail = nullptr;
  std::vector<zitem*> sources;
  for (zitem* i : items) {
    if (asline(i)->typecode <= 0 || decided == nullptr) continue;
    const zlineitem* d = asline(decided);
    decided = decided->next;
    int count = 0;
    // With step 100, a line of 260 was marked with 3, an unmarked one of 120 still gets 1, and an
    // unmarked one of 40 gets none.
    if (d->typecode == 0 || d->bridgeset != 0)
      count = d->bridgeset;
    else
      count = request->step <= asline(i)->geom.length ? 1 : 0;
    if (count > 0) {
      zbridgedata b{};
      b.kind = 1;
      b.style = static_cast<int16_t>(request->type + 10 * request->side);
      b.count = static_cast<int16_t>(std::min(count, kMaxBridges));
      b.width = request->width;
      setitembridges(&b, i);
    }
    zitem* copy = icopyitem_impl(i);
    copy->next = nullptr;
    appenditemtail(copy, &changed, &changedtail);
    sources.push_back(i);
  }
  idelitemlist_impl(&decidedall);
  freesteprecord(&rec);
  // The copies tell where the tacks go; the document items take the result.
  staggerchains(changed);
  // Each copy goes back to the item it was made from: untyped items keep
  // whatever bridges they had and must not shift the pairing.
  size_t k = 0;
  for (zitem* c = changed; c != nullptr && k < sources.size(); c = c->next, ++k) {
    zbridgedata b{};
    if (tackcount(c, &b) > 0) setitembridges(&b, sources[k]);
  }
  idelitemlist_impl(&changed);
}

}  // namespace

void placetacks(zdoc_tag* doc, const zenviron* env, const ztackrequest* request) {
  if (doc == nullptr || env == nullptr || env->node == nullptr || request == nullptr) return;
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, env);
  if (!msgok()) {
    idelselitemlst_impl(&refs);
    return;
  }
  // The referenced document items in a stable order, for both passes; a
  // referenced group is entered and its outline finished where it ends.
  std::vector<zitem*> items;
  std::vector<bool> finishafter;
  for (const zselitemref* r = refs; r != nullptr; r = r->next) {
    if (r->env.node == nullptr) continue;
    for (const zitemrangenode* range = r->ranges; range != nullptr; range = range->next) {
      // Saved for undo now, before tackoutlines changes the items.
      undosaverange(doc, &r->env, range->from, range->to);
      int n = range->from - 1;
      int next = 0;
      while (nextitemnumafter(r->env.node, n, &next) != 0 && next > n && next <= range->to) {
        zitemtree* node = nullptr;
        finditembynum(r->env.node, next, &node);
        if (node != nullptr && node->kind == TREE_LEAF && node->item != nullptr && node->item->type == ITEM_LINE) {
          items.push_back(node->item);
          finishafter.push_back(false);
        } else if (node != nullptr && node->kind == TREE_SECTION && node->header != nullptr) {
          const size_t before = items.size();
          sectionlines(node, &items);
          // Flags must stay level with items: a group of four lines adds false, false, false,
          // true, and an empty group adds nothing and ends no chain.
          finishafter.resize(items.size(), false);
          if (items.size() > before) finishafter.back() = true;
        }
        n = next;
      }
    }
  }
  idelselitemlst_impl(&refs);
  tackoutlines(items, finishafter, request);
}

// Without flags all items form a single chain. The request is read without a null test, and
// nothing is saved for undo here.
void tacklineitems(const std::vector<zitem*>& items, const ztackrequest* request) {
  tackoutlines(items, {}, request);
}

// Takes only lines directly in the section; sub-sections are not entered, unlike in placetacks.
void applytacks(zdoc_tag* doc, zitemtree* section, const ztackrequest* request) {
  (void)doc;
  if (section == nullptr || request == nullptr) return;
  std::vector<zitem*> items;
  int n = 0;
  int next = 0;
  while (nextitemnumafter(section, n, &next) != 0 && next > n) {
    zitemtree* node = nullptr;
    finditembynum(section, next, &node);
    if (node != nullptr && node->kind == TREE_LEAF && node->item != nullptr && node->item->type == ITEM_LINE)
      items.push_back(node->item);
    n = next;
  }
  tacklineitems(items, request);
}

int ichecktackside_impl(zview_tag* view, const char* text, int side) {
  if (side == 0) return 0;
  if (view == nullptr || text == nullptr) return side;
  std::string t(text);
  const size_t comma = t.rfind(',');
  // Drops the first character and everything from the last comma: "*frame,3" gives "FRAME" after
  // the upper-casing.
  std::string name = t.size() > 1 ? t.substr(1, comma == std::string::npos ? std::string::npos : comma - 1) : "";
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  zenviron env{};
  findsectionbyname(name.c_str(), static_cast<int>(name.size()), &view->workenv, &env);
  if (!msgok() || env.node == nullptr) {
    clearmsg();
    return side;
  }
  zitem* ht[2] = {nullptr, nullptr};
  flattentree(env.node, ht);
  if (ht[1] != nullptr) ht[1]->next = nullptr;
  zitem* list = ht[0];
  int result = side;
  if (list != nullptr) {
    zcoord_tag start, end;
    chainends(list, &start, &end);
    const bool closed = std::fabs(start.x - end.x) < kTol && std::fabs(start.y - end.y) < kTol;
    // A negative area means the outline runs the other way round, so sides 1 and 2 change places;
    // open outlines and other values keep the side.
    if (closed && calcchainarea(list) < 0.0f) result = side == 1 ? 2 : side == 2 ? 1 : side;
  }
  // Only the next links are cut again; the items themselves are not freed.
  for (zitem* i = list; i != nullptr;) {
    zitem* n = i->next;
    i->next = nullptr;
    i = n;
  }
  return result;
}
