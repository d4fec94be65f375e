// REVLINEIN and REVLNOUT set the direction of cut lines where they meet: at
// an acute corner the preferred line ends at the corner; at a T junction the
// line that ends on the other starts there instead. Lines with such meetings
// at both ends are split into two halves. Both first sort the section into
// "CUTS" and "OTHERS".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/intersect.h"
#include "core/geom/itemintersect.h"
#include "core/geom/itemends.h"
#include "core/geom/itempieces.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/handlers.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Two points count as one when each coordinate differs by at most this. It is also the margin of
// the crossing tests and the length up to which the verbs pass a line over.
constexpr float kSame = 0.005f;
// Much wider than kSame, since it only gathers candidate pairs; the exact end and crossing tests
// come later.
constexpr float kNear = 1.016f;
// Compared with the whole line's length before a split, so at this default the halves of a
// straight line are at least 0.396875 long.
constexpr float kDefaultHalfLength = 0.79375f;

float unitscale() {
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->unitscale : 25.4f;
}

// Tested per axis, not by distance: an offset of (0.004, 0.004) passes although the points are
// about 0.0057 apart.
bool samexy(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kSame && std::fabs(a.y - b.y) <= kSame; }

// Climbs past the inner nodes without a header; null when no ancestor has one.
zitemtree* sectionof(zitemtree* leaf) {
  zitemtree* n = leaf->parent;
  while (n != nullptr && n->header == nullptr) n = n->parent;
  return n;
}

// The header's name is ten characters filled up with blanks and need not end in a zero, hence the
// copy into eleven bytes and the trimming before the compare.
bool paddedname(const zitemtree* n, const char* name) {
  if (n == nullptr || n->header == nullptr) return false;
  char buf[11];
  std::memcpy(buf, n->header->name, 10);
  buf[10] = '\0';
  int len = 10;
  while (len > 0 && buf[len - 1] == ' ') --len;
  buf[len] = '\0';
  return std::strcmp(buf, name) == 0;
}

zitemtree* childsection(zitemtree* section, const char* name) {
  zitemtree* found = nullptr;
  // The walk goes on after a match, so the null test is what keeps the first section of that name.
  foreachsectionentry(section, [&](zitemtree* n) {
    if (found == nullptr && n->kind != TREE_LEAF && n->kind != TREE_INCLUDE && paddedname(n, name)) found = n;
  });
  return found;
}

bool numberused(zitemtree* section, int n) {
  zitemtree* node = nullptr;
  finditembynum(section, n, &node);
  return node != nullptr;
}

// With 200 and 201 taken, a search from 200 gives 202.
int freenumberfrom(zitemtree* section, int n) {
  while (n < kMaxItemNumber && numberused(section, n)) ++n;
  return n;
}

// The list placed as a sub-section of that name and number; an existing
// sub-section of the name takes the items instead.
void placesub(zdoc_tag* doc, zitemtree* section, zitem* list, const char* name, int number) {
  if (list == nullptr) return;
  if (zitemtree* old = childsection(section, name)) {
    for (zitem* it = list; it != nullptr;) {
      // The link is read before it is cleared, as each item goes into the section on its own.
      zitem* next = it->next;
      it->next = nullptr;
      const int n = ashdr(it)->itemnum;
      // An item keeps its number unless it has none or the section already uses it; then it goes
      // behind the last one, looked up afresh for each item so that list order is kept.
      if (n <= 0 || numberused(old, n)) ashdr(it)->itemnum = static_cast<uint16_t>(freenumberfrom(old, lastitemnum(old) + 1));
      additemnode(doc, it, old, nullptr);
      it = next;
    }
    return;
  }
  zitemtree* tree = nullptr;
  treefromchain(doc, list, &tree);
  if (tree == nullptr) return;
  // The number asked for is only a wish: the section moves up to the next free one.
  addsectionnode(tree, name, freenumberfrom(section, number), section);
}

// The item's number as an order key: a piece of a segment section counts
// as the item it was cut from.
int orderkey(const zitemtree* leaf, const char* path) {
  const int n = leaf->firstnum;
  const char* p = std::strstr(path, "CUTS:SEG");
  if (p == nullptr) return n;
  // The eight characters skipped are "CUTS:SEG". Item 300 is cut into section SEG3, so each of its
  // pieces gets the key 3 * 100 = 300 and ranks as item 300 did.
  return std::atoi(p + 8) * 100;
}

// One pair of cut lines that may meet. Index 0 or 1 picks the same side in every array. Section,
// number and key are copied out of the tree so that the pair can still be ranked after one of its
// leaves has been replaced. REVLINEIN fills corner and bothends, REVLNOUT fills points.
struct zmeet {
  zitemtree* leaf[2];
  zitemtree* section[2];
  int number[2];
  int key[2];
  // Set per side once that leaf has been dealt with; from then on its leaf pointer may be stale
  // and must not be followed.
  bool handled[2];
  bool bothends;
  zcoord_tag corner;
  std::vector<zcoord_tag> points;
};

// The higher number wins within one section, the higher key across sections. On a tie neither side
// is preferred, so the pair turns neither line.
bool preferred(const zmeet& m, int side) {
  const int o = 1 - side;
  if (m.section[0] == m.section[1]) return m.number[side] > m.number[o];
  return m.key[side] > m.key[o];
}

float linelength(const zitemtree* leaf) { return itemlength(leaf->item); }

// Cut lines are line, arc and Bezier items.
bool isline(const zitemtree* leaf) {
  return leaf->item != nullptr && (leaf->item->type == ITEM_LINE || leaf->item->type == ITEM_BEZIER);
}

// Reads the item as a header without looking at its type, so callers test isline first.
int16_t ruletype(const zitemtree* leaf) { return static_cast<const zitemhdr*>(leaf->item)->typecode; }

// The crossings of two cut lines with the parameter of each on the first
// item (0 at its start, 1 at its end).
int crossings(const zitem* a, const zitem* b, zcoord_tag* points, float* params, int capacity) {
  if (a->type == ITEM_LINE && b->type == ITEM_LINE) {
    int16_t count = 0;
    zcoord_tag p[2] = {{0, 0}, {0, 0}};
    iintersect_impl(&asline(a)->geom, &asline(b)->geom, &count, &p[0], &p[1]);
    int n = 0;
    for (int k = 0; k < count && k < 2 && n < capacity; ++k, ++n) {
      points[n] = p[k];
      // The line and arc intersection yields points only; the negative value tells addsplit to
      // find the parameter by projection.
      params[n] = -1;
    }
    return n;
  }
  int16_t count = 0;
  intentry e[kMaxIntEntries];
  intitems(a, b, kSame, &count, e);
  int n = 0;
  for (int k = 0; k < count && k < kMaxIntEntries && n < capacity; ++k, ++n) {
    points[n] = zcoord_tag{e[k].x, e[k].y};
    // Only the first item's parameter is handed out; for the second item callers must pass a
    // negative one to addsplit.
    params[n] = e[k].t1;
  }
  return n;
}

// The unit direction from the given end into the item. For a line from (0, 0) to (10, 0) it is (1,
// 0) at the start and (-1, 0) at the end, so two lines leaving a shared corner at a small angle
// have a dot product near 1.
zcoord_tag leavingdir(const zitem* it, bool atstart) {
  zcoord_tag t{0, 0};
  if (it->type == ITEM_BEZIER) {
    itemtangentat(it, atstart ? 0 : 1, &t);
  } else {
    const zgeomline& g = asline(it)->geom;
    zcoord_tag p = atstart ? zcoord_tag{g.startx, g.starty} : zcoord_tag{g.endx, g.endy};
    // A negative radius marks a straight line, whose chord is its direction; an arc needs the
    // tangent at the point itself.
    if (g.radius < 0) {
      t = zcoord_tag{g.endx - g.startx, g.endy - g.starty};
    } else {
      itangentvec_impl(&g, &p, &t);
    }
  }
  const float l = std::sqrt(t.x * t.x + t.y * t.y);
  // An item without a direction gives the zero vector instead of a division by zero.
  if (l < 1e-9f) return zcoord_tag{0, 0};
  t.x /= l;
  t.y /= l;
  if (!atstart) {
    t.x = -t.x;
    t.y = -t.y;
  }
  return t;
}

void startsend(const zitem* it, zcoord_tag* s, zcoord_tag* e) {
  itemstartpt(it, s);
  itemendpt(it, e);
}

// Replaces the leaf's item by a sub-section of the pieces, under the item's
// number.
void replacebypieces(zdoc_tag* doc, zitemtree* leaf, zitem* pieces, const char* prefix) {
  // Section and number are taken first, because the leaf must not be used once its item is
  // deleted.
  zitemtree* section = sectionof(leaf);
  const int n = leaf->firstnum;
  if (section == nullptr || pieces == nullptr) {
    // The pieces belong to this function from the call on, so they are freed when they cannot be
    // placed.
    idelitemlist_impl(&pieces);
    return;
  }
  // Deleting first frees the number that the new sub-section takes over. The pieces must already
  // be finished, as they are cut from this item.
  deleteitembynum(section, n);
  zitemtree* tree = nullptr;
  treeadditems(doc, pieces, 0, &tree);
  if (tree == nullptr) return;
  char name[16];
  splitsectionname(prefix, n, name, sizeof name);
  addsectionnode(tree, name, n, section);
}

zitem* piece(const zitem* it, float a, float b) {
  const zlineitem* l = asline(it);
  return linepiece(l, l->typecode, a, b);
}

// The part of a cut line between two parameters.
zitem* partof(const zitem* it, float t0, float t1) {
  if (it->type == ITEM_LINE) {
    const float len = itemlength(it);
    // Lines are cut by distance, Beziers by parameter: 0.25 to 0.75 of a line of length 8 is the
    // stretch from 2 to 6.
    return piece(it, t0 * len, t1 * len);
  }
  zcurveseg seg{};
  itemgeom(it, &seg);
  // The copy brings the item's other data along; only its curve is then set to the part.
  zitem* c = icopyitem_impl(it);
  curvetoitem(&seg, c, t0, t1);
  return c;
}

// The item cut in halves; first or second half reversed.
void splithalves(zdoc_tag* doc, zitemtree* leaf, bool reversefirst, const char* prefix) {
  const zitem* it = leaf->item;
  zitem* a = partof(it, 0, 0.5f);
  zitem* b = partof(it, 0.5f, 1);
  // With the flag both halves run from the middle out to the old ends; without it both run from
  // the old ends to the middle. A line from 0 to 10 becomes 5 to 0 and 5 to 10, or else 0 to 5 and
  // 10 to 5.
  if (reversefirst) {
    reverseitem(a);
  } else {
    reverseitem(b);
  }
  a->next = b;
  replacebypieces(doc, leaf, a, prefix);
}

// The item is turned in place, so unlike a split this leaves the leaf and its number valid.
void reverseleaf(zitemtree* leaf) {
  reverseitem(leaf->item);
  updateancestors(leaf);
}

std::vector<zmeet> touchingpairs(zitemtree* cuts) {
  std::vector<zmeet> out;
  for (const zleafpair& p : nearleafpairs(cuts, kNear)) {
    if (p.a == p.b || p.a->item == p.b->item) continue;
    // Value initialisation matters: handled and bothends must start out false.
    zmeet m{};
    m.leaf[0] = p.a;
    m.leaf[1] = p.b;
    for (int k = 0; k < 2; ++k) {
      m.section[k] = sectionof(m.leaf[k]);
      m.number[k] = m.leaf[k]->firstnum;
      char path[132];
      sectionpathname(m.leaf[k], path);
      m.key[k] = orderkey(m.leaf[k], path);
    }
    out.push_back(m);
  }
  return out;
}

// All cuts of one leaf, at most one record per leaf, with no two points that samexy takes as
// equal.
struct zsplit {
  zitemtree* leaf;
  std::vector<std::pair<float, zcoord_tag>> at;  // parameter, point
};

// A crossing added to the item's split record; the parameter on the item
// is found from the point when it is not given (negative).
void addsplit(std::vector<zsplit>* splits, zitemtree* leaf, zcoord_tag p, float t) {
  const zitem* it = leaf->item;
  zcoord_tag s, e;
  startsend(it, &s, &e);
  // A crossing at an end needs no cut and would leave a piece of next to no length.
  if (samexy(p, s) || samexy(p, e)) return;
  const float length = itemlength(it);
  // Written as a negation so that a NaN length is turned away too, before it is divided by.
  if (!(length > 0)) return;
  if (t < 0) {
    if (it->type == ITEM_BEZIER) {
      zcoord_tag at{0, 0};
      projpointbezier(&p, kSame, it, &t, &at);
    } else {
      const zgeomline& g = asline(it)->geom;
      zcoord_tag foot{0, 0};
      float pos = 0, sd = 0;
      iprojpoint_impl(p, &g, &foot, &pos, &sd);
      // The projection gives a distance along the line; dividing by the length makes it a
      // parameter.
      t = pos / length;
    }
  }
  if (!(t > 0 && t < 1)) return;
  zsplit* rec = nullptr;
  for (zsplit& r : *splits)
    if (r.leaf == leaf) rec = &r;
  if (rec == nullptr) {
    splits->push_back(zsplit{leaf, {}});
    // Taken only after the push, which may move the records.
    rec = &splits->back();
  }
  // Several lines through one point report the same crossing more than once; it must cut only
  // once.
  for (const auto& q : rec->at)
    if (samexy(q.second, p)) return;
  // Keeps the cuts in rising order, which splitcrossings relies on. kSame is a distance, so it is
  // scaled to parameters: on a line of length 10 it is 0.0005.
  auto where = rec->at.begin();
  while (where != rec->at.end() && !(where->first > t + kSame / length)) ++where;
  rec->at.insert(where, std::make_pair(t, p));
}

// Crossing cut lines cut into segment sections; true when anything was cut.
bool splitcrossings(zdoc_tag* doc, const std::vector<zmeet>& pairs) {
  // All crossings are gathered before anything is cut, since cutting replaces leaves that later
  // pairs still point to.
  std::vector<zsplit> splits;
  for (const zmeet& m : pairs) {
    if (!isline(m.leaf[0]) || !isline(m.leaf[1])) continue;
    zcoord_tag p[kMaxIntEntries];
    float t[kMaxIntEntries];
    const int count = crossings(m.leaf[0]->item, m.leaf[1]->item, p, t, kMaxIntEntries);
    for (int k = 0; k < count; ++k) {
      addsplit(&splits, m.leaf[0], p[k], t[k]);
      addsplit(&splits, m.leaf[1], p[k], -1);
    }
  }
  for (zsplit& r : splits) {
    const zitem* it = r.leaf->item;
    zitem* pieces = nullptr;
    // Each piece starts where the last one ended: cuts at 0.3 and 0.6 give 0 to 0.3, 0.3 to 0.6
    // and 0.6 to 1.
    float from = 0;
    for (const auto& q : r.at) {
      appenditem(&pieces, partof(it, from, q.first));
      from = q.first;
    }
    appenditem(&pieces, partof(it, from, 1));
    replacebypieces(doc, r.leaf, pieces, "SEG");
  }
  // True also means that the caller's pairs point to replaced leaves and must be gathered again.
  return !splits.empty();
}

bool readsettings(float* cosine, float* halflength) {
  // The angle is handed on as its cosine: 30 degrees gives about 0.866, and a larger angle lets
  // more corners count as acute.
  float degrees = 30;
  if (haskey(KEY_AT)) {
    const zkeyslot& s = keyslot(KEY_AT);
    if (s.valuecount <= 0) {
      setmsg("UIDMIS");
      return false;
    }
    degrees = cmdvalue(s.firstvalue);
    if (!(degrees >= 0 && degrees <= 90)) {
      setmsg("UIDINV");
      return false;
    }
  }
  *cosine = std::cos(degrees * static_cast<float>(M_PI / 180.0));
  *halflength = kDefaultHalfLength;
  if (haskey(KEY_LENGTH)) {
    getkeylength(KEY_LENGTH, unitscale(), halflength);
    if (!msgok()) return false;
  }
  return true;
}

// The records of the pairs that involve the leaf, with the leaf's side.
std::vector<std::pair<zmeet*, int>> recordsof(std::vector<zmeet>& recs, const zitemtree* leaf) {
  // The result points into recs, so recs must not grow while it is in use.
  std::vector<std::pair<zmeet*, int>> out;
  for (zmeet& r : recs)
    for (int k = 0; k < 2; ++k)
      if (r.leaf[k] == leaf) out.emplace_back(&r, k);
  return out;
}

bool endsat(const zitemtree* leaf, zcoord_tag p) {
  zcoord_tag s, e;
  startsend(leaf->item, &s, &e);
  return samexy(e, p);
}

// Runs a direction verb: settings read, the section sorted, then the verb's
// own work on the "CUTS" section.
template <typename F>
void runverb(F&& work) {
  float c = 0, half = 0;
  // The settings come first so that a bad value ends the command before the document is touched.
  if (!readsettings(&c, &half)) return;
  zenviron env;
  getcmdsection(&env, 1);
  if (!msgok()) return;
  if (env.node == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  zdoc_tag* doc = env.document != nullptr ? env.document : getcurdoc();
  // The range is saved before the sorting and recorded after the work, so one undo step covers
  // both.
  undosaverange(doc, &env, 1, kMaxItemNumber);
  splitcutsothers(&env, 1, "CUTS");
  if (msgok()) {
    // Without any cut line there may be no such sub-section, and the verb then only sorts.
    if (zitemtree* cuts = childsection(env.node, "CUTS")) work(doc, cuts, c, half);
  }
  undorecordrange(doc, &env, 1, kMaxItemNumber);
  releasedocref(&env);
}

}  // namespace

// With the prefix SEG, 300 gives SEG3, 350 gives SEG350 and 150 gives SEG0150. orderkey reads the
// number back from such names.
void splitsectionname(const char* prefix, int n, char* out, int size) {
  if (n % 100 == 0) {
    std::snprintf(out, static_cast<size_t>(size), "%s%d", prefix, n / 100);
  } else if (n > 299) {
    std::snprintf(out, static_cast<size_t>(size), "%s%d", prefix, n);
  } else {
    std::snprintf(out, static_cast<size_t>(size), "%s0%d", prefix, n);
  }
}

void splitcutsothers(const zenviron* env, int16_t ruletype, const char* name) {
  if (env == nullptr || env->node == nullptr) return;
  zitemtree* section = env->node;
  zdoc_tag* doc = env->document != nullptr ? env->document : getcurdoc();
  std::vector<int> numbers;
  zitem* first = nullptr;
  zitem* second = nullptr;
  foreachsectionentry(section, [&](zitemtree* n) {
    // Only loose items are sorted; sub-sections stay where they are.
    if (n->kind != TREE_LEAF || n->item == nullptr) return;
    const zitem* it = n->item;
    if (it->type == ITEM_SECEND) return;
    zitem* copy = icopyitem_impl(it);
    const bool rule = (it->type == ITEM_LINE || it->type == ITEM_BEZIER) &&
                      static_cast<const zitemhdr*>(it)->typecode == ruletype;
    appenditem(rule ? &first : &second, copy);
    numbers.push_back(n->firstnum);
  });
  if (numbers.empty()) return;
  // The originals go only after the walk, so the tree does not change under it, and before the
  // placing, so that their numbers, perhaps 100 or 200, are free for the new sections.
  for (int n : numbers) deleteitembynum(section, n);
  placesub(doc, section, second, "OTHERS", 100);
  placesub(doc, section, first, name, 200);
}

void cmdrevlinein() {
  runverb([](zdoc_tag* doc, zitemtree* cuts, float c, float half) {
    std::vector<zmeet> pairs = touchingpairs(cuts);
    // Crossing lines are cut first so that each crossing becomes a set of shared ends, the only
    // meetings the corner test below sees.
    if (splitcrossings(doc, pairs)) pairs = touchingpairs(cuts);
    std::vector<zmeet> recs;
    for (zmeet& m : pairs) {
      const zitemtree* a = m.leaf[0];
      const zitemtree* b = m.leaf[1];
      if (!isline(a) || !isline(b)) continue;
      if (ruletype(a) != 1 || ruletype(b) != 1) continue;
      if (linelength(a) <= kSame || linelength(b) <= kSame) continue;
      zcoord_tag as, ae, bs, be;
      startsend(a->item, &as, &ae);
      startsend(b->item, &bs, &be);
      bool acute[4] = {false, false, false, false};
      bool common[4] = {false, false, false, false};
      bool found = false;
      for (int k = 0; k < 4; ++k) {
        // k runs through the end pairs: 0 is start to start, 1 start to end, 2 end to start, 3 end
        // to end.
        const bool sa = k < 2, sb = (k % 2) == 0;
        const zcoord_tag pa = sa ? as : ae, pb = sb ? bs : be;
        if (!samexy(pa, pb)) continue;
        common[k] = true;
        const zcoord_tag da = leavingdir(a->item, sa), db = leavingdir(b->item, sb);
        const float dot = da.x * db.x + da.y * db.y;
        // The lower bound takes angles up to the setting: at 30 degrees a corner of 20 (0.940)
        // counts, one of 45 (0.707) does not. The upper bound leaves out lines that run on top of
        // each other.
        if (dot >= c - 1e-5f && dot < 1 - 1e-5f) {
          acute[k] = true;
          if (!found) m.corner = pa;
          found = true;
        }
      }
      if (!found) continue;
      // Both ends of one line meet both ends of the other, either like with like (0 and 3) or
      // crosswise (1 and 2).
      m.bothends = (acute[0] && acute[3]) || (acute[1] && acute[2]);
      (void)common;
      recs.push_back(m);
    }
    for (size_t r = 0; r < recs.size(); ++r) {
      for (int side = 0; side < 2; ++side) {
        if (recs[r].handled[side]) continue;
        zitemtree* leaf = recs[r].leaf[side];
        // A line is decided once from all its meetings together; turning it per pair could undo an
        // earlier turn.
        auto mine = recordsof(recs, leaf);
        bool split = false, reverse = false;
        zcoord_tag at{0, 0};
        if (mine.size() == 1) {
          const zmeet& m = *mine[0].first;
          if (preferred(m, mine[0].second)) {
            if (m.bothends) {
              split = true;
            } else {
              reverse = true;
              at = m.corner;
            }
          }
        } else {
          bool flagged = false, anyflag = false;
          int prefcount = 0;
          const zmeet* pref = nullptr;
          for (const auto& q : mine) {
            const bool p = preferred(*q.first, q.second);
            if (q.first->bothends) anyflag = true;
            if (q.first->bothends && p) flagged = true;
            if (p) {
              ++prefcount;
              pref = q.first;
            }
          }
          // Winning a pair that meets at both ends forces a split. If such a pair exists but is
          // lost, the line stays as it is. Otherwise two or more wins split it and a single win
          // turns it towards that corner.
          if (flagged) {
            split = true;
          } else if (!anyflag) {
            if (prefcount >= 2) {
              split = true;
            } else if (prefcount == 1) {
              reverse = true;
              at = pref->corner;
            }
          }
        }
        if (split) {
          // The halves run outwards, so one ends at each corner. A line shorter than the limit is
          // left whole and unturned.
          if (linelength(leaf) >= half) splithalves(doc, leaf, true, "REV");
        } else if (reverse && !endsat(leaf, at)) {
          reverseleaf(leaf);
        }
        // Marked in every record of the leaf, changed or not, so that no later turn of the loop
        // follows a replaced leaf.
        for (auto& q : mine) q.first->handled[q.second] = true;
      }
    }
  });
}

void cmdrevlnout() {
  // The angle is not used here, and crossings are not cut first.
  runverb([](zdoc_tag* doc, zitemtree* cuts, float, float half) {
    std::vector<zmeet> pairs = touchingpairs(cuts);
    std::vector<zmeet> recs;
    for (zmeet& m : pairs) {
      const zitemtree* a = m.leaf[0];
      const zitemtree* b = m.leaf[1];
      if (!isline(a) || !isline(b)) continue;
      if (ruletype(a) != 1 || ruletype(b) != 1) continue;
      if (linelength(a) <= kSame || linelength(b) <= kSame) continue;
      zcoord_tag p[kMaxIntEntries];
      float params[kMaxIntEntries];
      const int count = crossings(a->item, b->item, p, params, kMaxIntEntries);
      zcoord_tag as, ae, bs, be;
      startsend(a->item, &as, &ae);
      startsend(b->item, &bs, &be);
      for (int k = 0; k < count; ++k) {
        const bool enda = samexy(p[k], as) || samexy(p[k], ae);
        const bool endb = samexy(p[k], bs) || samexy(p[k], be);
        // A T junction is an end of exactly one of the two lines. An end of both is a corner, an
        // end of neither a plain crossing; both are passed over.
        if (enda != endb) m.points.push_back(p[k]);
      }
      if (!m.points.empty()) recs.push_back(m);
    }
    for (size_t r = 0; r < recs.size(); ++r) {
      for (int side = 0; side < 2; ++side) {
        if (recs[r].handled[side]) continue;
        zitemtree* leaf = recs[r].leaf[side];
        auto mine = recordsof(recs, leaf);
        zcoord_tag s, e;
        startsend(leaf->item, &s, &e);
        bool atstart = false, atend = false;
        for (const auto& q : mine)
          for (const zcoord_tag& p : q.first->points) {
            // The points are shared by both lines of a pair, but only the line that ends there
            // matches; the line it runs into is not changed by that point.
            if (samexy(p, s)) atstart = true;
            if (samexy(p, e)) atend = true;
          }
        if (atstart && atend) {
          // Here the halves run inwards, so one starts at each junction and they meet in the
          // middle.
          if (linelength(leaf) >= half) splithalves(doc, leaf, false, "REV");
        } else if (atend) {
          // Only the far end lies on another line, so turning makes the line start there; one that
          // already starts at its junction needs nothing.
          reverseleaf(leaf);
        }
        for (auto& q : mine) q.first->handled[q.second] = true;
      }
    }
  });
}
