/*
 * Finds the places on a layout whose outline is congruent to a given one, plain or mirrored, and
 * returns them as linked lists with a transform per place. One search starts at a point, takes the
 * waste region round it as the pattern, compares it with the document's other regions and builds a
 * new hole tree for each match. The other compares given items with sections that already exist
 * and returns those sections themselves. The two lists therefore differ in ownership, and the
 * release function must suit the search. Both searches take their mirror variants from the same
 * mode and build a variant's matrix first, then its translation.
 */
#include "core/mfg/congruentholes.h"

#include <cmath>
#include <vector>

#include "core/geom/arcsplit.h"
#include "core/geom/congruence.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
#include "core/mfg/malecells.h"
#include "core/mfg/offsets.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/stripoutline.h"
#include "core/mfg/stripcomponents.h"
#include "core/mfg/upperboard.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

// Serves as the margin for point-in-loop tests, box overlap and merging, and as the size below
// which an offset counts as none.
constexpr float kTol = 0.005f;

// The header test matters because callers read header->classcode straight after this check.
bool issection(const zitemtree* n) { return n != nullptr && n->header != nullptr && n->kind != TREE_INCLUDE; }

// The tree takes over the items: callers pass a fresh list and afterwards delete only the tree. A
// null list gives a null tree.
zitemtree* treeof(zitem* items) {
  zitemtree* t = nullptr;
  if (items != nullptr) treeadditems(getcurdoc(), items, 0, &t);
  return t;
}

// A null list yields an inverted box, with xmin 1 above xmax 0, so its width is -1.
zsize_tag extentof(const zitem* list) {
  zsize_tag e{1, 0, 1, 0};
  if (list != nullptr) itemlistextent(list, &e);
  return e;
}

zcoord_tag centre(const zsize_tag& e) { return {(e.xmin + e.xmax) / 2.0f, (e.ymin + e.ymax) / 2.0f}; }

zitem* transformed(const zitem* list, const ztransform_tag& t) {
  zitem* c = icopyitemlist_impl(list, nullptr);
  for (zitem* it = c; it != nullptr; it = it->next) itranspitem_impl(&t, it);
  return c;
}

// The translation that puts the matrix image of a onto b.
ztransform_tag placing(ztransform_tag m, zcoord_tag a, zcoord_tag b) {
  // Any translation already in m is overwritten. With m11 = -1, a.x = 10 and b.x = 40, tx becomes
  // 40 + 10 = 50, and x = 10 then lands on -10 + 50 = 40.
  m.tx = b.x - (m.m11 * a.x + m.m12 * a.y);
  m.ty = b.y - (m.m21 * a.x + m.m22 * a.y);
  return m;
}

// All four corners are needed because a mirror swaps minimum and maximum: x from 2 to 6 becomes -6
// to -2 under variant 1.
zsize_tag transformedbox(const zsize_tag& e, const ztransform_tag& t) {
  zsize_tag out{1e30f, -1e30f, 1e30f, -1e30f};
  for (zcoord_tag c : {zcoord_tag{e.xmin, e.ymin}, zcoord_tag{e.xmax, e.ymin}, zcoord_tag{e.xmin, e.ymax},
                       zcoord_tag{e.xmax, e.ymax}}) {
    zcoord_tag p{};
    transpoint(c.x, c.y, &t, &p);
    out.xmin = std::min(out.xmin, p.x), out.xmax = std::max(out.xmax, p.x);
    out.ymin = std::min(out.ymin, p.y), out.ymax = std::max(out.ymax, p.y);
  }
  return out;
}

// Returns a new list, owned by the caller, with the strip marks appended behind the outline. The
// marks are worked out from a second, unsplit copy, since that copy ends up in a temporary tree.
zitem* outlineandmarks(zdoc_tag* doc, const zitem* outline, bool splitarcs) {
  zitem* copy = icopyitemlist_impl(outline, nullptr);
  if (splitarcs) splitlargearcs(copy);
  zitemtree* t = treeof(icopyitemlist_impl(outline, nullptr));
  if (t != nullptr) {
    iappitemlist_impl(getstripmarks(doc, t, true), &copy);
    ideletetree_impl(&t);
  }
  return copy;
}

// Accepts the pointinloop results 0 and 1, which makes it looser than findholeofitems, where only
// 1 counts.
bool treeholds(zitemtree* t, zcoord_tag p) {
  const int16_t r = pointinloop(&p, t, kTol);
  return r == 0 || r == 1;
}

}  // namespace

// Zero variants make both searches return null at once. Mode 1 tries only the unmirrored shape,
// mode 2 adds the x mirror, and from mode 3 on the y mirror and the double mirror come in
// together.
int mirrorvariants(int mode) { return mode <= 0 ? 0 : mode < 3 ? mode : 4; }

// Variant 3 negates both axes, which equals a half turn. The translation stays zero for the caller
// to fill in.
ztransform_tag variantmatrix(int v) {
  return {0, 0, v == 1 || v == 3 ? -1.0f : 1.0f, 0, 0, v == 2 || v == 3 ? -1.0f : 1.0f};
}

bool mostlyclose(const zitem* a, const zitem* b, float tolerance) {
  if (a == nullptr || b == nullptr) return false;
  const zsize_tag ea = extentof(a), eb = extentof(b);
  // Size is width plus height of the box, and a tie makes a the reference. Measuring from the
  // smaller list keeps distant parts of the larger one from counting against the match.
  const bool abig = (ea.xmax - ea.xmin) + (ea.ymax - ea.ymin) >= (eb.xmax - eb.xmin) + (eb.ymax - eb.ymin);
  const zitem* ref = abig ? a : b;
  const zitem* other = abig ? b : a;
  int far = 0, near = 0;
  for (const zitem* it = other; it != nullptr; it = it->next) {
    zcoord_tag s{};
    itemstartpt(it, &s);
    if (idistfromlines_impl(s, ref) > tolerance) ++far;
    else ++near;
  }
  // A tie fails: with four items, two near and two far give false.
  return far < near;
}

// Shrinks the outline by up to five steps of 1.0 and then picks a point within what is left. The
// point is not written when the section has no outline items.
bool deepinsidepoint(zitemtree* section, zcoord_tag* point) {
  zitem* outline = getsectionitemsofrule(nullptr, section, -1);
  if (outline == nullptr) return false;
  for (int k = 0; k < 5; ++k) {
    zitem* in = offsetchaincopy(-1.0f, 0, 1, outline);
    clearmsg();
    // Each step is measured against the previous outline, not the first. If listlength drops from
    // 100 to 69, the step is discarded and the outline of 100 is used.
    if (in == nullptr || listlength(in) < 0.7f * listlength(outline)) {
      idelitemlist_impl(&in);
      break;
    }
    idelitemlist_impl(&outline);
    outline = in;
  }
  // Well inside means clear of the last outline too, not only within it.
  findinsidepointchain(outline, point);
  idelitemlist_impl(&outline);
  clearmsg();
  return true;
}

void freeholeplacements(zholeplacement** list) {
  while (*list != nullptr) {
    zholeplacement* r = *list;
    *list = r->next;
    if (r->hole != nullptr) ideletetree_impl(&r->hole);
    delete r;
  }
}

// Deletes the trees too, so it suits lists from holeplacementnodes. On a list from
// findcongruentelements it would delete sections of the document.
void freeplacementnodes(zplacementnode** list) {
  while (*list != nullptr) {
    zplacementnode* n = *list;
    *list = n->next;
    if (n->tree != nullptr) ideletetree_impl(&n->tree);
    delete n;
  }
}

void releaseplacementnodes(zplacementnode** list) {
  while (*list != nullptr) {
    zplacementnode* n = *list;
    *list = n->next;
    delete n;
  }
}

// Consumes the records: each tree moves to its node and the record is deleted, so the caller must
// not use or free the old list. Order is kept, while extent, exact and variant are dropped.
zplacementnode* holeplacementnodes(zholeplacement* records) {
  zplacementnode* head = nullptr;
  zplacementnode** tail = &head;
  while (records != nullptr) {
    zholeplacement* r = records;
    records = r->next;
    *tail = new zplacementnode{nullptr, r->hole, r->transform, 0};
    tail = &(*tail)->next;
    r->hole = nullptr;
    delete r;
  }
  return head;
}

zholeplacement* makeholeplacements(zdoc_tag* doc, zitemtree* hole, bool carrier, const zsize_tag& box, int mode,
                                   const zcoord_tag* point) {
  const int variants = mirrorvariants(mode);
  if (doc == nullptr || hole == nullptr || variants == 0) return nullptr;
  const bool wasok = msgok();
  float iof = 0.0f;
  // A missing or non-finite setting counts as no offset, so the hole outline then follows the
  // region itself.
  if (getrealvarbyname(doc, "FSTR.IOFF", &iof) == 0 || !std::isfinite(iof)) iof = 0.0f;
  if (wasok) clearmsg();
  const float o = iof * doc->unitscale;
  zcoord_tag ref{};
  if (point != nullptr) ref = *point;
  else if (!deepinsidepoint(hole, &ref)) return nullptr;
  zpathlist* regions = getwasteregions(doc, 2, 0.0f);
  if (wasok) clearmsg();
  // A carrier is filed by the path of cut rules round its place: the cuts
  // are gathered once for the source and every candidate.
  zitem* cuts = carrier ? getdieitemsinbox(doc, "1", nullptr) : nullptr;
  zitem* carrierpath = cuts != nullptr ? closedcarrierpath(doc, cuts, ref) : nullptr;
  if (wasok) clearmsg();
  int count = 0;
  for (zpathlist* r = regions; r != nullptr; r = r->next) ++count;
  zholeplacement* front = nullptr;
  zholeplacement** fronttail = &front;
  zholeplacement* back = nullptr;
  zholeplacement** backtail = &back;
  zpathlist* source = nullptr;
  // With fewer than two regions no source is chosen and the result is empty.
  if (count >= 2) {
    float best = 1e30f;
    for (zpathlist* r = regions; r != nullptr; r = r->next) {
      // The kind limits only which region can be the source; the comparison further down takes
      // every region that has items.
      if (r->kind < 2 || r->kind > 7 || r->items == nullptr) continue;
      zitemtree* t = treeof(icopyitemlist_impl(r->items, nullptr));
      const bool in = t != nullptr && treeholds(t, ref);
      if (t != nullptr) ideletetree_impl(&t);
      const float a = std::fabs(calcchainarea(r->items));
      // Regions can lie inside one another, so the smallest one holding the point wins: of areas
      // 400 and 90 it is the 90. The absolute value stops a negative area from winning.
      if (in && a < best) {
        best = a;
        source = r;
      }
    }
    if (source != nullptr) {
      zitem* holeitems = getsectionitemsofrule(doc, hole, -1);
      if (!mostlyclose(source->items, holeitems, 8.0f)) source = nullptr;
      idelitemlist_impl(&holeitems);
    }
  }
  if (source != nullptr) {
    // Outlines cut into pieces at crossings or one-up edges compare by
    // shape only once their continuing items are one.
    for (zpathlist* r = regions; r != nullptr; r = r->next)
      if (r->items != nullptr) mergeandclose(&r->items, kTol, 0);
    clearmsg();
    // Taken after the merge, and with large arcs split as for the candidates, so that both sides
    // of the comparison have been prepared alike.
    zitem* pattern = outlineandmarks(doc, source->items, true);
    const zsize_tag se = extentof(source->items);
    const float w = se.xmax - se.xmin;
    std::vector<zholeplacement*> all;
    // Variants form the outer loop, so every region is tried unmirrored before any mirrored
    // variant.
    for (int v = 0; v < variants; ++v) {
      for (zpathlist* r = regions; r != nullptr; r = r->next) {
        if (r->items == nullptr) continue;
        const zsize_tag re = extentof(r->items);
        // A cheap rejection before the costly comparison. Width alone can be used since no variant
        // swaps the axes: 50.00 against 50.10 is skipped, 50.00 against 50.03 goes on.
        if (std::fabs((re.xmax - re.xmin) - w) > 0.04f) continue;
        const ztransform_tag t = placing(variantmatrix(v), centre(se), centre(re));
        zitem* placed = transformed(pattern, t);
        zitem* cand = outlineandmarks(doc, r->items, true);
        bool exact = false;
        const bool same = listscongruent(placed, cand, &exact);
        idelitemlist_impl(&placed);
        idelitemlist_impl(&cand);
        if (!same) continue;
        // This is the caller's box moved to the new place, not the extent of the region.
        const zsize_tag pbox = transformedbox(box, t);
        zcoord_tag pp{};
        transpoint(ref.x, ref.y, &t, &pp);
        // Looks for a record already made for this place: its box must touch the new one and its
        // hole must hold the moved reference point. A symmetrical shape would otherwise be listed
        // once per variant.
        zholeplacement* match = nullptr;
        for (zholeplacement* e : all)
          if (e->hole != nullptr && e->extent.xmin <= pbox.xmax + kTol && pbox.xmin <= e->extent.xmax + kTol &&
              e->extent.ymin <= pbox.ymax + kTol && pbox.ymin <= e->extent.ymax + kTol && treeholds(e->hole, pp))
            match = e;
        // An earlier match stays unless it was inexact and the new one is exact. An inexact
        // variant 0 thus gives way to an exact variant 1, but an exact variant 0 remains.
        if (match != nullptr && (match->exact || !exact)) continue;
        zitem* outline = std::fabs(o) > kTol ? offsetchaincopy(o, 0, 1, r->items) : nullptr;
        clearmsg();
        // Covers both a negligible offset and an offset that produced nothing.
        if (outline == nullptr) outline = icopyitemlist_impl(r->items, nullptr);
        for (zitem* it = outline; it != nullptr; it = it->next) {
          // Only lines and Beziers are retyped and stripped of their bridge or flag settings;
          // other items keep what the region gave them.
          if (it->type != ITEM_LINE && it->type != ITEM_BEZIER) continue;
          ashdr(it)->typecode = kRuleBoardHole;
          if (it->type == ITEM_LINE) {
            asline(it)->bridgeset = 0;
            setitembridges(nullptr, it);
          } else {
            asbezier(it)->flag = 0;
          }
        }
        zholeplacement* rec = match;
        if (rec == nullptr) {
          rec = new zholeplacement{};
          all.push_back(rec);
        } else if (rec->hole != nullptr) {
          // The record is reused in place, which keeps its position in the list, so its old tree
          // has to go before the new one is stored.
          ideletetree_impl(&rec->hole);
        }
        rec->hole = treeof(outline);
        rec->transform = t;
        rec->extent = pbox;
        rec->exact = exact;
        rec->variant = v;
      }
    }
    idelitemlist_impl(&pattern);
    // Sorting waits until all variants have run, because a record's hole can be replaced until
    // then. Within each of the two groups the order of discovery is kept.
    for (zholeplacement* rec : all) {
      zcoord_tag inside{};
      if (rec->hole != nullptr) findinsidepoint(rec->hole, &inside);
      clearmsg();
      bool underhole = false;
      if (rec->hole == nullptr) {
        underhole = false;
      } else if (carrier) {
        // The path round the new place is first compared where it lies, and only then moved onto
        // the source's path.
        zitem* there = carrierpath != nullptr ? closedcarrierpath(doc, cuts, inside) : nullptr;
        bool exact = false;
        underhole = there != nullptr && listscongruent(there, carrierpath, &exact);
        if (!underhole && there != nullptr) {
          // Alike in shape at another place: compare them brought together.
          const zsize_tag a = extentof(carrierpath), b = extentof(there);
          // A pure translation between the box centres, with no mirror, whatever variant the
          // record has.
          const ztransform_tag move = placing(ztransform_tag{0, 0, 1, 0, 0, 1}, centre(b), centre(a));
          zitem* moved = transformed(there, move);
          underhole = listscongruent(moved, carrierpath, &exact);
          idelitemlist_impl(&moved);
        }
        idelitemlist_impl(&there);
      } else {
        // The place belongs to the hole only if the lookup returns the very same section, compared
        // by pointer.
        underhole = findstripinsection(doc, inside) == hole;
      }
      clearmsg();
      rec->next = nullptr;
      if (underhole) {
        *fronttail = rec;
        fronttail = &rec->next;
      } else {
        *backtail = rec;
        backtail = &rec->next;
      }
    }
  }
  // The records hold their own copies of the outlines, so the regions and cuts can be released
  // here.
  freepathlist(&regions);
  idelitemlist_impl(&cuts);
  idelitemlist_impl(&carrierpath);
  *fronttail = back;
  if (wasok) clearmsg();
  return front;
}

// The caller owns the returned list. A section that is not a block outline itself is searched for
// one.
zitem* blockoutlineitems(zitemtree* section) {
  if (!issection(section)) return nullptr;
  if (section->header->classcode == kClassBlockOutline) return getsectionitemsofrule(nullptr, section, -1);
  zitemtree* found = nullptr;
  foreachsectionentry(section, [&](zitemtree* n) {
    // The walk goes on after a hit, so the null test is what keeps the first one found.
    if (found == nullptr && issection(n) && n->header->classcode == kClassBlockOutline) found = n;
  });
  return found != nullptr ? getsectionitemsofrule(nullptr, found, -1) : nullptr;
}

zplacementnode* findcongruentelements(zdoc_tag* doc, int kind, const zitem* items, int mode, bool allvariants) {
  const int variants = mirrorvariants(mode);
  if (doc == nullptr || doc->rootsection == nullptr || items == nullptr || variants == 0) return nullptr;
  // The clears below run only if the state was ok on entry, so a message from before the call is
  // not wiped by them.
  const bool wasok = msgok();
  std::vector<zitemtree*> parents;
  if (kind == 1) {
    parents.push_back(findsection(doc, doc->rootsection, "FSTRIP:STRIPIN"));
  } else {
    parents.push_back(findsection(doc, doc->rootsection, "MSTRIP:STRIPOUT:GUL"));
    parents.push_back(findsection(doc, doc->rootsection, "MSTRIP:STRIPIN"));
  }
  if (wasok) clearmsg();
  // Arcs are left unsplit here and in the candidates alike; strip marks take part only for kind 1.
  zitem* reference = kind == 1 ? outlineandmarks(doc, items, false) : icopyitemlist_impl(items, nullptr);
  const zsize_tag re = extentof(reference);
  zplacementnode* head = nullptr;
  zplacementnode** tail = &head;
  for (zitemtree* parent : parents) {
    foreachsectionentry(parent, [&](zitemtree* s) {
      if (!issection(s)) return;
      zitem* cand = nullptr;
      if (kind == 1) {
        zitem* own = getsectionitemsofrule(doc, s, -1);
        cand = outlineandmarks(doc, own, false);
        idelitemlist_impl(&own);
      } else {
        cand = blockoutlineitems(s);
      }
      if (cand == nullptr) return;
      const zsize_tag ce = extentof(cand);
      for (int v = 0; v < variants; ++v) {
        const ztransform_tag m = variantmatrix(v);
        // The minimum corner of the reference under the matrix.
        const zsize_tag mb = transformedbox(re, m);
        ztransform_tag t = m;
        // Aligns the minimum corners. A reference from x 10 to 30 mirrors to -30 to -10; with the
        // candidate starting at 100, tx is 130, so 10 lands on 120 and 30 on 100.
        t.tx = ce.xmin - mb.xmin;
        t.ty = ce.ymin - mb.ymin;
        if (listsmatch(reference, &t, 0.02f, cand)) {
          *tail = new zplacementnode{nullptr, s, t, 0};
          tail = &(*tail)->next;
          // Without this stop a symmetrical section yields one node per matching variant, all
          // pointing to the same tree.
          if (!allvariants) break;
        }
      }
      idelitemlist_impl(&cand);
    });
  }
  idelitemlist_impl(&reference);
  if (wasok) clearmsg();
  return head;
}

zitemtree* findholeofitems(zdoc_tag* doc, zitemtree* tree) {
  if (doc == nullptr || doc->rootsection == nullptr || tree == nullptr) return nullptr;
  zitemtree* stripin = findsection(doc, doc->rootsection, "FSTRIP:STRIPIN");
  clearmsg();
  zcoord_tag p{};
  // One inner point decides the result; the shapes are not compared, so the hole found may differ
  // in outline from the tree.
  findinsidepoint(tree, &p);
  clearmsg();
  zitemtree* found = nullptr;
  foreachsectionentry(stripin, [&](zitemtree* n) {
    if (found == nullptr && issection(n) && pointinloop(&p, n, kTol) == 1) found = n;
  });
  return found;
}

// The footprint tree is only temporary, while the returned hole is a section of the document and
// must not be freed. An empty footprint gives null.
zitemtree* findholeofelement(zdoc_tag* doc, zitemtree* element) {
  zitem* fp = sectionfootprint(element, 0.0f, 0.0f);
  zitemtree* t = treeof(fp);
  zitemtree* hole = findholeofitems(doc, t);
  if (t != nullptr) ideletetree_impl(&t);
  return hole;
}
