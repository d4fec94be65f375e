// Grouping of check hits into anomalies, the detection and repair entries,
// and the item operations through which repairs find and change the
// document's items.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/checkcells.h"
#include "core/mfg/geomchecks.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/echo.h"

namespace {

// The searches measure a hit against the anomaly's current point. The update callbacks of these
// kinds can move that point after each hit, so the distance has to be taken afresh for each hit.
float pointhit(const zanomaly*, const zanomaly* a, const zanomalyitem* hit) {
  return quickdistance(hit->x, hit->y, a->shape[0], a->shape[1]);
}
// 1e10 stands for out of reach: the searches start from that value and accept only smaller ones,
// so an anomaly measured this way takes no second hit.
float farhit(const zanomaly*, const zanomaly*, const zanomalyitem*) { return 1e10f; }
// Pairs the hits. An anomaly answers 0 until it holds two items and is out of reach afterwards, so
// a third hit opens a new anomaly.
float doublehit(const zanomaly*, const zanomaly* a, const zanomalyitem*) { return a->count < 2 ? 0.0f : 1e10f; }
// The last anomaly of a list being built is the one without a next.
float lasthit(const zanomaly*, const zanomaly* a, const zanomalyitem* hit) {
  // A hit with chainstart set is out of reach even of the last anomaly and therefore opens a new
  // one, which the hits after it can then join.
  return a->next == nullptr && hit->chainstart == 0 ? 0.0f : 1e10f;
}
// Join tolerances are compared strictly: a hit exactly 0.005 away does not join and starts an
// anomaly of its own.
float jointight(const zanomaly*, float) { return 0.005f; }
float joinone(const zanomaly*, float) { return 1.0f; }
float joinmerge(const zanomaly*, float tolerance) { return 2.0f * tolerance; }
bool alwaysvalid(const zanomaly*) { return true; }
bool gapvalid(const zanomaly* a) { return a->count > 1 && a->value > 0.005f; }
bool mergevalid(const zanomaly* a) { return a->count > 1 && a->value > 1e-4f; }
bool chainvalid(const zanomaly* a) { return a->count > 0; }

// Hits hold copies of the items, so the item pointers say nothing about identity. Section, type
// and the number cut to 16 bits decide instead, and a hit without an item matches nothing.
bool sameref(const zanomalyitem* a, const zanomalyitem* b) {
  if (a->section != b->section || a->item == nullptr || b->item == nullptr) return false;
  return a->item->type == b->item->type &&
         static_cast<int16_t>(getitemnumber(a->item)) == static_cast<int16_t>(getitemnumber(b->item));
}

bool holdsref(const zanomaly* a, const zanomalyitem* hit) {
  for (const zanomalyitem* n = a->items; n != nullptr; n = n->next)
    if (sameref(n, hit)) return true;
  return false;
}

// Leaves the anomaly's count alone; the update callback that gatheranomalies runs next is where
// the items are counted again.
void appendnode(zanomaly* a, zanomalyitem* node) {
  node->next = nullptr;
  zanomalyitem** slot = &a->items;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = node;
}

}  // namespace

// An anomaly becomes fixable as soon as one item lies outside included documents. With firstonly
// just the first item decides, and an anomaly without items stays unfixable.
void markfixableoutside(zanomaly* list, bool firstonly) {
  for (zanomaly* a = list; a != nullptr; a = a->next) {
    a->fixable = 0;
    for (const zanomalyitem* n = a->items; n != nullptr; n = n->next) {
      if (!sectionisincluded(n->section)) {
        a->fixable = 1;
        break;
      }
      if (firstonly) break;
    }
    // A gap row's display was drawn before its mark was known: it shows
    // the row as one that may not be refilled.
    if (a->kind == kCheckGaps)
      for (zitem* d = a->displayitems; d != nullptr; d = d->next)
        if (d->type == ITEM_LINE) static_cast<zitemhdr*>(d)->typecode = a->fixable != 0 ? 83 : 84;
  }
}

// Fills in the callbacks from kind, which must be set before the call. Preview, repair and update
// may stay null and are tested before use, while hitdistance, jointolerance and isvalid get
// defaults that can be called for an unknown kind too.
void setanomalyops(zanomaly* a) {
  a->preview = nullptr;
  a->repair = nullptr;
  a->update = nullptr;
  a->hitdistance = farhit;
  a->jointolerance = joinone;
  a->isvalid = alwaysvalid;
  switch (a->kind) {
    case kCheckDouble:
      a->repair = repairdouble;
      a->update = updatedouble;
      a->hitdistance = doublehit;
      break;
    case kCheckGaps:
      a->repair = repairgaps;
      a->update = updategaps;
      a->hitdistance = lasthit;
      a->isvalid = gapvalid;
      break;
    // This kind keeps farhit, so each hit makes its own anomaly, and it has no repair: it is
    // reported without being changed.
    case kCheckNearAxis:
      a->update = updatenearaxis;
      break;
    case kCheckSplit:
      a->repair = repairsplit;
      a->update = updatesplit;
      a->hitdistance = pointhit;
      a->jointolerance = jointight;
      break;
    case kCheckMerge:
      a->preview = mergepreview;
      a->repair = repairmerge;
      a->update = updatemerge;
      a->hitdistance = pointhit;
      a->jointolerance = joinmerge;
      a->isvalid = mergevalid;
      break;
    case kCheckOverrun:
      a->repair = repairoverrun;
      a->update = updateoverrun;
      a->hitdistance = pointhit;
      a->jointolerance = jointight;
      break;
    case kCheckShort:
      a->repair = repairshort;
      a->update = updateshort;
      break;
    case kCheckSmooth:
    case kCheckVectArcs:
      a->repair = repairchainarcs;
      a->hitdistance = lasthit;
      a->isvalid = chainvalid;
      break;
    default:
      break;
  }
}

// Full search over the list. The strict comparison lets the earliest of equally near anomalies
// win. If none can take the hit, the result is null and the distance 1e10, which no join tolerance
// set here normally exceeds.
zanomaly* nearestanomaly(zanomaly* list, const zanomalyitem* hit, float* distance) {
  float best = 1e10f;
  zanomaly* found = nullptr;
  for (zanomaly* a = list; a != nullptr; a = a->next) {
    const float d = a->hitdistance(list, a, hit);
    if (d < best && !holdsref(a, hit)) {
      best = d;
      found = a;
    }
  }
  if (distance != nullptr) *distance = best;
  return found;
}

namespace {

// Beyond this many items an anomaly takes no more: a pile of items at one
// place would otherwise be measured again for every item added.
constexpr int kMostAnomalyItems = 1000;

// Where the anomalies of a detection stand, so that a hit is compared with
// the few it can join instead of with every one made so far. It gives the
// anomaly the full comparison (nearestanomaly) would give.
class zanomalyindex {
 public:
  // Cells are made a little wider than the reach, so anything near enough lies in the hit's cell
  // or one next to it. For a join tolerance of 0.2 the cell is 0.2 * 1.01 + 0.0001 = 0.2021 and
  // the reach 0.2002.
  zanomalyindex(int32_t kind, float jointol)
      : kind_(kind), cell_(std::max(jointol, 1e-3f) * 1.01f + 1e-4f), reach_(static_cast<double>(jointol) * 1.001) {
    // These three groups mirror the hitdistance callbacks chosen in setanomalyops: pointhit,
    // lasthit and farhit. A kind that gets another callback there must change group here as well,
    // or the shortcut and the full search would disagree.
    point_ = kind == kCheckSplit || kind == kCheckMerge || kind == kCheckOverrun;
    lastonly_ = kind == kCheckGaps || kind == kCheckSmooth || kind == kCheckVectArcs;
    never_ = kind == kCheckNearAxis || kind == kCheckShort;
  }
  zanomaly* nearest(zanomaly* list, zanomaly* last, const zanomalyitem* hit, float* distance) {
    *distance = 1e10f;
    if (never_) return nullptr;
    if (lastonly_) {
      if (last == nullptr) return nullptr;
      // lasthit is out of reach for an anomaly that has a successor, so looking at the end of the
      // list gives the same answer as walking all of it.
      const float d = last->hitdistance(list, last, hit);
      if (d < 1e10f && !holdsref(last, hit)) {
        *distance = d;
        return last;
      }
      return nullptr;
    }
    if (kind_ == kCheckDouble) {
      // Completed pairs leave for good. remove_if keeps the order of the rest, so the earliest
      // open anomaly is still tried first, as in the full search.
      open_.erase(std::remove_if(open_.begin(), open_.end(), [](const zanomaly* a) { return a->count >= 2; }),
                  open_.end());
      for (zanomaly* a : open_) {
        // An item cannot be paired with itself; the anomaly stays open for a later hit.
        if (holdsref(a, hit)) continue;
        *distance = a->hitdistance(list, a, hit);
        return a;
      }
      return nullptr;
    }
    if (!point_) return nearestanomaly(list, hit, distance);
    zanomaly* best = nullptr;
    float bestd = 1e10f;
    // Only the cells an anomaly close enough to take the hit can lie in
    // (one or two a side, the cells being wider than the join distance), in
    // the order of the three by three block around the hit's cell: one
    // farther away could not take it.
    const int64_t cx = cell(hit->x), cy = cell(hit->y);
    // The limits of one cell to either side keep the loops within three by three even where huge
    // or non-finite coordinates make the cell numbers useless as neighbours.
    const int64_t x0 = std::max(cx - 1, cell(hit->x - reach_)), x1 = std::min(cx + 1, cell(hit->x + reach_));
    const int64_t y0 = std::max(cy - 1, cell(hit->y - reach_)), y1 = std::min(cy + 1, cell(hit->y + reach_));
    for (int64_t dx = x0 - cx; dx <= x1 - cx; ++dx)
      for (int64_t dy = y0 - cy; dy <= y1 - cy; ++dy) {
        const int32_t c = keys_.find(key(cx + dx, cy + dy));
        if (c < 0) continue;
        for (int32_t e = heads_[static_cast<size_t>(c)]; e >= 0; e = entries_[static_cast<size_t>(e)].next) {
          zanomaly* a = entries_[static_cast<size_t>(e)].anomaly;
          if (a->count >= kMostAnomalyItems) continue;
          const float d = a->hitdistance(list, a, hit);
          // Chains list the newest entry first and cells come in their own order, so equal
          // distances are settled by the lower number. That is the anomaly the full search would
          // meet first.
          if (d < bestd || (d == bestd && best != nullptr && a->number < best->number)) {
            // Tested last because it walks all the items of the anomaly, while the distance costs
            // one step.
            if (holdsref(a, hit)) continue;
            bestd = d;
            best = a;
          }
        }
      }
    *distance = bestd;
    return best;
  }
  // Must follow each update, with the point the anomaly had before it: an update can shift the
  // point into another cell, and the old key is the way to find the entry there.
  void placed(zanomaly* a, float oldx, float oldy, bool fresh) {
    if (kind_ == kCheckDouble && fresh) open_.push_back(a);
    if (!point_) return;
    const int64_t now = key(cell(a->shape[0]), cell(a->shape[1]));
    int32_t entry = -1;
    // A full anomaly takes no more hits and leaves the cells, so that a pile
    // of hits at one place meets only the anomaly it is filling.
    const bool full = a->count >= kMostAnomalyItems;
    if (!fresh) {
      const int64_t was = key(cell(oldx), cell(oldy));
      if (was == now && !full) return;
      // Out of its old cell's chain; the entry is reused for the new cell.
      const int32_t c = keys_.find(was);
      if (c >= 0) {
        for (int32_t* slot = &heads_[static_cast<size_t>(c)]; *slot >= 0;
             slot = &entries_[static_cast<size_t>(*slot)].next) {
          if (entries_[static_cast<size_t>(*slot)].anomaly == a) {
            entry = *slot;
            *slot = entries_[static_cast<size_t>(entry)].next;
            break;
          }
        }
      }
    }
    // The entry has been unlinked above and is not linked again, so later searches no longer meet
    // this anomaly.
    if (full) return;
    if (entry < 0) {
      entry = static_cast<int32_t>(entries_.size());
      entries_.push_back({a, -1});
    }
    const int32_t c = keys_.intern(now);
    // Relies on intern numbering new keys one after another, so that one added head is enough for
    // a new cell.
    if (static_cast<size_t>(c) >= heads_.size()) heads_.push_back(-1);
    entries_[static_cast<size_t>(entry)].next = heads_[static_cast<size_t>(c)];
    heads_[static_cast<size_t>(c)] = entry;
  }

 private:
  // Cells far apart may share a key. That only brings extra candidates, since the search measures
  // the real distance of each.
  static int64_t key(int64_t x, int64_t y) { return (x << 32) ^ (y & 0xffffffff); }
  int64_t cell(double v) const {
    const double c = std::floor(v / cell_);
    // The clamp comes before the cast because converting a double outside the range of the integer
    // is undefined; infinities and NaN all go to cell 0.
    return std::isfinite(c) ? static_cast<int64_t>(std::clamp(c, -1e15, 1e15)) : 0;
  }
  int32_t kind_;
  double cell_;
  double reach_;
  bool point_ = false, lastonly_ = false, never_ = false;
  // The anomalies of each cell, chained through their entries.
  struct zentry {
    zanomaly* anomaly;
    // An index and not a pointer, as entries_ may move when it grows; -1 ends the chain.
    int32_t next;
  };
  zcellkeys keys_;
  std::vector<int32_t> heads_;
  std::vector<zentry> entries_;
  std::vector<zanomaly*> open_;
};

}  // namespace

// Takes over the hit list and works in two passes. The first puts each hit, in list order, into a
// near anomaly or a new one; the second drops invalid anomalies, repairs those under the threshold
// and returns the rest numbered from 1.
zanomaly* gatheranomalies(zanomalyitem* hits, zcommanddata* data, int32_t code) {
  zanomaly* list = nullptr;
  zanomaly* tail = nullptr;
  int count = 0;
  zanomaly probe{};
  // The index needs the join tolerance before any anomaly exists, so an empty one of the same kind
  // is asked for it.
  probe.kind = code;
  setanomalyops(&probe);
  zanomalyindex index(code, probe.jointolerance(&probe, data->tolerance));
  for (zanomalyitem* h = hits; h != nullptr;) {
    // The hit list is consumed: each hit becomes a node of its anomaly with
    // the first item of its copy.
    zanomalyitem* node = h;
    h = h->next;
    node->next = nullptr;
    zitem* item = node->item;
    if (item != nullptr && item->next != nullptr) {
      zitem* rest = item->next;
      item->next = nullptr;
      idelitemlist_impl(&rest);
    }
    float d = 1e10f;
    zanomaly* a = index.nearest(list, tail, node, &d);
    bool fresh = false;
    // With a merge tolerance of 0.1 the join tolerance is 0.2: a hit at distance 0.15 joins, one
    // at 0.2 opens a new anomaly.
    if (a != nullptr && a->count < kMostAnomalyItems && a->jointolerance(a, data->tolerance) > d) {
      appendnode(a, node);
    } else {
      a = newanomaly(code);
      a->number = ++count;
      a->items = node;
      a->count = 1;
      fresh = true;
      if (tail == nullptr) {
        list = a;
      } else {
        tail->next = a;
      }
      tail = a;
    }
    // Read before the update overwrites the point; the index needs the old place to unlink the
    // entry.
    const float oldx = a->shape[0], oldy = a->shape[1];
    if (a->update != nullptr) a->update(a, data);
    index.placed(a, oldx, oldy, fresh);
  }
  zanomaly* kept = nullptr;
  zanomaly** keptslot = &kept;
  zanomaly* dropped = nullptr;
  int number = 0;
  for (zanomaly* a = list; a != nullptr;) {
    zanomaly* next = a->next;
    a->next = nullptr;
    const bool valid = a->isvalid(a);
    bool keep = false;
    // Detection can change the document here: with a threshold of 0.01, a valid anomaly of value
    // 0.004 that has a repair is repaired at once and left out of the result, while one of exactly
    // 0.01 is kept and listed.
    if (valid && !(data->threshold > a->value)) {
      keep = code != kCheckGaps || plangaps(a, data);
    } else if (valid && a->repair != nullptr) {
      // A gap row is repaired from its refill, which has to be planned first.
      if (code != kCheckGaps || plangaps(a, data)) a->repair(a, data);
    }
    if (keep) {
      a->number = ++number;
      *keptslot = a;
      keptslot = &a->next;
    } else {
      a->next = dropped;
      dropped = a;
    }
    a = next;
  }
  ideleteanomalies_impl(&dropped);
  return kept;
}

// Splitting replaces the item, so a second anomaly on the same item would no longer find it. The
// chosen anomalies are therefore rebuilt with all hits of an item together: three crossings on one
// line become one anomaly and a single split into four pieces.
void regroupsplits(zanomaly** list, bool all) {
  if (list == nullptr) return;
  zanomaly* stay = nullptr;
  zanomaly** stayslot = &stay;
  zanomaly* taken = nullptr;
  zanomaly** takenslot = &taken;
  for (zanomaly* a = *list; a != nullptr;) {
    zanomaly* next = a->next;
    a->next = nullptr;
    if ((all || a->selected != 0) && a->fixable != 0) {
      *takenslot = a;
      takenslot = &a->next;
    } else {
      *stayslot = a;
      stayslot = &a->next;
    }
    a = next;
  }
  // One anomaly per item, in the order the items first come among the
  // chosen anomalies, holding every hit of that item in the same order.
  struct zref {
    // The same identity as in sameref, in a form that can be hashed.
    const zitemtree* section;
    int type;
    int16_t number;
    bool operator==(const zref&) const = default;
  };
  struct zrefhash {
    size_t operator()(const zref& r) const {
      return std::hash<const void*>()(r.section) ^ (static_cast<size_t>(r.type) << 20) ^
             static_cast<size_t>(static_cast<uint16_t>(r.number)) * 0x9e3779b97f4a7c15ull;
    }
  };
  std::unordered_map<zref, zanomaly*, zrefhash> byref;
  struct zend {
    zanomalyitem** slot;
  };
  // Remembers where the next node of each new anomaly goes, which keeps the order of the hits
  // without walking the list again.
  std::unordered_map<zanomaly*, zend> ends;
  zanomaly* made = nullptr;
  zanomaly** madeslot = &made;
  for (zanomaly* t = taken; t != nullptr; t = t->next) {
    zanomalyitem* node = t->items;
    t->items = nullptr;
    while (node != nullptr) {
      zanomalyitem* next = node->next;
      node->next = nullptr;
      zanomaly* n = nullptr;
      // A node without its item copy matches no other.
      const bool keyed = node->item != nullptr;
      const zref key{node->section, keyed ? static_cast<int>(node->item->type) : 0,
                     keyed ? static_cast<int16_t>(getitemnumber(node->item)) : int16_t{0}};
      if (keyed) {
        auto it = byref.find(key);
        if (it != byref.end()) n = it->second;
      }
      if (n == nullptr) {
        n = newanomaly(kCheckSplit);
        // Lets iFixAnomalies_impl pick the new anomaly up even when it was asked for the selected
        // ones only.
        n->selected = 1;
        n->items = node;
        n->count = 1;
        n->shape[0] = node->x;
        n->shape[1] = node->y;
        n->value = 1e10f;
        *madeslot = n;
        madeslot = &n->next;
        ends[n] = {&node->next};
        if (keyed) byref.emplace(key, n);
      } else {
        zend& e = ends[n];
        *e.slot = node;
        e.slot = &node->next;
        ++n->count;
      }
      node = next;
    }
  }
  // The nodes have all moved to the new anomalies and items is null, so this frees only the
  // emptied anomalies.
  ideleteanomalies_impl(&taken);
  *stayslot = made;
  *list = stay;
}

namespace {

zanomaly* detectone(zcommanddata* data);

}  // namespace

zanomaly* iGetAnomalies_impl(zdoc_tag*, zview_tag*, zcommanddata* data) {
  if (data == nullptr) return nullptr;
  checkpilemet(true);
  // Must come before detection: fresh hits carry current numbers, so old shifts would falsify
  // them, whereas shifts noted by repairs during the detection have to survive.
  resetrenumbering();
  zanomaly* found = detectone(data);
  if (checkpilemet(true)) setmsg("UCKPIL");
  return found;
}

namespace {

zanomaly* detectone(zcommanddata* data) {
  zanomalyitem* hits = nullptr;
  switch (data->code) {
    case kCheckNearAxis:
      hits = detectnearaxis(data);
      break;
    case kCheckSplit:
      hits = detectsplits(data);
      break;
    case kCheckMerge:
      hits = detectmerges(data);
      break;
    case kCheckOverrun:
      hits = detectoverruns(data);
      break;
    case kCheckShort:
      hits = detectshortlines(data);
      break;
    case kCheckDouble: {
      zanomaly* found = gatheranomalies(detectdoublelines(data), data, data->code);
      if (data->layout != 0) markfixableoutside(found, false);
      return found;
    }
    case kCheckGaps: {
      zanomaly* found = gatheranomalies(buildgaprows(detectgaps(data), data->tolerance), data, data->code);
      if (data->layout != 0) markfixableoutside(found, true);
      return found;
    }
    case kCheckSmooth:
    case kCheckVectArcs: {
      zcheckchain* chains = nullptr;
      buildcheckchains(data, &chains);
      // Both builders return finished anomalies instead of hits, and the chains are released only
      // once they are done.
      zanomaly* found = data->code == kCheckSmooth ? smoothchains(chains, data) : vectorstoarcs(chains, data);
      releasechains(&chains);
      return found;
    }
    default:
      return nullptr;
  }
  return gatheranomalies(hits, data, data->code);
}

}  // namespace

void iFixAnomalies_impl(zdoc_tag*, zview_tag*, zcommanddata* data, zanomaly** list, bool all) {
  zdoc_tag* doc = getcurdoc();
  if (data == nullptr || list == nullptr || doc == nullptr) return;
  // Has to run before the loop, because it replaces the list the loop walks.
  if (data->code == kCheckSplit) regroupsplits(list, all);
  // The checks above return before anything is opened, and the whole run of repairs falls into one
  // undo step.
  beginundostep(doc);
  openundostep(doc);
  for (zanomaly* a = *list; a != nullptr; a = a->next) {
    if (a->kind != data->code || !(all || a->selected != 0)) continue;
    if (a->repair != nullptr) a->repair(a, data);
  }
  endundostep(doc);
}

// ---- item operations

namespace {

// Numbers moved up to make room for new items by the repairs since the last
// detection: the items of later anomalies, of this list or of another list
// of the same detection, are found under their new numbers.
struct zrenumber {
  const zitemtree* section;
  int from, to;
};
std::vector<zrenumber> renumbers;

}  // namespace

void resetrenumbering() { renumbers.clear(); }

void noterenumbering(const zitemtree* section, int from, int to) { renumbers.push_back({section, from, to}); }

// Replays the shifts in the order they were noted, each on the result of the one before. With 5 to
// 9 and then 6 to 7 noted, number 5 becomes 6 and then 7, while 10 stays 10.
int currentitemnumber(const zitemtree* section, int number) {
  for (const zrenumber& r : renumbers)
    if (r.section == section && number >= r.from && number <= r.to) ++number;
  return number;
}

// Finds the document's own item for a hit by way of the section's path, and fills env with the
// section's node, depth and transform. The result is null unless a leaf item of the same type
// stands under the current number.
zitemtree* locateanomalyitem(const zanomalyitem* node, bool allowincluded, zenviron* env) {
  zdoc_tag* doc = getcurdoc();
  if (node == nullptr || node->item == nullptr || doc == nullptr || doc->rootsection == nullptr) return nullptr;
  char path[kCheckPathSize];
  nodepathtext(node->section, path);
  zenviron from;
  initenviron(doc, doc->rootsection, &from);
  char code[6] = {' '};
  lookupsection(static_cast<int>(std::strlen(path)), path, &from, env, code);
  // An item whose section has gone since detection is passed over silently.
  clearmsg();
  if (code[0] != ' ' || env->node == nullptr) return nullptr;
  // Repairs pass false here, which keeps items of included documents unchanged.
  if (!allowincluded && env->depth > 0) return nullptr;
  zitemtree* found = nullptr;
  finditembynum(env->node, currentitemnumber(env->node, getitemnumber(node->item)), &found);
  if (found == nullptr || found->kind != TREE_LEAF || found->item == nullptr) return nullptr;
  if (found->item->type != node->item->type) return nullptr;
  return found;
}

zitem* copytreeitem(const zenviron* env, const zitemtree* node) {
  // The caller owns the copy. It carries the section's transform, so its ends can be compared with
  // the points of the hits.
  zitem* copy = icopyitem_impl(node->item);
  copy->next = nullptr;
  if (env->hastransform) itranspitem_impl(&env->transform, copy);
  return copy;
}

namespace {

// Draws a document item of the environment's section on the current view
// (which takes items in the coordinates of its working section).
void drawenvitem(const zenviron* env, const zitem* item) {
  zview_tag* view = getcurview();
  if (view == nullptr || env == nullptr || item == nullptr) return;
  zitem* copy = icopyitem_impl(item);
  copy->next = nullptr;
  if (env->hastransform) itranspitem_impl(&env->transform, copy);
  // The inverse of the working section's transform takes the item from the outer coordinates into
  // those the view expects.
  if (view->workenv.hastransform) {
    const ztransform_tag& t = view->workenv.transform;
    ztransform_tag inverse;
    inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &inverse);
    itranspitem_impl(&inverse, copy);
  }
  echoitem(copy);
  ideleteitem_impl(&copy);
}

}  // namespace

void deleteanomalyitem(const zanomalyitem* node) {
  zenviron env;
  zitemtree* leaf = locateanomalyitem(node, false, &env);
  if (leaf == nullptr) return;
  zdoc_tag* doc = getcurdoc();
  // Undo and erasing both need the leaf while it still exists, so they come before the unlinking
  // and deletion.
  undosaveitem(doc, &env, leaf->firstnum);
  eraseenvitem(&env, leaf->item);
  unlinktreenode(leaf);
  ideletetree_impl(&leaf);
}

void deleteanomalyitems(const zanomalyitem* first) {
  for (const zanomalyitem* n = first; n != nullptr; n = n->next) deleteanomalyitem(n);
}

// Changes a copy of the item, puts it in the old one's place and draws the result. The hit's
// atstart says which end goes to the point.
void moveanomalyend(const zanomalyitem* node, zcoord_tag point) {
  zenviron env;
  zitemtree* leaf = locateanomalyitem(node, false, &env);
  if (leaf == nullptr) return;
  zdoc_tag* doc = getcurdoc();
  zitem* copy = copytreeitem(&env, leaf);
  zcoord_tag s, e;
  checkitemends(copy, &s, &e);
  const zcoord_tag other = node->atstart != 0 ? e : s;
  // The item would shrink to nothing, so it is deleted. For a line from (0,0) to (1,0) whose end
  // is to move to (0.003,0), the start is already there. Nothing has been erased or saved for undo
  // yet, so the deletion can start afresh.
  if (std::fabs(other.x - point.x) < 0.005f && std::fabs(other.y - point.y) < 0.005f) {
    ideleteitem_impl(&copy);
    deleteanomalyitem(node);
    return;
  }
  eraseenvitem(&env, leaf->item);
  undosaveitem(doc, &env, leaf->firstnum);
  // imovestpt_impl moves the start. To move the end, the copy is reversed first and turned back
  // afterwards, which keeps the item's direction.
  const bool turn = node->atstart == 0;
  if (turn) reverseitem(copy);
  imovestpt_impl(doc, &point, copy);
  if (turn) reverseitem(copy);
  undorecorditem(doc, &env, copy);
  // Read before the copy is handed to replaceitem; afterwards the item is looked up again by this
  // number and the copy is not touched.
  const int number = getitemnumber(copy);
  replaceitem(copy, &env);
  zitemtree* moved = nullptr;
  finditembynum(env.node, number, &moved);
  if (moved != nullptr && moved->kind == TREE_LEAF) drawenvitem(&env, moved->item);
}

// Orders by section path and then by item number. A null section comes last, a missing item counts
// as number 0, and different sections with equal paths are told apart by number alone.
int compareitemrefs(const zitemtree* sa, const zitem* a, const zitemtree* sb, const zitem* b) {
  if (sa != sb) {
    if (sa == nullptr) return 1;
    if (sb == nullptr) return -1;
    char pa[kCheckPathSize], pb[kCheckPathSize];
    nodepathtext(sa, pa);
    nodepathtext(sb, pb);
    const int c = std::strcmp(pa, pb);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  const int na = a != nullptr ? getitemnumber(a) : 0;
  const int nb = b != nullptr ? getitemnumber(b) : 0;
  return na < nb ? -1 : (na > nb ? 1 : 0);
}
