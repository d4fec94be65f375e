/*
 * Builds the closed path that strip tooling follows about the waste hole or die outline near a
 * given point. stripoutlinepath does the main work: it picks the outline, gathers the rules about
 * it, joins them into a loop, merges the female modifications, offsets the loop and lets the strip
 * marks redirect it. The caller keeps the outline and chain and passes them in again, so a point
 * still beside the same chain returns early; trystripoutlinepath starts afresh instead.
 * closedcarrierpath follows a given list of items and refuses a path that runs across a one-up. A
 * list put into a tree is freed with that tree.
 */
#include "core/mfg/stripoutline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/followpath.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loopform.h"
#include "core/mfg/loops.h"
#include "core/mfg/malecells.h"
#include "core/mfg/offsets.h"
#include "core/mfg/oneupmerge.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/stripcomponents.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;
constexpr ztransform_tag kIdentity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};

// An include or a node without a header does not count, so header fields may be read once this
// holds.
bool issection(const zitemtree* n) { return n != nullptr && n->header != nullptr && n->kind != TREE_INCLUDE; }
bool isrule(const zitem* it) { return it != nullptr && (it->type == ITEM_LINE || it->type == ITEM_BEZIER); }
int16_t ruleof(const zitem* it) { return ashdr(const_cast<zitem*>(it))->typecode; }

bool inbox(zcoord_tag p, const zsize_tag& e, float margin) {
  return p.x >= e.xmin - margin && p.x <= e.xmax + margin && p.y >= e.ymin - margin && p.y <= e.ymax + margin;
}

// Boxes that only touch still meet, and the margin widens the test on both axes.
bool boxesmeet(const zsize_tag& a, const zsize_tag& b, float margin) {
  return a.xmin <= b.xmax + margin && b.xmin <= a.xmax + margin && a.ymin <= b.ymax + margin &&
         b.ymin <= a.ymax + margin;
}

// The tree takes the items over: free the tree afterwards, not the list, and pass a copy when the
// list is still needed. Null comes back for an empty list.
zitemtree* treeof(zitem* items) {
  zitemtree* t = nullptr;
  if (items != nullptr) treeadditems(getcurdoc(), items, 0, &t);
  return t;
}

// 1 inside, 0 on, 2 outside, 3 none.
int16_t whereis(zcoord_tag p, const zitem* loops) {
  // A copy goes into the tree, since deleting the tree below would otherwise free the caller's
  // loops.
  zitemtree* t = treeof(icopyitemlist_impl(loops, nullptr));
  if (t == nullptr) return 3;
  const int16_t r = pointinloop(&p, t, kTol);
  ideletetree_impl(&t);
  return r;
}

// A missing or non-finite variable reads as 0, so callers can take 0 as "not set". The message
// that a failed lookup leaves is cleared only when none was pending before, so an earlier error
// survives. The value is scaled by the document's unit, or by 25.4 without a document.
float readlen(zdoc_tag* doc, const char* name) {
  float v = 0.0f;
  const bool wasok = msgok();
  if (getrealvarbyname(doc, name, &v) == 0 || !std::isfinite(v)) v = 0.0f;
  if (wasok) clearmsg();
  return v * (doc != nullptr ? doc->unitscale : 25.4f);
}

// The same reading as readlen but without the unit scale, for switches and type numbers.
float readreal(zdoc_tag* doc, const char* name) {
  float v = 0.0f;
  const bool wasok = msgok();
  if (getrealvarbyname(doc, name, &v) == 0 || !std::isfinite(v)) v = 0.0f;
  if (wasok) clearmsg();
  return v;
}

// A positive chain area counts as counter-clockwise. A loop of zero area is reversed when
// counter-clockwise is asked for and left alone otherwise.
void orient(zitem** loop, bool counterclockwise) {
  if (*loop == nullptr) return;
  if ((calcchainarea(*loop) > 0.0f) != counterclockwise) reverseitemlist(loop);
}

// Reads a comma list of plain numbers: "1,93" gives 1 and 93. Reading stops at the first text that
// is no number, so ranges with dots are not expanded here.
std::vector<int> ruleset(const char* text) {
  std::vector<int> out;
  for (const char* p = text; p != nullptr && *p != '\0';) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) break;
    out.push_back(static_cast<int>(v));
    p = *end == ',' ? end + 1 : end;
  }
  return out;
}

// The loops that the items form: the largest, or with all every loop's items.
zitem* largestloopof(zitem* items, int mode, bool all = false) {
  // The items pass into the holder tree and from there into t, so the caller must not use or free
  // its list after this call. The list returned is the caller's to free.
  zitemtree* t = newnamedtreenode("");
  zitemtree* holder = treeof(items);
  if (holder != nullptr) ijointree_impl(holder, t);
  zitem* gap = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  buildloops(zloopbuild{mode, 0.0254f, t, &gap, &gross, &net, &open});
  idelitemlist_impl(&gap);
  clearmsg();
  zitem* best = nullptr;
  if (all)
    foreachsectionentry(t, [&](zitemtree* n) {
      if (issection(n)) iappitemlist_impl(getsectionitemsofrule(nullptr, n, -1), &best);
    });
  else
    best = largestloopitems(t);
  ideletetree_impl(&t);
  return best;
}

// A mark turned away from the point, moved towards it and lengthened.
void placemark(zitem* mark, zcoord_tag p, float m) {
  if (mark->type != ITEM_LINE) return;
  zgeomline& g = asline(mark)->geom;
  float dx = g.endx - g.startx, dy = g.endy - g.starty;
  const float len = std::hypot(dx, dy);
  if (len <= 0.0f) return;
  dx /= len;
  dy /= len;
  // The right-hand normal (dy, -dx) points away from the point.
  const float mx = (g.startx + g.endx) / 2.0f - p.x, my = (g.starty + g.endy) / 2.0f - p.y;
  if (dy * mx - dx * my < 0.0f) {
    reverseitem(mark);
    dx = -dx;
    dy = -dy;
  }
  if (ruleof(mark) != 94) return;
  const float nx = -dy * m, ny = dx * m;  // against the normal, towards the point
  const float ext = 1.5f * std::fabs(m) + 2.0f;
  g.startx += nx - dx * ext;
  g.starty += ny - dy * ext;
  g.endx += nx + dx * ext;
  g.endy += ny + dy * ext;
  // The ends were written straight into the geometry, so the stored length has to be worked out
  // again.
  calcitemlength(mark);
}

}  // namespace

// Gathers the rules of the wanted types from three layers into one new list that the caller frees.
// A null box takes items from everywhere; a layer that is not there is passed over.
zitem* getdieitemsinbox(zdoc_tag* doc, const char* types, const zsize_tag* box) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  const std::vector<int> wanted = ruleset(types);
  zseldata filter;
  parsetypeset(&filter, "0..2,1000..", "0..");
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const bool wasok = msgok();
  for (const char* layer : {"L1", "DIE", "STRIP"}) {
    zitemtree* section = findsection(doc, doc->rootsection, layer);
    if (section == nullptr) continue;
    zenviron env;
    initenviron(doc, section, &env);
    zsearch* s = nullptr;
    startnearsearch(&env, nullptr, kTol, &filter, 0, &kIdentity, 1, &s);
    zitem* item = nullptr;
    while (s != nullptr) {
      nextnearitem(&s, &item);
      if (item == nullptr) break;
      if (isrule(item)) {
        int16_t r = ruleof(item);
        // Types 13 and 41 to 79 are counted as 1, and the folded type is written back into each
        // kept item. Callers asking for "1" therefore get all of these and cannot tell them apart
        // afterwards.
        if (r == 13 || (r >= 41 && r <= 79)) r = 1;
        zsize_tag e{};
        iitemextent_impl(item, &e);
        const bool keep = std::find(wanted.begin(), wanted.end(), r) != wanted.end() &&
                          (box == nullptr || boxesmeet(e, *box, kTol));
        if (keep) {
          ashdr(item)->typecode = r;
          item->next = nullptr;
          appenditemtail(item, &head, &tail);
          // The item now belongs to the list, so the pointer is dropped before the next search
          // step and the deletion at the foot of the loop is skipped.
          item = nullptr;
          continue;
        }
      }
      ideleteitem_impl(&item);
    }
  }
  idelseldata_impl(&filter);
  if (wasok) clearmsg();
  return head;
}

// Areas are compared with their sign, so clockwise loops and loops of no area never win, and
// without a positive one the result is null. When the very first entry is a loose item, the items
// of the whole node are returned instead of one section's.
zitem* largestloopitems(zitemtree* loops) {
  if (loops == nullptr) return nullptr;
  bool loosefirst = false;
  bool first = true;
  zitemtree* best = nullptr;
  float bestarea = 0.0f;
  foreachsectionentry(loops, [&](zitemtree* n) {
    if (first && n->kind == TREE_LEAF) loosefirst = true;
    first = false;
    if (!issection(n)) return;
    zitem* items = getsectionitemsofrule(nullptr, n, -1);
    const float a = calcchainarea(items);
    idelitemlist_impl(&items);
    if (a > bestarea) {
      bestarea = a;
      best = n;
    }
  });
  if (loosefirst) return getsectionitemsofrule(nullptr, loops, -1);
  return best != nullptr ? getsectionitemsofrule(nullptr, best, -1) : nullptr;
}

// Collects the rules of type 180 that meet the box, walking nested sections with a stack instead
// of recursion. With groups set, one such rule in a group section below the starting one brings in
// that section's items as a whole.
zitem* getfemalemodsinbox(zdoc_tag* doc, bool groups, const zsize_tag& box) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  for (const char* path : {"FSTRIP:MOD", "FSTRIP:STRIPOUT:DIE:MOD", "FSTRIP:STRIPOUT:DIE:GEOM"}) {
    zitemtree* s = findsection(doc, doc->rootsection, path);
    if (s == nullptr) continue;
    std::vector<zitemtree*> stack{s};
    while (!stack.empty()) {
      zitemtree* sec = stack.back();
      stack.pop_back();
      // A return inside the lambda ends only one entry's visit, so this flag stops the rest of the
      // section from being taken a second time once the whole group is in.
      bool whole = false;
      foreachsectionentry(sec, [&](zitemtree* n) {
        if (whole) return;
        if (issection(n)) {
          stack.push_back(n);
          return;
        }
        if (n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_LINE || ruleof(n->item) != 180) return;
        zsize_tag e{};
        iitemextent_impl(n->item, &e);
        if (!boxesmeet(e, box, kTol)) return;
        if (groups && sec != s && sec->header->classcode == kBoardClassGroup) {
          iappitemlist_impl(getsectionitemsofrule(doc, sec, -1), &head);
          // The appended list has moved the end of the chain, so the tail is forgotten here and
          // looked up again before the next single item is added.
          tail = nullptr;
          whole = true;
          return;
        }
        zitem* c = icopyitem_impl(n->item);
        if (tail == nullptr) lastitem(head, &tail);
        appenditemtail(c, &head, &tail);
      });
    }
  }
  return head;
}

// Kind 2 reads AMODP, 3 reads AMODR, and every other kind, 0 included, falls to AMODB. An unset
// variable gives 0.
float getmodoffset(zdoc_tag* doc, int kind) {
  return readlen(doc, kind == 2 ? "MSTRP.AUTO.AMODP" : kind == 3 ? "MSTRP.AUTO.AMODR" : "MSTRP.AUTO.AMODB");
}

// Returns the item nearest to p, with its foot and the distance along the chain to it. The first
// of equally near items wins the plain comparison. When no item takes a projection the result is
// null and foot and position are set to zero.
const zitem* nearestoutlineitem(const zitem* chain, zcoord_tag p, zcoord_tag* foot, float* position) {
  const zitem* best = nullptr;
  const zitem* second = nullptr;
  float bd = 1e30f, sd = 1e30f;
  zcoord_tag bf{}, sf{};
  float bp = 0, sp = 0;
  float along = 0;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    zcoord_tag f{};
    float pos = 0, d = 0;
    if (projpointitem(p, it, &f, &pos, &d)) {
      d = std::fabs(d);
      if (d < bd) {
        second = best, sd = bd, sf = bf, sp = bp;
        best = it, bd = d, bf = f, bp = along + pos;
      } else if (d < sd) {
        second = it, sd = d, sf = f, sp = along + pos;
      }
    }
    // Counted even when p does not project onto the item, since position is measured from the
    // start of the chain.
    along += itemlength(it);
  }
  if (best != nullptr && second != nullptr) {
    const float lb = itemlength(best), ls = itemlength(second);
    // A shorter second item wins over a longer best one when it is nearly as near. With lengths 20
    // and 12 the allowance is min(5, 4) = 4, so for a best distance of 1 a second at 4.5 is taken
    // and one at 5.5 is not.
    if (lb > ls && sd < bd + std::min(5.0f, (lb - ls) / 2.0f)) best = second, bf = sf, bp = sp;
  }
  if (foot != nullptr) *foot = bf;
  if (position != nullptr) *position = bp;
  return best;
}

// Wraps the positions round a closed chain by a single lap: on a length of 100, s1 = -3 becomes 97
// and s2 = 104 becomes 4. Only s1 is wrapped at the start and only s2 at the end, so callers must
// keep s1 at or below s2.
void pointsalongchain(const zitem* chain, float s1, float s2, zcoord_tag* p1, zcoord_tag* p2) {
  const float length = listlength(chain);
  if (s1 < 0.0f) s1 += length;
  if (s2 > length) s2 -= length;
  pointalongchain(const_cast<zitem*>(chain), s1, p1);
  pointalongchain(const_cast<zitem*>(chain), s2, p2);
}

// Returns 1 when nothing changed, 2 when there is something new and 3 when no outline is found, in
// which case holder and chain are emptied. die is read as well as written: it tells which kind of
// outline the held chain belongs to. A null chain asks for the outline alone.
int stripoutlinepath(zdoc_tag* doc, float a, int k, float markoffset, bool with93, zcoord_tag p, zitem** holder,
                     zitem** chain, int* die) {
  if (doc == nullptr || doc->rootsection == nullptr || holder == nullptr || die == nullptr) return 3;
  const bool wasok = msgok();
  // 1. A chain that the point does not leave stays.
  if (chain != nullptr && *chain != nullptr) {
    const int16_t where = whereis(p, *chain);
    // The point leaves a die chain by going inside it and a hole chain by going outside it, and in
    // both cases it must be farther than a from the chain.
    const bool side = *die == 1 ? where == 1 : where == 2;
    if (!(side && idistfromlines_impl(p, *chain) > a)) return 1;
  }
  *die = 0;
  // 2. The hole that holds the point, else the nearest one within reach.
  zitemtree* stripin = findsection(doc, doc->rootsection, "FSTRIP:STRIPIN");
  zitemtree* hole = nullptr;
  // Starts at the reach a and shrinks with each nearer hole. Once a hole holds the point it
  // becomes -1, which no distance can beat. The box test with margin a first drops holes that
  // cannot be within reach.
  float nearest = a;
  foreachsectionentry(stripin, [&](zitemtree* n) {
    if (!issection(n) || !inbox(p, n->extent, a)) return;
    if (hole != nullptr && pointinloop(&p, hole, kTol) <= 1) return;
    const int16_t where = pointinloop(&p, n, kTol);
    if (where == 0 || where == 1) {
      hole = n;
      nearest = -1.0f;
      return;
    }
    if (nearest < 0.0f) return;
    zitem* outline = getsectionitemsofrule(doc, n, kRuleBoardHole);
    const float d = idistfromlines_impl(p, outline);
    idelitemlist_impl(&outline);
    if (d <= nearest) {
      nearest = d;
      hole = n;
    }
  });
  if (wasok) clearmsg();
  // 3. Without a hole the die outline, when the point is near it or outside.
  auto none = [&] {
    idelitemlist_impl(holder);
    if (chain != nullptr) idelitemlist_impl(chain);
    return 3;
  };
  zitemtree* section = hole;
  int16_t rule = kRuleBoardHole;
  float margin = 4.0f;
  if (section == nullptr) {
    section = findsection(doc, doc->rootsection, "FSTRIP:STRIPOUT:DIE:FIXED");
    if (wasok) clearmsg();
    zitem* fixed = section != nullptr ? getsectionitemsofrule(doc, section, kRuleBoardFixed) : nullptr;
    if (fixed == nullptr) return none();
    // Outside the die outline any distance will do; inside it the point must lie within a of the
    // outline.
    const bool near = idistfromlines_impl(p, fixed) <= a || whereis(p, fixed) == 2;
    idelitemlist_impl(&fixed);
    if (!near) return none();
    *die = 1;
    rule = kRuleBoardFixed;
    margin = 8.0f;
  }
  // 4. The outline loop, counter-clockwise.
  zitem* loop = getsectionitemsofrule(doc, section, rule);
  expandbeziers(doc, &loop);
  if (wasok) clearmsg();
  orient(&loop, true);
  // The comparison has to come before the old outline is freed on the next line.
  int code = sameextent(loop, *holder) ? 1 : 2;
  idelitemlist_impl(holder);
  *holder = loop;
  if (chain == nullptr) return code;
  // 5. The strip marks across the outline.
  zitemtree* st = treeof(icopyitemlist_impl(loop, nullptr));
  zitem* marks = st != nullptr ? getstripmarks(doc, st, with93) : nullptr;
  if (st != nullptr) ideletetree_impl(&st);
  // Nothing changed only when the outline is the one held before as well.
  if (marks == nullptr && code == 1 && *chain != nullptr) return 1;
  // 6. The cut rules and strip lines about it.
  zsize_tag box = section->extent;
  // box is a copy, so widening it leaves the section's own extent alone. The margin is 4 about a
  // hole and 8 about the die.
  box.xmin -= margin, box.ymin -= margin, box.xmax += margin, box.ymax += margin;
  zitem* rules = getdieitemsinbox(doc, "1,93", &box);
  expandbeziers(doc, &rules);
  if (wasok) clearmsg();
  if (rules == nullptr) {
    idelitemlist_impl(chain);
    idelitemlist_impl(&marks);
    return code;
  }
  zitem* result = nullptr;
  if (*die == 1) {
    // 7. The closed path from the rightmost rising rule.
    zitem* start = nullptr;
    float bestx = -1e30f;
    for (zitem* it = rules; it != nullptr; it = it->next) {
      zsize_tag e{};
      iitemextent_impl(it, &e);
      zcoord_tag s{}, t{};
      itemstartpt(it, &s);
      itemendpt(it, &t);
      const float mid = (e.xmin + e.xmax) / 2.0f;
      // Only items with some height and a type below 80 can start the walk, so level rules are
      // passed over. The choice goes by the middle of the item's box, the farthest right winning.
      if (e.ymax - e.ymin > kTol && ruleof(it) < 80 && std::max(s.x, t.x) >= bestx - kTol && mid > bestx) {
        bestx = mid;
        start = it;
      }
    }
    if (start != nullptr) {
      zcoord_tag s{}, t{};
      itemstartpt(start, &s);
      itemendpt(start, &t);
      // Travelling upwards on the right-hand side sets the walk off counter-clockwise round the
      // die.
      if (s.y > t.y) reverseitem(start);
      zitem* probe = icopyitem_impl(start);
      zitemtree* t2 = treeof(icopyitemlist_impl(rules, nullptr));
      result = t2 != nullptr ? followitemloop(t2, probe, 0) : nullptr;
      if (t2 != nullptr) ideletetree_impl(&t2);
      ideleteitem_impl(&probe);
      clearmsg();
      zitemtree* l1 = findsection(doc, doc->rootsection, "L1");
      if (wasok) clearmsg();
      if (result != nullptr && l1 != nullptr) {
        zsize_tag re{};
        itemlistextent(result, &re);
        // The path has to span the L1 layer from left to right within 0.5. With L1 from 0 to 500,
        // a path starting at 0.4 passes and one starting at 0.6 is thrown away.
        if (re.xmin > l1->extent.xmin + 0.5f || re.xmax < l1->extent.xmax - 0.5f) idelitemlist_impl(&result);
      }
    }
    idelitemlist_impl(&rules);
  } else {
    // 7. The rules about the hole, kept when most of them follow it.
    zitem* grown = offsetchaincopy(8.0f, 0, 1, loop);
    clearmsg();
    if (grown != nullptr) clipitemsbyloops(grown, 1, &rules);
    idelitemlist_impl(&grown);
    // Copied before the second clip, which cuts rules further. The copy is the fallback, and it is
    // given up when the second clip leaves under 0.6 of its length: of 100, 70 left keeps it and
    // 55 drops it.
    zitem* kept = icopyitemlist_impl(rules, nullptr);
    const float q = listlength(kept);
    clipitemsbyloops(loop, 1, &rules);
    clearmsg();
    if (listlength(rules) < 0.6f * q) idelitemlist_impl(&kept);
    result = largestloopof(rules, 3);
    // Tried only when the closely clipped rules form no loop; it then takes every loop of the
    // fallback. largestloopof frees the list it is given, so the copy is deleted here only when it
    // was not used.
    if (result == nullptr && kept != nullptr) result = largestloopof(kept, 3, true);
    else idelitemlist_impl(&kept);
  }
  if (result == nullptr) {
    idelitemlist_impl(&marks);
    return code;
  }
  // 9. Clockwise at the die, counter-clockwise at a hole.
  orient(&result, *die != 1);
  // 10. The female modifications merged in.
  zitem* mods = getfemalemodsinbox(doc, *die == 1, section->extent);
  if (mods != nullptr) {
    int modkind = 0;
    if (k != 0) {
      // k = 1 gives kind 2, k = 2 gives kind 3 and k = 3 gives kind 1. The automatic setting
      // replaces this with the kind that the variables choose.
      modkind = k % 3 + 1;
      if (k == kPathAutomatic)
        modkind = *die == 1 ? static_cast<int>(readreal(doc, "MSTRP.AUTO.EXT.ETYP"))
                            : readreal(doc, "MSTRP.AUTO.USEB") > 0 ? 1 : readreal(doc, "MSTRP.AUTO.USER") > 0 ? 2 : 3;
    }
    const float offset = k != 0 ? getmodoffset(doc, modkind) : 0.0f;
    // An offset of 0.005 or less counts as none, and the modifications are then copied as they
    // stand.
    zitem* grown = std::fabs(offset) > kTol ? offsetchaincopy(offset, 1, 1, mods) : icopyitemlist_impl(mods, nullptr);
    clearmsg();
    idelitemlist_impl(&mods);
    if (grown != nullptr) {
      // Both loops are turned the same way for the merge, and the path gets its own direction back
      // afterwards. If the merge yields no items, the path goes on without the modifications.
      orient(&grown, true);
      orient(&result, true);
      zholesec* merged = nullptr;
      combineloops(result, nullptr, grown, nullptr, 3, &merged);
      clearmsg();
      if (merged != nullptr) {
        zitem* items = loopstoitems(merged);
        CleanUpHoleSecStruct_impl(&merged);
        if (items != nullptr) {
          idelitemlist_impl(&result);
          result = items;
        }
      } else {
        idelitemlist_impl(&grown);
      }
      orient(&result, *die != 1);
    }
  }
  // 11. The path offset into the waste.
  float m = markoffset;
  // From k = 1 on, the mark offset comes from the variables and replaces the markoffset argument.
  // An unset path offset reads as 0 and leaves the path where it is.
  if (k >= 1) {
    const bool knife = k == kPathKnife;
    const float o = readlen(doc, knife ? (*die == 1 ? "MSTRP.AUTO.EXT.AOFF" : "MSTRP.AUTO.KNOFF")
                                       : (*die == 1 ? "MSTRP.AUTO.XRULE.AOFF" : "MSTRP.AUTO.RULE.AOFF"));
    m = readlen(doc, knife ? "FSTR.CARRY.AOFFP" : "FSTR.CARRY.AOFFR");
    if (std::fabs(o) > kTol) {
      zitem* moved = nullptr;
      if (*die == 1) {
        // offsetchaincopy works relative to the direction of travel. The die path is turned
        // counter-clockwise like a hole's, so o here and -o below move the two to opposite sides
        // of their loops.
        reverseitemlist(&result);
        moved = offsetchaincopy(o, 0, 1, result);
        // Turned back whether or not the offset worked, because result stays in use when moved is
        // null.
        reverseitemlist(&result);
        if (moved != nullptr) reverseitemlist(&moved);
      } else {
        moved = offsetchaincopy(-o, 0, 1, result);
      }
      clearmsg();
      if (moved != nullptr) {
        idelitemlist_impl(&result);
        result = moved;
      }
    }
  }
  // 12. The strip marks put in and the path followed from the point's foot.
  if (marks != nullptr) {
    for (zitem* it = marks; it != nullptr; it = it->next) placemark(it, p, m);
    // The marks are joined to a copy, since result is still needed to find the foot and remains
    // the path if the walk fails.
    zitem* all = icopyitemlist_impl(result, nullptr);
    iappitemlist_impl(marks, &all);
    marks = nullptr;
    zitemtree* t = treeof(all);
    if (t != nullptr) {
      intersecttrees(t, t, kTol);
      clearmsg();
      zcoord_tag foot{};
      const zitem* near = nearestoutlineitem(result, p, &foot, nullptr);
      if (near != nullptr) {
        // The direction of travel at the foot itself: on an arc the start's
        // tangent may point another way.
        float angle = itemstartangle(near);
        if (near->type == ITEM_LINE) {
          const zgeomline& g = asline(near)->geom;
          // The radius from the centre to the foot, turned by a quarter. With the centre at (0,0)
          // and the foot at (5,0) this is (0,5): 90 degrees for a positive sweep and -90 for a
          // negative one.
          const float tx = -(foot.y - g.centrey), ty = foot.x - g.centrex;
          if (g.radius > 0.0f && g.sweep != 0.0f && std::hypot(tx, ty) > 0.0f)
            angle = g.sweep > 0.0f ? std::atan2(ty, tx) : std::atan2(-ty, -tx);
        }
        zitem* path = followpathdir(t, foot, angle, foot);
        clearmsg();
        if (path != nullptr) {
          idelitemlist_impl(&result);
          result = path;
        }
      }
      ideletetree_impl(&t);
    }
    if (*die == 1) {
      // The die path was clockwise before the walk. A positive area means that the marks led it
      // round counter-clockwise, as a hole's path runs, so it is reported as a hole and the next
      // call tests the point's side accordingly.
      if (calcchainarea(result) > 0.0f) *die = 0;
    } else {
      orient(&result, true);
    }
  }
  // 13. The new chain in the holder.
  const bool same = sameextent(result, *chain);
  idelitemlist_impl(chain);
  // One item per straight or arc stretch, and the loop closed, so that the
  // tool placed on the path meets no joints that are not there.
  mergeandclose(&result, kTol, 0);
  *chain = result;
  if (wasok) clearmsg();
  // Once a path has been built the answer goes by the chain; the outline's code counts only at the
  // earlier returns.
  return same ? 1 : 2;
}

// Emptying the chain first rules out the early return for a chain that still fits. Returns 0 for
// no outline, 1 for a hole and 2 for the die, read after the call since the marks may have turned
// a die path into a hole's.
int trystripoutlinepath(zdoc_tag* doc, zcoord_tag point, float a, int k, float markoffset, zitem** holder,
                        zitem** chain) {
  if (chain != nullptr) idelitemlist_impl(chain);
  int die = 0;
  const int r = stripoutlinepath(doc, a, k, markoffset, false, point, holder, chain, &die);
  if (r == 3) {
    if (holder != nullptr) idelitemlist_impl(holder);
    return 0;
  }
  return die == 1 ? 2 : 1;
}

namespace {

bool straightitem(const zitem* it) {
  return it->type == ITEM_LINE && !(asline(const_cast<zitem*>(it))->geom.radius > 0.0f);
}

// b runs back along a's line from a's end: the stretch they share goes.
// 0 nothing done, 1 a shortened and b to go, 2 b shortened and a to go,
// 3 both to go.
int cutretrace(zitem* a, zitem* b) {
  // With a from (0,0) to (10,0), a b running back to (6,0) shortens a to end there and gives 1. A
  // b running back to (-3,0) is made to start at (0,0) and gives 2. Equal lengths within 0.005
  // cancel out and give 3. Arcs are left alone.
  if (!straightitem(a) || !straightitem(b)) return 0;
  zgeomline& ga = asline(a)->geom;
  zgeomline& gb = asline(b)->geom;
  const float la = std::hypot(ga.endx - ga.startx, ga.endy - ga.starty);
  const float lb = std::hypot(gb.endx - gb.startx, gb.endy - gb.starty);
  if (la < 1e-6f || lb < 1e-6f) return 0;
  if (std::hypot(gb.startx - ga.endx, gb.starty - ga.endy) > 0.005f) return 0;
  const float ux = (ga.endx - ga.startx) / la, uy = (ga.endy - ga.starty) / la;
  const float vx = (gb.endx - gb.startx) / lb, vy = (gb.endy - gb.starty) / lb;
  // The directions must be opposite to within about 0.8 degrees.
  if (ux * vx + uy * vy > -0.9999f) return 0;
  if (std::fabs(lb - la) <= 0.005f) return 3;
  if (lb < la) {
    ga.endx = gb.endx;
    ga.endy = gb.endy;
    calcgeomlength(&ga);
    return 1;
  }
  gb.startx = ga.startx;
  gb.starty = ga.starty;
  calcgeomlength(&gb);
  return 2;
}

}  // namespace

// Takes the chain apart, removes the retraced stretches and links the rest again in place. A loop
// that is nothing but an out-and-back stretch ends up as a null chain.
void retraceloop(zitem** chain) {
  if (chain == nullptr || *chain == nullptr || (*chain)->next == nullptr) return;
  zcoord_tag start{};
  itemstartpt(*chain, &start);
  std::vector<zitem*> items;
  for (zitem* it = *chain; it != nullptr; it = it->next) items.push_back(it);
  // Each item is cut loose from the next, so that deleting one below does not free the rest of the
  // chain with it.
  for (zitem* it : items) it->next = nullptr;
  // Items of no length are only noise in a loop; out-and-back stretches,
  // the end of one item retraced by the next (the last running on into the
  // first), are taken out. Each cut removes an item, so the passes end.
  for (size_t k = 0; k < items.size() && items.size() > 1;) {
    if (itemlength(items[k]) <= 0.0005f) {
      idelitemlist_impl(&items[k]);
      items.erase(items.begin() + static_cast<long>(k));
      // Removing an item makes new neighbours, so the pair before it is looked at again.
      if (k > 0) --k;
      continue;
    }
    const size_t j = (k + 1) % items.size();
    if (j == k) break;
    const int cut = cutretrace(items[k], items[j]);
    if (cut == 0) {
      ++k;
      continue;
    }
    // The later index first so that the earlier stays valid.
    std::vector<size_t> gone;
    if (cut == 1 || cut == 3) gone.push_back(j);
    if (cut == 2 || cut == 3) gone.push_back(k);
    std::sort(gone.rbegin(), gone.rend());
    for (size_t g : gone) {
      idelitemlist_impl(&items[g]);
      items.erase(items.begin() + static_cast<long>(g));
    }
    // Going back one item finds a retrace the cut has opened up.
    k = k > 0 ? std::min(k - 1, items.size()) : 0;
    if (items.size() < 2) break;
  }
  // Back to the item that begins at the old start, when one does.
  size_t first = 0;
  // When no remaining item begins within 0.005 of the old start, the chain begins with the first
  // item left.
  for (size_t k = 0; k < items.size(); ++k) {
    zcoord_tag s{};
    itemstartpt(items[k], &s);
    if (std::hypot(s.x - start.x, s.y - start.y) <= 0.005f) {
      first = k;
      break;
    }
  }
  *chain = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k < items.size(); ++k) {
    // The index runs round the end: with four items and first = 2 the order is 2, 3, 0, 1.
    zitem* it = items[(first + k) % items.size()];
    if (tail == nullptr) *chain = it;
    else tail->next = it;
    tail = it;
  }
}

namespace {

// Where the items of the path lie against the outline: some inside and
// some outside means the path runs across it. Items along the outline
// itself decide nothing.
bool pathcrosses(const zitem* path, zitemtree* outline) {
  bool in = false, out = false;
  for (const zitem* it = path; it != nullptr && !(in && out); it = it->next) {
    if (!isrule(it)) continue;
    zcoord_tag m{};
    igetmidpt_impl(it, &m);
    // Each item is judged by its midpoint alone, so an item that itself passes through the outline
    // counts for one side only.
    const int16_t r = pointinloop(&m, outline, kTol);
    if (r == 1) in = true;
    else if (r == 2) out = true;
  }
  return in && out;
}

// The ends of each item made to meet the next item's start: the path's
// small gaps closed where the walk bridged them.
void finishchain(zitem* chain) {
  // The last item is matched with the first as well, which closes the loop. It is the start of the
  // next item that moves: a gap of 0.05 is closed and one of 0.2 is left.
  zitem* first = chain;
  for (zitem* it = chain; it != nullptr; it = it->next) {
    zitem* n = it->next != nullptr ? it->next : first;
    if (n == it || !isrule(it) || !isrule(n)) continue;
    zcoord_tag e{}, s{};
    itemendpt(it, &e);
    itemstartpt(n, &s);
    const float d = std::hypot(e.x - s.x, e.y - s.y);
    if (d > 0.0f && d <= 0.1f) setitemend(4, &e, n);
  }
}

}  // namespace

// Returns a new tree of the first placed one-up outline that holds the point, its edge included,
// or null. The caller has to delete the tree.
zitemtree* findoneupcontaining(zdoc_tag* doc, zcoord_tag point) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  const bool wasok = msgok();
  zitemtree* layer = findsection(doc, doc->rootsection, "L1");
  if (wasok) clearmsg();
  if (layer == nullptr) return nullptr;
  zenviron env{};
  initenviron(doc, layer, &env);
  zpathlist* outlines = placedoneupoutlines(&env, nullptr, false);
  if (wasok) clearmsg();
  zitemtree* found = nullptr;
  for (zpathlist* o = outlines; o != nullptr && found == nullptr; o = o->next) {
    if (o->items == nullptr || !inbox(point, o->extent, kTol)) continue;
    zitemtree* t = treeof(icopyitemlist_impl(o->items, nullptr));
    if (t == nullptr) continue;
    const int16_t r = pointinloop(&point, t, kTol);
    if (r == 0 || r == 1) found = t;
    else ideletetree_impl(&t);
  }
  freepathlist(&outlines);
  if (wasok) clearmsg();
  return found;
}

// The caller's items stay untouched, as the walk uses up a copy. The path returned is the caller's
// to free; null means that no usable path was found.
zitem* closedcarrierpath(zdoc_tag* doc, zitem* items, zcoord_tag point) {
  const bool wasok = msgok();
  zitem* list = icopyitemlist_impl(items, nullptr);
  zitem* path = list != nullptr ? followclosedpath(&list, point) : nullptr;
  idelitemlist_impl(&list);
  if (wasok) clearmsg();
  if (path == nullptr) return nullptr;
  const float length = listlength(path);
  // Drops paths that enclose almost nothing, such as one running out and back. A path 400 long
  // must enclose more than 2.
  if (std::fabs(calcchainarea(path)) <= 0.005f * length) {
    idelitemlist_impl(&path);
    return nullptr;
  }
  zitemtree* t = treeof(icopyitemlist_impl(path, nullptr));
  // The given point stands in when no tree can be made of the path; otherwise a point inside the
  // path itself picks the one-up to test against.
  zcoord_tag inside = point;
  if (t != nullptr) {
    findinsidepoint(t, &inside);
    ideletetree_impl(&t);
  }
  if (wasok) clearmsg();
  // A carrier runs round waste: a path through a one-up's own cuts would
  // cut the product.
  if (zitemtree* oneup = findoneupcontaining(doc, inside)) {
    const bool across = pathcrosses(path, oneup);
    ideletetree_impl(&oneup);
    if (across) {
      idelitemlist_impl(&path);
      return nullptr;
    }
  }
  finishchain(path);
  if (wasok) clearmsg();
  return path;
}
