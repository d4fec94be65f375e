/*
 * Gathers geometry for the strip tools: it copies die items, traces element outlines, looks up
 * female holes and waste regions at a point, and repeats a shape over the layout. Hole lookups
 * walk the entries of :FSTRIP:STRIPIN, testing the extent before the costlier loop test. Region
 * queries fetch the list from getwasteregions, unlink the one region wanted and free the rest.
 * Item lists and groups handed out belong to the caller, whereas holes are returned as nodes of
 * the document's own tree. clearmsg follows the geometry and search calls, so that a lookup
 * without a result leaves no message behind.
 */
#include "core/mfg/stripservices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/congruentholes.h"
#include "core/mfg/elementrepeat.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/followpath.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/offsets.h"
#include "core/geom/itemends.h"
#include "core/model/itemtrees.h"
#include "core/mfg/loops.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/geom/transform.h"

namespace {

// Reads the numbers out of a list such as "1,93", which gives 1 and 93. Null or empty text gives
// no codes, and then collectdieitems takes nothing.
std::vector<int> parsecodes(const char* types) {
  std::vector<int> codes;
  const char* p = types;
  while (p != nullptr && *p != '\0') {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    // No number starts here, so one character is skipped; this passes the commas and guarantees
    // that the loop moves on.
    if (end == p) {
      ++p;
      continue;
    }
    codes.push_back(static_cast<int>(v));
    p = end;
  }
  return codes;
}

// Copies of the items below a section, through placements.
template <typename F>
void forsectioncopies(zdoc_tag* doc, zitemtree* section, F&& keep) {
  // The callback takes over the item it is given and must either link it into a list or free it.
  zenviron env;
  initenviron(doc, section, &env);
  zsearch* state = nullptr;
  startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    item->next = nullptr;
    keep(item);
  }
  // The search may end with its state still open, so it is closed here.
  if (state != nullptr) endsearch(&state);
  clearmsg();
}

}  // namespace

// The sections are read in the order L1, DIE, STRIP, and a missing one is skipped. Only lines and
// Beziers are taken.
zitem* collectdieitems(zdoc_tag* doc, const char* types, const zsize_tag* extent) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  const std::vector<int> codes = parsecodes(types);
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (const char* name : {"L1", "DIE", "STRIP"}) {
    zitemtree* section = findsubsection(doc->rootsection, name);
    clearmsg();
    if (section == nullptr) continue;
    forsectioncopies(doc, section, [&](zitem* item) {
      bool take = item->type == ITEM_LINE || item->type == ITEM_BEZIER;
      if (take) {
        zitemhdr* h = static_cast<zitemhdr*>(item);
        // The code is changed on the copy before it is compared. An item of code 45 is therefore
        // found by "1" and comes back as 1, while asking for 13 or 45 finds nothing.
        if (h->typecode == 13 || (h->typecode >= 41 && h->typecode <= 79)) h->typecode = 1;
        bool listed = false;
        for (int c : codes) listed = listed || c == h->typecode;
        take = listed && (extent == nullptr || itemoverlapsbox(item, 0.0f, extent));
      }
      if (take) appenditemtail(item, &out, &tail);
      else ideleteitem_impl(&item);
    });
  }
  return out;
}

// A missing document, a missing variable or an unreadable value gives an offset of 0.
float modifieroffset(zdoc_tag* doc, int kind) {
  const char* name = kind == 1 ? "MSTRP.AUTO.AMODB" : kind == 2 ? "MSTRP.AUTO.AMODP" : "MSTRP.AUTO.AMODR";
  float v = 0.0f;
  if (doc == nullptr || !varexists(doc, name) || getrealvarbyname(doc, name, &v) == 0) v = 0.0f;
  clearmsg();
  // The stored value is scaled by the document's unit scale; a scale that is not positive counts
  // as 1.
  return v * (doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 1.0f);
}

// Code 203 may accompany the modifications but does not make a modifier shape by itself. Items
// other than lines and Beziers are ignored, and an empty list gives false.
bool ismodifiershape(const zitem* items) {
  bool modifier = false;
  for (const zitem* it = items; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE && it->type != ITEM_BEZIER) continue;
    const int code = static_cast<const zitemhdr*>(it)->typecode;
    if (code != 180 && code != 181 && code != 203) return false;
    modifier = modifier || code != 203;
  }
  return modifier;
}

// Uses the element itself if its class is 950, else its first entry of that class. Lines directly
// in that section are copied; other item types are left out.
zitem* getelementoutline(zitemtree* element) {
  if (element == nullptr || element->header == nullptr) return nullptr;
  zitemtree* source = element->header->classcode == 950 ? element : nullptr;
  if (source == nullptr)
    foreachsectionentry(element, [&](zitemtree* n) {
      if (source == nullptr && n->header != nullptr && n->header->classcode == 950) source = n;
    });
  if (source == nullptr) return nullptr;
  zitem* out = nullptr;
  zitem* tail = nullptr;
  foreachsectionentry(source, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF && n->item != nullptr && n->item->type == ITEM_LINE) {
      zitem* c = icopyitem_impl(n->item);
      c->next = nullptr;
      appenditemtail(c, &out, &tail);
    }
  });
  return out;
}

// Counts up to the limit, and first receives the earliest hit in section order. That hole is a
// node of the section, not a copy, so the caller must not free it.
int countlowerholesat(zdoc_tag* doc, zcoord_tag point, int limit, zitemtree** first, float tolerance) {
  if (first != nullptr) *first = nullptr;
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zitemtree* holes = findsection(doc, doc->rootsection, ":FSTRIP:STRIPIN");
  clearmsg();
  if (holes == nullptr) return 0;
  int count = 0;
  foreachsectionentry(holes, [&](zitemtree* n) {
    if (count >= limit || n->header == nullptr) return;
    if (point.x < n->extent.xmin - tolerance || point.x > n->extent.xmax + tolerance ||
        point.y < n->extent.ymin - tolerance || point.y > n->extent.ymax + tolerance)
      return;
    // A result below 2 takes in points on the hole's outline as well as points inside it.
    if (pointinloop(&point, n, tolerance) < 2) {
      if (count == 0 && first != nullptr) *first = n;
      ++count;
    }
    clearmsg();
  });
  return count;
}

zitemtree* findlowerholeat(zdoc_tag* doc, zcoord_tag point, float tolerance) {
  zitemtree* found = nullptr;
  countlowerholesat(doc, point, 1, &found, tolerance);
  return found;
}

// The path is followed on a copy, so the caller's items stay whole; what the path did not use is
// freed. The document plays no part.
zitem* wasteregionat(zdoc_tag* doc, const zitem* items, zcoord_tag point) {
  (void)doc;
  zitem* copy = icopyitemlist_impl(items, nullptr);
  if (copy == nullptr) return nullptr;
  zitem* loop = followclosedpath(&copy, point);
  clearmsg();
  idelitemlist_impl(&copy);
  return loop;
}

// Builds the outline in three steps: push rules are widened to bands, the outer contour is
// followed around bands and remaining lines, and the closed modifications are then joined or cut.
// The result may be null.
zitem* elementoutline(zdoc_tag* doc, zitemtree* section, float width) {
  if (doc == nullptr || section == nullptr) return nullptr;
  zitem* items = sectiontreelines(section);
  if (items == nullptr) return nullptr;
  // These three kinds are taken out first so that the contour is followed without the bare push
  // rules and the modifications.
  zitem* pushrules = extractitemsbyrule(186, &items);
  zitem* added = extractitemsbyrule(180, &items);
  zitem* taken = extractitemsbyrule(181, &items);
  // Push rules count as bands of their thickness, at least the width.
  zitemgroup* runs = pushrules != nullptr ? makeitemchains(nullptr, 2, pushrules) : nullptr;
  for (zitemgroup* g = runs; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    // The cast holds because sectiontreelines returns nothing but lines.
    const int pointage = asline(g->items)->pointage;
    const float thickness = pointage == 255 ? 0.5334f : 0.3556f * static_cast<float>(pointage);
    zitem* band = g->items;
    g->items = nullptr;
    // Half the band width goes to either side. A pointage of 2 gives a thickness of 0.7112 and so
    // an offset of 0.3556; with a width of 1 the width wins and the offset is 0.5.
    outlinechain(&band, std::max(width, thickness) * 0.5f);
    clearmsg();
    iappitemlist_impl(band, &items);
  }
  freeitemgroups(runs);
  zitem* outline = nullptr;
  if (items != nullptr) {
    zitemtree* tree = nullptr;
    treefromchain(doc, items, &tree);
    clearmsg();
    if (tree != nullptr) {
      zenviron env;
      initenviron(doc, tree, &env);
      outline = followoutline(&env, nullptr, 0.005f);
      clearmsg();
      ideletetree_impl(&tree);
    }
  }
  // Modifications: closed runs of rule 180 join the outline, of rule 181
  // are cut out of it.
  for (int pass = 0; pass < 2; ++pass) {
    // Additions come first, so a 181 loop also cuts into material that a 180 loop has just added.
    zitem* list = pass == 0 ? added : taken;
    if (pass == 0) added = nullptr;
    else taken = nullptr;
    zitemgroup* loops = list != nullptr ? makeitemchains(nullptr, 2, list) : nullptr;
    for (zitemgroup* g = loops; g != nullptr; g = g->next) {
      if (g->items == nullptr) continue;
      zcoord_tag s{}, e{};
      chainends(g->items, &s, &e);
      // Open runs enclose no area and are left out; they are freed with their group.
      if (std::hypot(s.x - e.x, s.y - e.y) > 0.005f) continue;
      // Without an outline the first closed 180 loop becomes the outline itself, and a 181 loop
      // has nothing to cut from.
      if (outline == nullptr) {
        if (pass == 0) {
          outline = g->items;
          g->items = nullptr;
        }
        continue;
      }
      zholesec* result = nullptr;
      zitem* b = g->items;
      // combineloops uses up the second loop, so the group must let go of it before the groups are
      // freed.
      g->items = nullptr;
      combineloops(outline, nullptr, b, nullptr, pass == 0 ? 3 : 1, &result);
      clearmsg();
      keeplargestloop(&result);
      zitem* joined = result != nullptr ? loopstoitems(result) : nullptr;
      // If the combination gives nothing, the outline from before is kept.
      if (joined != nullptr) {
        idelitemlist_impl(&outline);
        outline = joined;
      }
    }
    freeitemgroups(loops);
  }
  idelitemlist_impl(&added);
  idelitemlist_impl(&taken);
  return outline;
}

// Copies the lines at any depth below the section, left branch before right. Coordinates are taken
// as stored, with no placement applied, and other item types are dropped.
zitem* sectiontreelines(zitemtree* section) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  struct walk {
    static void node(zitemtree* n, zitem** out, zitem** tail) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        if (n->item != nullptr && n->item->type == ITEM_LINE) {
          zitem* c = icopyitem_impl(n->item);
          c->next = nullptr;
          appenditemtail(c, out, tail);
        }
        return;
      }
      node(n->left, out, tail);
      node(n->right, out, tail);
    }
  };
  // A tree made from a single item is that item's leaf.
  if (section != nullptr && section->kind == TREE_LEAF) {
    walk::node(section, &out, &tail);
  } else if (section != nullptr) {
    walk::node(section->left, &out, &tail);
    walk::node(section->right, &out, &tail);
  }
  return out;
}

// The count includes the section's own place: a count of 3 gives the own group and at most two
// others. Each group carries the transform that leads from the section to its copy.
zitemgroup* congruentplacements(zdoc_tag* doc, zitemtree* section, int mode, const zsize_tag* extent, int count,
                                const zcoord_tag* point) {
  if (doc == nullptr || section == nullptr || count <= 0) return nullptr;
  const zsize_tag box = extent != nullptr ? *extent : section->extent;
  zholeplacement* places = makeholeplacements(doc, section, false, box, mode, point);
  clearmsg();
  zitemgroup* out = nullptr;
  zitem* own = sectiontreelines(section);
  int made = 0;
  // The section's own place first, then the others.
  zitemgroup* first = allocitemgroup();
  first->items = icopyitemlist_impl(own, nullptr);
  first->transform = identitytrans;
  itemlistextent(first->items, &first->extent);
  appenditemgroup(first, &out);
  ++made;
  for (zholeplacement* p = places; p != nullptr && made < count; p = p->next) {
    // The own place is already in the list, so a placement that changes nothing would repeat it.
    if (transisidentitytol(&p->transform) && std::fabs(p->transform.m12) < 1e-4f) continue;
    zitemgroup* g = allocitemgroup();
    g->items = icopyitemlist_impl(own, nullptr);
    itransitemlist_impl(&p->transform, g->items);
    g->transform = p->transform;
    itemlistextent(g->items, &g->extent);
    appenditemgroup(g, &out);
    ++made;
  }
  idelitemlist_impl(&own);
  freeholeplacements(&places);
  return out;
}

namespace {

zitemtree* femaleholes(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* holes = findsection(doc, doc->rootsection, ":FSTRIP:STRIPIN");
  clearmsg();
  return holes;
}

// The edges belong to the box, and the tolerance widens it on four sides.
bool holds(const zsize_tag& e, zcoord_tag p, float tol) {
  return p.x >= e.xmin - tol && p.x <= e.xmax + tol && p.y >= e.ymin - tol && p.y <= e.ymax + tol;
}

float linelength(const zitem* list) {
  float l = 0.0f;
  for (const zitem* i = list; i != nullptr; i = i->next) l += itemlength(i);
  return l;
}

}  // namespace

// One inside point of the tree decides, so a tree reaching over several holes is given to the one
// that holds this point.
zitemtree* lowerholecontaining(zdoc_tag* doc, zitemtree* tree) {
  zitemtree* holes = femaleholes(doc);
  if (holes == nullptr || tree == nullptr) return nullptr;
  zcoord_tag p{};
  findinsidepoint(tree, &p);
  clearmsg();
  zitemtree* found = nullptr;
  foreachsectionentry(holes, [&](zitemtree* n) {
    if (found != nullptr || n->header == nullptr || !holds(n->extent, p, 0.0f)) return;
    // Only 1 counts here, so a point on the hole's outline does not match, unlike in
    // countlowerholesat.
    if (pointinloop(&p, n, 0.005f) == 1) found = n;
    clearmsg();
  });
  return found;
}

// Kind 3 matches by an inside point of the items; other kinds need more than half of their length
// inside the hole. The first match in section order wins.
bool lowerholeunder(zdoc_tag* doc, const zitem* items, int kind, zitemtree** hole) {
  if (hole != nullptr) *hole = nullptr;
  zitemtree* holes = femaleholes(doc);
  if (holes == nullptr || items == nullptr) return false;
  zsize_tag e{};
  itemlistextent(items, &e);
  const float w = e.xmax - e.xmin, h = e.ymax - e.ymin;
  zcoord_tag inside{};
  if (kind == 3) {
    findinsidepointchain(items, &inside);
    clearmsg();
  }
  const float total = linelength(items);
  zitemtree* found = nullptr;
  foreachsectionentry(holes, [&](zitemtree* n) {
    if (found != nullptr || n->header == nullptr) return;
    const zsize_tag& he = n->extent;
    // Items more than half as large again as the hole in width or height are ruled out early. A
    // hole 20 wide admits items up to 30 wide.
    if (isextentempty(&he) || w > 1.5f * (he.xmax - he.xmin) || h > 1.5f * (he.ymax - he.ymin)) return;
    if (!extentsoverlap(&he, &e)) return;
    if (kind == 3) {
      if (holds(he, inside, 0.0f) && pointinloop(&inside, n, 0.005f) == 1) found = n;
      clearmsg();
      return;
    }
    zitem* loop = sectiontreelines(n);
    // A copy is clipped, because clipping cuts the list and the items are needed whole for the
    // next hole.
    zitem* part = icopyitemlist_impl(items, nullptr);
    clipitems(loop, nullptr, true, false, 0, &part);
    clearmsg();
    // Items of no length are ruled out by the first test.
    if (total > 0.0f && linelength(part) > 0.5f * total) found = n;
    idelitemlist_impl(&part);
    idelitemlist_impl(&loop);
  });
  if (hole != nullptr) *hole = found;
  return found != nullptr;
}

// Finds one point for each waste piece into which the carriers divide the hole and returns how
// many were stored. With first set, the first point stays the hole's own inside point; the others
// are inside points of their pieces.
int holewastepoints(zdoc_tag* doc, zitemtree* hole, int max, zcoord_tag* points, int first) {
  if (doc == nullptr || hole == nullptr || points == nullptr || max <= 0) return 0;
  zitem* outline = sectiontreelines(hole);
  if (outline == nullptr) return 0;
  // The carriers' lines over the hole, cut to its inside.
  zitem* cuts = nullptr;
  for (const char* path : {":FSTRIP:CARRY", ":FSTRIP:CARRYOUT"}) {
    zitemtree* s = findsection(doc, doc->rootsection, path);
    clearmsg();
    if (s == nullptr) continue;
    zitem* lines = sectiontreelines(s);
    for (zitem* i = lines; i != nullptr;) {
      zitem* next = i->next;
      // The line is unlinked before it is either moved to the cuts or freed, so the rest of the
      // list does not go with it.
      i->next = nullptr;
      zsize_tag e{};
      itemlistextent(i, &e);
      if (extentsoverlap(&e, &hole->extent)) iappitemlist_impl(i, &cuts);
      else idelitemlist_impl(&i);
      i = next;
    }
  }
  if (cuts != nullptr) {
    clipitems(outline, nullptr, true, false, 0, &cuts);
    clearmsg();
  }
  int n = 0;
  // The pieces found so far, as trees for the point tests.
  std::vector<zitemtree*> pieces;
  // Tells whether a point lies in a piece already found, so that a piece yields one point however
  // many probes fall into it.
  auto inpiece = [&](zcoord_tag p) {
    for (zitemtree* piece : pieces) {
      const bool in = piece != nullptr && pointinloop(&p, piece, 0.005f) == 1;
      clearmsg();
      if (in) return true;
    }
    return false;
  };
  auto add = [&](zcoord_tag p) {
    // The path may turn from the hole's outline onto a carrier and back, so both go into one list.
    // Fresh copies are needed because following the path takes items away.
    zitem* all = icopyitemlist_impl(outline, nullptr);
    iappitemlist_impl(icopyitemlist_impl(cuts, nullptr), &all);
    zitem* piece = followclosedpath(&all, p);
    clearmsg();
    idelitemlist_impl(&all);
    // No closed path around the point means no piece, and the count stays as it was.
    if (piece == nullptr) return;
    zcoord_tag at = p;
    if (first == 0 || n > 0) {
      findinsidepointchain(piece, &at);
      clearmsg();
    }
    zitemtree* t = nullptr;
    treefromchain(doc, piece, &t);
    clearmsg();
    // The tree takes over the piece's items and is kept until the end for inpiece. An entry may be
    // null, which inpiece and the final loop allow for.
    pieces.push_back(t);
    points[n++] = at;
  };
  zcoord_tag own{};
  findinsidepoint(hole, &own);
  clearmsg();
  // A point on a carrier belongs to no piece: the pieces are then found
  // from the probes alone.
  if (cuts == nullptr || idistfromlines_impl(own, cuts) > 0.005f) add(own);
  else first = 0;
  if (cuts != nullptr) {
    // The other pieces are found from a grid of probes over the hole.
    constexpr int kProbes = 40;
    // The probes lie on a grid of 39 by 39 points off the hole's edges. In a hole 80 wide they
    // stand 2 apart, and the rows run from ymin upwards, which sets the order of the points.
    const zsize_tag& e = hole->extent;
    for (int j = 1; j < kProbes && n < max; ++j)
      for (int i = 1; i < kProbes && n < max; ++i) {
        const zcoord_tag p{e.xmin + (e.xmax - e.xmin) * static_cast<float>(i) / kProbes,
                           e.ymin + (e.ymax - e.ymin) * static_cast<float>(j) / kProbes};
        // A probe must lie truly inside the hole, clear of the carriers and outside the known
        // pieces, since the path is followed from it.
        if (pointinloop(&p, hole, 0.005f) != 1 || idistfromlines_impl(p, cuts) <= 0.005f || inpiece(p)) {
          clearmsg();
          continue;
        }
        add(p);
      }
  }
  for (zitemtree*& piece : pieces)
    if (piece != nullptr) ideletetree_impl(&piece);
  idelitemlist_impl(&cuts);
  idelitemlist_impl(&outline);
  return n;
}

namespace {

// The affine map taking the three points onto the three images; false for
// points on one line.
bool mapfrom(const zcoord_tag a[3], const zcoord_tag b[3], ztransform_tag* t) {
  // u and v are the two edges from the first point, p and q their images, and d is twice the
  // signed area of the triangle.
  const double ux = a[1].x - a[0].x, uy = a[1].y - a[0].y, vx = a[2].x - a[0].x, vy = a[2].y - a[0].y;
  const double d = ux * vy - uy * vx;
  // A triangle without area has no unique map; the transform is then left untouched.
  if (std::fabs(d) < 1e-6) return false;
  const double px = b[1].x - b[0].x, py = b[1].y - b[0].y, qx = b[2].x - b[0].x, qy = b[2].y - b[0].y;
  // [m] [u v] = [p q]
  const double m11 = (px * vy - qx * uy) / d, m12 = (qx * ux - px * vx) / d;
  const double m21 = (py * vy - qy * uy) / d, m22 = (qy * ux - py * vx) / d;
  t->m11 = static_cast<float>(m11);
  t->m12 = static_cast<float>(m12);
  t->m21 = static_cast<float>(m21);
  t->m22 = static_cast<float>(m22);
  t->tx = static_cast<float>(b[0].x - (m11 * a[0].x + m12 * a[0].y));
  t->ty = static_cast<float>(b[0].y - (m21 * a[0].x + m22 * a[0].y));
  return true;
}

}  // namespace

// The layout returns the copies as one flat list without transforms. It is cut into blocks as long
// as the outline, and each transform is worked out from three matching corners. The own outline,
// if wanted, comes first and does not count towards the count.
zitemgroup* repeatoutline(zdoc_tag* doc, int mode, const zitem* outline, int count, int withown) {
  if (doc == nullptr || outline == nullptr) return nullptr;
  const int n = countlist(outline);
  // Three corners of the outline that span it, found again on each copy.
  int k0 = 0, k1 = 0, k2 = 0;
  std::vector<zcoord_tag> starts;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    zcoord_tag s{};
    itemstartpt(i, &s);
    starts.push_back(s);
  }
  float far = 0.0f;
  // The second corner is the start point farthest from the first.
  for (int k = 0; k < n; ++k) {
    const float d = std::hypot(starts[k].x - starts[0].x, starts[k].y - starts[0].y);
    if (d > far) far = d, k1 = k;
  }
  float spread = 0.0f;
  // The third corner spans the largest triangle with the first two, which keeps mapfrom away from
  // a small divisor.
  for (int k = 0; k < n; ++k) {
    const float c = std::fabs((starts[k1].x - starts[k0].x) * (starts[k].y - starts[k0].y) -
                              (starts[k1].y - starts[k0].y) * (starts[k].x - starts[k0].x));
    if (c > spread) spread = c, k2 = k;
  }
  zitemgroup* out = nullptr;
  if (withown != 0) {
    zitemgroup* own = allocitemgroup();
    own->items = icopyitemlist_impl(outline, nullptr);
    own->transform = identitytrans;
    itemlistextent(own->items, &own->extent);
    appenditemgroup(own, &out);
  }
  // With the start points on one line no map can be found, so there are no copies, just the own
  // outline if it was asked for.
  if (spread < 1e-4f) return out;
  zitem* copies = repeatelementonlayout(doc, nullptr, mode, false, icopyitemlist_impl(outline, nullptr));
  const zcoord_tag from[3] = {starts[k0], starts[k1], starts[k2]};
  int made = 0;
  while (copies != nullptr) {
    zitem* block = copies;
    zitem* last = block;
    // Takes one block of n items off the list. This relies on the copies keeping the number and
    // order of the outline's items.
    for (int k = 1; k < n && last->next != nullptr; ++k) last = last->next;
    copies = last->next;
    last->next = nullptr;
    zcoord_tag to[3]{};
    int k = 0;
    for (const zitem* i = block; i != nullptr; i = i->next, ++k) {
      if (k == k0) itemstartpt(i, &to[0]);
      if (k == k1) itemstartpt(i, &to[1]);
      if (k == k2) itemstartpt(i, &to[2]);
    }
    ztransform_tag t{};
    // k equals n only for a full block. With four items per outline, a rest of two is dropped.
    if (made < count && k == n && mapfrom(from, to, &t)) {
      zitemgroup* g = allocitemgroup();
      g->items = block;
      // Cleared so that the delete below frees nothing but rejected blocks. Blocks beyond the
      // count still pass through the loop to be freed.
      block = nullptr;
      g->transform = t;
      itemlistextent(g->items, &g->extent);
      appenditemgroup(g, &out);
      ++made;
    }
    idelitemlist_impl(&block);
  }
  return out;
}

namespace {

// The region of the list that holds the point, else the nearest within
// reach; unlinked from the list.
zpathlist* takeregionat(zdoc_tag* doc, zpathlist** list, zcoord_tag point, float reach) {
  // Keeps the link that leads to the best region, so it can be unlinked without a second walk. The
  // caller owns the region returned and still has to free the list.
  zpathlist** best = nullptr;
  float bestd = reach;
  for (zpathlist** link = list; *link != nullptr; link = &(*link)->next) {
    const zpathlist* r = *link;
    if (r->items == nullptr || !holds(r->extent, point, std::max(reach, 0.0f))) continue;
    zitemtree* t = nullptr;
    // The tree is built from a copy because it is deleted with its items, and the region must keep
    // its own.
    treefromchain(doc, icopyitemlist_impl(r->items, nullptr), &t);
    clearmsg();
    const bool in = t != nullptr && pointinloop(&point, t, 0.005f) < 2;
    clearmsg();
    if (t != nullptr) ideletetree_impl(&t);
    const float d = in ? 0.0f : idistfromlines_impl(point, r->items);
    // The first candidate may lie exactly at the reach, later ones must be strictly nearer, so the
    // earlier region wins a tie. A region holding the point has distance 0 and ends the search.
    if (best == nullptr ? d <= bestd : d < bestd) {
      best = link;
      bestd = d;
      if (in) break;
    }
  }
  if (best == nullptr) return nullptr;
  zpathlist* found = *best;
  *best = found->next;
  found->next = nullptr;
  return found;
}

// Whether the region reaches past the die at a side or the top.
bool atouteredge(zdoc_tag* doc, const zsize_tag& region) {
  zitem* die = collectdieitems(doc, "1", nullptr);
  clearmsg();
  zsize_tag de{};
  itemlistextent(die, &de);
  idelitemlist_impl(&die);
  // Without die lines there is no edge to compare with, and the region counts as an inner one.
  if (isextentempty(&de)) return false;
  return region.xmin < de.xmin - 0.005f || region.xmax > de.xmax + 0.005f || region.ymax > de.ymax + 0.005f;
}

}  // namespace

// Returns 1 for a hole or an inner region, 2 for one at the outer edge and 0 for none. The filter
// holds the accepted classes as bits, so 3 accepts both. The separate outline is filled in for a
// female hole and is otherwise null.
int regionatpoint(zdoc_tag* doc, zcoord_tag point, float reach, int filter, int blockFlag, zitem** items,
                  zitem** outline) {
  if (items != nullptr) *items = nullptr;
  if (outline != nullptr) *outline = nullptr;
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  // With the block flag a female hole under the point takes precedence over the waste regions,
  // provided class 1 is accepted.
  if (blockFlag != 0 && (filter & 1) != 0) {
    if (zitemtree* hole = findlowerholeat(doc, point)) {
      if (items != nullptr) *items = sectiontreelines(hole);
      if (outline != nullptr) *outline = sectiontreelines(hole);
      return 1;
    }
  }
  zpathlist* regions = getwasteregions(doc, malestripmode(doc), 0.0f);
  clearmsg();
  zpathlist* region = takeregionat(doc, &regions, point, reach);
  freepathlist(&regions);
  if (region == nullptr) return 0;
  const int cls = atouteredge(doc, region->extent) ? 2 : 1;
  // The region is found before its class is known, so one of the wrong class gives 0 and no items:
  // filter 1 with an edge region of class 2 has no bit in common.
  if ((filter & cls) != 0 && items != nullptr) *items = icopyitemlist_impl(region->items, nullptr);
  freepathnode(&region);
  return (filter & cls) != 0 ? cls : 0;
}

// The opening is the waste region at the point if it lies within the section, otherwise the
// section's full outline. The block flag skips the search and takes the section as it is.
zitem* makemalepathat(zdoc_tag* doc, zitemtree* section, zcoord_tag point, int blockFlag) {
  if (doc == nullptr || section == nullptr) return nullptr;
  if (blockFlag != 0) return sectiontreelines(section);
  zpathlist* regions = getwasteregions(doc, malestripmode(doc), 0.0f);
  clearmsg();
  zpathlist* region = takeregionat(doc, &regions, point, 4.0f);
  freepathlist(&regions);
  zitem* out = nullptr;
  if (region != nullptr && region->items != nullptr) {
    // A piece the carriers cut out of the hole lies inside it; a region
    // reaching out of the section (the section stands for something else
    // than the waste there) is not its opening.
    zitemtree* t = nullptr;
    treefromchain(doc, icopyitemlist_impl(region->items, nullptr), &t);
    clearmsg();
    zcoord_tag inside{};
    if (t != nullptr) findinsidepoint(t, &inside);
    clearmsg();
    // The inside point alone would also accept a larger region around the section, so the extents
    // are compared too, with 0.01 to spare for rounding.
    const bool within = t != nullptr && pointinloop(&inside, section, 0.005f) == 1 &&
                        region->extent.xmin >= section->extent.xmin - 0.01f &&
                        region->extent.xmax <= section->extent.xmax + 0.01f &&
                        region->extent.ymin >= section->extent.ymin - 0.01f &&
                        region->extent.ymax <= section->extent.ymax + 0.01f;
    clearmsg();
    if (t != nullptr) ideletetree_impl(&t);
    if (within) out = icopyitemlist_impl(region->items, nullptr);
  }
  if (region != nullptr) freepathnode(&region);
  return out != nullptr ? out : sectiontreelines(section);
}

// A female hole at the point settles the matter: it gives items but no node, and edge stays false.
// Otherwise the nearest region within size is used. The two unnamed parameters have no effect.
bool findtoolregionat(zdoc_tag* doc, float size, int mode, int, int, zcoord_tag point, zitem** items,
                      zpathlist** node, bool* edge) {
  if (items != nullptr) *items = nullptr;
  if (node != nullptr) *node = nullptr;
  if (edge != nullptr) *edge = false;
  if (doc == nullptr || doc->rootsection == nullptr) return false;
  if (zitemtree* hole = findlowerholeat(doc, point)) {
    if (items != nullptr) *items = sectiontreelines(hole);
    return true;
  }
  zpathlist* regions = getwasteregions(doc, mode, 0.0f);
  clearmsg();
  zpathlist* region = takeregionat(doc, &regions, point, size);
  freepathlist(&regions);
  if (region == nullptr) return false;
  // The edge test and the copy of the items must come before the region is handed over or freed.
  if (edge != nullptr) *edge = atouteredge(doc, region->extent);
  if (items != nullptr) *items = icopyitemlist_impl(region->items, nullptr);
  // The caller who asks for the node takes over the region and its items; the list in items is a
  // separate copy.
  if (node != nullptr) *node = region;
  else freepathnode(&region);
  return true;
}
