// Carriers: the rules that hold a female hole's waste piece in the board,
// made where a carrier line (rule 94) crosses one hole twice, with their
// end profiles and lengths from the board settings.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/congruence.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/stripservices.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "korvid/context.h"
#include "core/ws/tempdocs.h"
#include "mfg/stripping/femaleboard.h"
#include "mfg/stripping/stripping.h"
#include "mfg/stripping/stripvars.h"

namespace {

// Lengths, gaps and offsets at or below this count as zero throughout, so pieces shorter than it
// are dropped and points this close to the carrier line lie on it.
constexpr float kTol = 0.005f;
constexpr int16_t kRuleCarrier = 179;
constexpr int16_t kRuleCarrierEnd = 210;
constexpr int16_t kRuleCarrierLine = 94;

// Looks a section up by its path and gives null when the document or its root is missing. The
// message is cleared after the lookup because an absent section is an ordinary outcome here, which
// callers handle by testing for null.
zitemtree* pathof(zdoc_tag* doc, const char* path) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* n = findsection(doc, doc->rootsection, path);
  clearmsg();
  return n;
}

int16_t codeof(const zitem* it) { return static_cast<const zitemhdr*>(it)->typecode; }

// Makes a straight item from a to b carrying the given rule code and pointage. The new item
// belongs to the caller.
zlineitem* ruleline(zcoord_tag a, zcoord_tag b, int16_t rule, int16_t pointage) {
  zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
  l->typecode = rule;
  l->pointage = pointage;
  return l;
}

// Line copies of the section's items of the listed rules, as chains.
std::vector<zitem*> sectionchains(zitemtree* section, std::initializer_list<int> rules) {
  std::vector<zitem*> out;
  if (section == nullptr) return out;
  // The chains are built from copies, so callers may reorder or free them without touching the
  // section, and must free them when done.
  zitem* items = nullptr;
  zitem* tail = nullptr;
  struct walk {
    static void node(zitemtree* n, std::initializer_list<int> rules, zitem** items, zitem** tail) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        if (n->item == nullptr || n->item->type != ITEM_LINE) return;
        for (int r : rules)
          if (codeof(n->item) == r) {
            zitem* c = icopyitem_impl(n->item);
            // The copy is cut loose from whatever followed the leaf's item, so that the append
            // links exactly one item.
            c->next = nullptr;
            appenditemtail(c, items, tail);
            return;
          }
        return;
      }
      node(n->left, rules, items, tail);
      node(n->right, rules, items, tail);
    }
  };
  walk::node(section->left, rules, &items, &tail);
  walk::node(section->right, rules, &items, &tail);
  if (items == nullptr) return out;
  zitemgroup* chains = makeitemchains(nullptr, 2, items);
  for (zitemgroup* g = chains; g != nullptr; g = g->next) {
    if (g->items != nullptr) out.push_back(g->items);
    // The chain now belongs to the returned vector, so the group has to let go of it before the
    // groups are freed.
    g->items = nullptr;
  }
  freeitemgroups(chains);
  return out;
}

// Returns the first line item of the rule in list order, not the lowest one. The two outputs are
// the y bounds over all matching items together. With no match it returns null and both bounds are
// 0, so callers that add the low bound to a distance are left with that distance unchanged.
zitem* lowestitemsofrule(zitem* list, int16_t rule, float* lowest, float* highest) {
  zsize_tag e{};
  clearextent(&e);
  zitem* found = nullptr;
  for (zitem* it = list; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE && codeof(it) == rule) {
      zsize_tag ie{};
      itemlistextent(it, &ie);
      unionextent(&ie, &e);
      if (found == nullptr) found = it;
    }
  *lowest = found != nullptr ? e.ymin : 0.0f;
  *highest = found != nullptr ? e.ymax : 0.0f;
  return found;
}

// The profile placed at an end: its local y runs outward, its x across,
// mirrored by the flag.
zitem* placeprofile(const zitem* profile, zcoord_tag at, zcoord_tag outward, int flag) {
  zitem* copy = icopyitemlist_impl(profile, nullptr);
  // This is outward turned a quarter to the right, so flag 0 is a pure rotation and flag 1 a
  // mirror image. With outward (0,1) placed at (10,10), local (2,3) lands on (12,13) with flag 0
  // and on (8,13) with flag 1.
  zcoord_tag across{outward.y, -outward.x};
  if (flag != 0) across = {-across.x, -across.y};
  const ztransform_tag t{at.x, at.y, across.x, outward.x, across.y, outward.y};
  itransitemlist_impl(&t, copy);
  return copy;
}

// The carrier line cut where it leaves the hole: pieces inside keep the
// carrier rule, pieces outside become end pieces without pointage.
zitem* clipcarrierline(zdoc_tag* doc, zlineitem* line, zcoord_tag middle) {
  // The hole is looked up at the carrier's middle, which lies between its two crossings; the board
  // outline stands in when no hole is found there. With neither, the line goes back whole. The
  // function takes over the line it is given: it either returns that item or frees it and returns
  // the pieces.
  zitemtree* hole = findlowerholeat(doc, middle);
  if (hole == nullptr) hole = pathof(doc, ":FSTRIP:STRIPOUT:DIE");
  if (hole == nullptr) return line;
  zitem* outline = nullptr;
  struct walk {
    static void node(zitemtree* n, zitem** out) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        if (n->item != nullptr && n->item->type == ITEM_LINE) {
          zitem* c = icopyitem_impl(n->item);
          c->next = nullptr;
          appenditem(out, c);
        }
        return;
      }
      node(n->left, out);
      node(n->right, out);
    }
  };
  walk::node(hole->left, &outline);
  walk::node(hole->right, &outline);
  const zgeomline g = line->geom;
  // Cuts are distances from the line's start. Seeding them with both ends means a line that
  // crosses nothing still comes out as one piece.
  std::vector<float> cuts{0.0f, g.length};
  for (const zitem* it = outline; it != nullptr; it = it->next) {
    int16_t n = 0;
    zcoord_tag p1{}, p2{};
    intwithin(&g, &asline(it)->geom, kTol, &n, &p1, &p2);
    clearmsg();
    for (int k = 0; k < n; ++k) {
      const zcoord_tag p = k == 0 ? p1 : p2;
      // Crossings arrive in outline order rather than in order along the line, hence the sort
      // before pieces are formed.
      cuts.push_back(std::hypot(p.x - g.startx, p.y - g.starty));
    }
  }
  std::sort(cuts.begin(), cuts.end());
  zitemtree* tree = nullptr;
  treefromchain(doc, outline, &tree);
  clearmsg();
  zitem* out = nullptr;
  for (size_t k = 0; k + 1 < cuts.size(); ++k) {
    // A crossing at a corner is reported by both outline items that meet there, which gives two
    // nearly equal cuts. On a line of length 10 the cuts 0, 2, 2, 8, 10 yield the pieces 0-2, 2-8
    // and 8-10, and the empty one between the two 2s is dropped here.
    if (cuts[k + 1] - cuts[k] < kTol) continue;
    zcoord_tag a{}, b{}, m{};
    ipointonline_impl(&g, cuts[k], &a);
    ipointonline_impl(&g, cuts[k + 1], &b);
    ipointonline_impl(&g, (cuts[k] + cuts[k + 1]) * 0.5f, &m);
    // The piece's midpoint decides for the whole piece, as no outline crossing lies between its
    // ends. If no loop could be built from the outline, the pieces all count as inside and keep
    // the carrier rule.
    const bool inside = tree == nullptr || pointinloop(&m, tree, kTol) < 2;
    clearmsg();
    appenditem(&out, ruleline(a, b, inside ? line->typecode : kRuleCarrierEnd, inside ? line->pointage : 0));
  }
  if (tree != nullptr) ideletetree_impl(&tree);
  zitem* l = line;
  ideleteitem_impl(&l);
  return out;
}

}  // namespace

// Builds the end profile in local coordinates, where y = 0 is the outermost level of the carrier
// rule and negative y runs back towards the carrier's middle. Pointage is read and written: it
// goes in as the wanted code, and a worksheet's own carrier rule replaces it. Profilelength is the
// length the profile adds beyond the distance at which it is placed. Null means no profile;
// otherwise the caller owns the list.
zitem* makecarrierprofile(zdoc_tag* doc, float width, float radius, const char* worksheet, int* pointage,
                          float* profilelength) {
  (void)doc;
  *profilelength = 0.0f;
  if (worksheet != nullptr && worksheet[0] != '\0') {
    zitem* items = loadtemplines(worksheet);
    clearmsg();
    if (items == nullptr) return nullptr;
    float low = 0.0f;
    float high = 0.0f;
    zitem* first = lowestitemsofrule(items, kRuleCarrier, &low, &high);
    if (first != nullptr) *pointage = asline(first)->pointage;
    translateitems(items, 0.0f, -high);
    // Carrier and end rules are split off, ordered and measured first. The worksheet's remaining
    // items are appended only after the measurement, so they are placed with the profile but do
    // not add to its length.
    zitem* run = extractitemsbyrule(kRuleCarrier, &items);
    zitem* ends = extractitemsbyrule(kRuleCarrierEnd, &items);
    iappitemlist_impl(ends, &run);
    orderchainsfrom({0, 0}, &run);
    // The lowest y is negative by the depth to which the profile reaches back, a stretch already
    // covered by the placing distance. A run 10 long that reaches down to -3 therefore adds 7.
    zsize_tag e{};
    itemlistextent(run, &e);
    *profilelength = listlength(run) + (run != nullptr ? e.ymin : 0.0f);
    iappitemlist_impl(items, &run);
    return run;
  }
  // Written as a negated test so that a width that is not a number is refused as well.
  if (!(width > kTol)) return nullptr;
  zitem* run = nullptr;
  const float r = radius > kTol ? radius : 0.0f;
  if (r > 0.0f) {
    const zcoord_tag s{0, -r};
    // Midpoint of a quarter circle about (r, -r), with 0.7071 as the cosine of 45 degrees. The arc
    // leaves (0, -r) in the direction of the carrier line and reaches (r, 0) in the direction of
    // the flap, so both joints are smooth.
    const zcoord_tag m{r * (1.0f - 0.70710678f), -r * (1.0f - 0.70710678f)};
    const zcoord_tag e{r, 0};
    zlineitem* arc = newlinexy(0, -r, r, 0);
    arc3points(&s, &m, &e, &arc->geom);
    arc->typecode = kRuleCarrier;
    arc->pointage = static_cast<int16_t>(*pointage);
    appenditem(&run, arc);
  }
  // The flap covers what the arc leaves of the width. With width 5 and radius 2 the arc is 3.14
  // long and the flap 3; less the radius, by which the straight line is shortened, the profile
  // length is 4.14. If the radius uses up the width, the arc stands alone.
  if (width - r > kTol) appenditem(&run, ruleline({r, 0}, {width, 0}, kRuleCarrier, static_cast<int16_t>(*pointage)));
  *profilelength = listlength(run) - r;
  return run;
}

// Joins the items into chains and strings these together greedily: starting at the given point,
// the chain with the nearest free end comes next, turned round if that end is its last, and the
// search goes on from where it finishes. The list is replaced in place, and an empty one is left
// as it is.
void orderchainsfrom(zcoord_tag point, zitem** list) {
  if (*list == nullptr) return;
  zitemgroup* chains = makeitemchains(nullptr, 2, *list);
  *list = nullptr;
  std::vector<zitem*> left;
  for (zitemgroup* g = chains; g != nullptr; g = g->next) {
    if (g->items != nullptr) left.push_back(g->items);
    g->items = nullptr;
  }
  freeitemgroups(chains);
  zcoord_tag at = point;
  std::vector<bool> used(left.size(), false);
  for (size_t taken = 0; taken < left.size(); ++taken) {
    size_t best = 0;
    float bestd = 1e30f;
    bool reverse = false;
    for (size_t k = 0; k < left.size(); ++k) {
      if (used[k]) continue;
      zcoord_tag s{}, e{};
      chainends(left[k], &s, &e);
      const float ds = std::hypot(s.x - at.x, s.y - at.y);
      const float de = std::hypot(e.x - at.x, e.y - at.y);
      if (ds < bestd) {
        bestd = ds;
        best = k;
        reverse = false;
      }
      // The strict comparison lets the start win a tie, so a closed chain keeps its direction.
      if (de < bestd) {
        bestd = de;
        best = k;
        reverse = true;
      }
    }
    used[best] = true;
    zitem* chain = left[best];
    if (reverse) reverseitemlist(&chain);
    zcoord_tag s{};
    // Read after the possible reversal, so that the next search begins at the end where this chain
    // really finishes.
    chainends(chain, &s, &at);
    iappitemlist_impl(chain, list);
  }
}

// Adds a worksheet name to the document's semicolon-separated list unless it is there already,
// ignoring case. identifyworksheet tries the names in this list, so a worksheet missing from it
// cannot be recognised on an existing carrier.
void addcarrierws(zdoc_tag* doc, const char* name) {
  if (name == nullptr || name[0] == '\0') return;
  char list[4095];
  stripvars::text(doc, "FSTR.CARRY.WSLST$", list, 4094);
  std::string all(list);
  size_t at = 0;
  while (at <= all.size()) {
    const size_t end = std::min(all.find(';', at), all.size());
    const std::string entry = all.substr(at, end - at);
    // Comparing the sizes first keeps a name from matching an entry that merely begins with it,
    // such as AB against ABC.
    if (entry.size() == std::strlen(name) && strncasecmp(entry.c_str(), name, entry.size()) == 0) return;
    at = end + 1;
  }
  const std::string grown = all.empty() ? std::string(name) : all + ";" + name;
  // A list that would outgrow the buffer used to read it back is left as it was, and the new name
  // is not recorded.
  if (grown.size() >= 4095) return;
  stripvars::puttext(doc, "FSTR.CARRY.WSLST$", grown.c_str());
}

// Builds one whole carrier through a and b, reaching e past both points: the line clipped at the
// hole, with a copy of the profile at each end. The profile is only copied and stays with the
// caller. Null is returned when a and b coincide, since the direction is then undefined.
zitem* makecarrierrule(zdoc_tag* doc, zcoord_tag a, zcoord_tag b, float e, const zitem* profile, int pointage,
                       int startflag, int endflag) {
  const float len = std::hypot(b.x - a.x, b.y - a.y);
  if (!(len > kTol)) return nullptr;
  const zcoord_tag u{(b.x - a.x) / len, (b.y - a.y) / len};
  float d = e;
  if (profile != nullptr) {
    float low = 0.0f;
    float high = 0.0f;
    lowestitemsofrule(const_cast<zitem*>(profile), kRuleCarrier, &low, &high);
    // The low bound is zero or negative, so the straight line stops short by the profile's depth
    // and the profile covers the rest. With e = 5 and an end radius of 2 the line ends 3 past the
    // point and the arc carries on to 5.
    d = e + low;
  }
  const zcoord_tag s{a.x - d * u.x, a.y - d * u.y};
  const zcoord_tag t{b.x + d * u.x, b.y + d * u.y};
  zlineitem* line = ruleline(s, t, kRuleCarrier, static_cast<int16_t>(pointage));
  zitem* out = clipcarrierline(doc, line, {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f});
  if (profile != nullptr) {
    zitem* first = placeprofile(profile, {a.x - e * u.x, a.y - e * u.y}, {-u.x, -u.y}, startflag);
    // A profile runs from the line outward. Turning the start one round makes the list read in one
    // direction, from the start's outer end through the line to the far end.
    reverseitemlist(&first);
    iappitemlist_impl(out, &first);
    out = first;
    iappitemlist_impl(placeprofile(profile, {b.x + e * u.x, b.y + e * u.y}, u, endflag), &out);
  }
  return out;
}

// Makes carriers for one hole, or rebuilds them for the inner holes, the board outline or both,
// and returns how many were made. With a hole given, new carriers are added and the existing ones
// stay. In the other modes the section concerned is emptied first. Changes are recorded for undo,
// but no undo step is opened here.
int makecarriers(zdoc_tag* doc, zitemtree* hole, zitemtree* other, bool withoutline, const zlowerboardparams* p) {
  zitemtree* carry = pathof(doc, ":FSTRIP:CARRY");
  zitemtree* carryout = pathof(doc, ":FSTRIP:CARRYOUT");
  if (carry == nullptr || carryout == nullptr) return 0;
  // Leaving at this point when the document has no carrier lines keeps the existing carriers, as
  // no section has been emptied yet.
  zitem* lines = collectdieitems(doc, "94", nullptr);
  if (lines == nullptr) return 0;
  const float pnt = p->carrypointage;
  // Items hold pointage as a whole number, so 1.5 is stored as code 255. readcarrieritems turns
  // the code back into 1.5.
  int pointage = std::fabs(pnt - 1.5f) < 0.1f ? 255 : static_cast<int>(pnt);
  float profilelength = 0.0f;
  zitem* profile = makecarrierprofile(doc, p->carryflap, p->carryblend, p->carryendws, &pointage, &profilelength);

  std::vector<zitem*> chains;
  if (hole != nullptr) {
    chains = sectionchains(hole, {175, 176});
  } else {
    if (other != nullptr) {
      chains = sectionchains(pathof(doc, ":FSTRIP:STRIPIN"), {176});
      // The section is saved for undo before its contents go. The node itself stays in use, as new
      // carriers are added under it below.
      undosavesection(doc, carry);
      freetreenode(carry);
    }
    // A new board outline gets its own carriers whether or not the holes
    // were rebuilt with it.
    if (withoutline) {
      std::vector<zitem*> edge = sectionchains(pathof(doc, ":FSTRIP:STRIPOUT:DIE"), {175});
      chains.insert(chains.end(), edge.begin(), edge.end());
      undosavesection(doc, carryout);
      freetreenode(carryout);
    }
  }
  int made = 0;
  for (zitem* n = lines; n != nullptr; n = n->next) {
    if (n->type != ITEM_LINE) continue;
    zgeomline g = asline(n)->geom;
    const bool horizontal = std::fabs(g.starty - g.endy) <= kTol;
    // The line reaches up to 8 beyond its ends for its crossings.
    const float len = g.length;
    if (!(len > kTol)) continue;
    const zcoord_tag u{(g.endx - g.startx) / len, (g.endy - g.starty) / len};
    zcoord_tag s{g.startx - 8 * u.x, g.starty - 8 * u.y};
    zcoord_tag e{g.endx + 8 * u.x, g.endy + 8 * u.y};
    zgeomline reach{};
    makegeomline(&s, &e, &reach);
    zsize_tag ne{};
    segmentextent(&reach, &ne);
    struct hit {
      float key;
      zcoord_tag point;
      int chain;
    };
    bool any = false;
    hit least{}, most{};
    for (size_t c = 0; c < chains.size(); ++c) {
      zsize_tag ce{};
      itemlistextent(chains[c], &ce);
      // A cheap test on the bounding extents spares the item-by-item intersection for chains
      // nowhere near the line.
      if (!extentsoverlap(&ce, &ne)) continue;
      for (const zitem* it = chains[c]; it != nullptr; it = it->next) {
        int16_t k = 0;
        zcoord_tag p1{}, p2{};
        intwithin(&reach, &asline(it)->geom, kTol, &k, &p1, &p2);
        clearmsg();
        for (int q = 0; q < k; ++q) {
          const zcoord_tag x = q == 0 ? p1 : p2;
          // Distance along the carrier line from its drawn start. It is negative for a crossing
          // found in the stretch before that start. Rebuilding the point from it puts the crossing
          // exactly on the line.
          const float along = (x.x - g.startx) * u.x + (x.y - g.starty) * u.y;
          const zcoord_tag proj{g.startx + along * u.x, g.starty + along * u.y};
          // Horizontal lines are ordered along their drawn direction, others by height. A carrier
          // that is not horizontal therefore runs from its lower crossing to its upper one however
          // its line was drawn.
          const float key = horizontal ? along : proj.y;
          const hit h{key, proj, static_cast<int>(c)};
          if (!any || key < least.key) least = h;
          if (!any || key > most.key) most = h;
          any = true;
        }
      }
    }
    // The two outermost crossings must belong to the same chain. A line that enters one hole and
    // leaves through another gets no carrier, while chains crossed in between do not matter.
    if (!any || least.chain != most.chain) continue;
    const float gap = std::hypot(most.point.x - least.point.x, most.point.y - least.point.y);
    // A single crossing is both least and most, which leaves a gap of zero and no carrier.
    if (!(gap > kTol)) continue;
    float ext = p->carryextension;
    if (p->carryendws[0] != '\0' && profile != nullptr) {
      float low = 0.0f;
      float high = 0.0f;
      lowestitemsofrule(profile, kRuleCarrier, &low, &high);
      // The extension has to be at least as deep as the worksheet's carrier rule, or the profile
      // would reach back past the edge of the hole.
      ext = std::max(ext, high - low);
      addcarrierws(doc, p->carryendws);
    }
    // The full length: the gap plus the extension on both sides, raised to the minimum if it falls
    // below.
    float h = std::max(2 * ext + gap, p->carryminimum);
    const float r = p->carryround;
    if (r > kTol) {
      // Rounds the tip-to-tip length up to a multiple of r; subtracting the tolerance keeps an
      // exact multiple from moving up a step. With r = 0.5, 10.2 becomes 10.5 and 10 stays 10.
      if (p->carrylengthtype == 1) h = std::floor((r + h - kTol) / r) * r;
      else h = std::floor((h + 2 * profilelength + r - kTol) / r) * r - 2 * profilelength;
    }
    // The excess over the gap is shared equally by both ends. The two profiles face opposite ways,
    // so it takes opposite flags to lay them on the same side of the line.
    zitem* items = makecarrierrule(doc, least.point, most.point, (h - gap) * 0.5f, profile, pointage,
                                   p->carrydirection, 1 - p->carrydirection);
    if (items == nullptr) continue;
    // The rule of the chain's first item decides where the carrier goes: those across the fixed
    // board outline are kept apart from those across holes, so that either set can be rebuilt
    // alone.
    zitemtree* target = codeof(chains[least.chain]) == kRuleBoardFixed ? carryout : carry;
    int index = 0;
    const int number = tenstepnumber(target, &index);
    char name[16];
    std::snprintf(name, sizeof name, "C%d", index);
    zitemtree* section = addboardsection(target, name, number, kBoardClassGroup);
    insertitems(doc, items, section, 29900);
    clearmsg();
    undorecordnode(doc, section);
    ++made;
  }
  // The chains, lines and profile are working copies; the carriers inserted above were built from
  // copies of their own.
  for (zitem*& c : chains) idelitemlist_impl(&c);
  idelitemlist_impl(&lines);
  idelitemlist_impl(&profile);
  return made;
}

namespace {

// The selected carrier sections: entries of ":FSTRIP:CARRY" or
// ":FSTRIP:CARRYOUT" named by the selection (a section selected itself, or
// selected inside its parent).
std::vector<zitemtree*> selectedcarriers(zdoc_tag* doc, zselitemref* selection) {
  std::vector<zitemtree*> out;
  zitemtree* carry = pathof(doc, ":FSTRIP:CARRY");
  zitemtree* carryout = pathof(doc, ":FSTRIP:CARRYOUT");
  // The same carrier can be reached both through its parent's range and by itself. Keeping it once
  // matters because SetCarrierProperties rebuilds each entry.
  auto add = [&](zitemtree* n) {
    if (n == nullptr || n->header == nullptr) return;
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  };
  for (zselitemref* r = selection; r != nullptr; r = r->next) {
    zitemtree* s = r->env.node;
    if (s == nullptr) continue;
    if (s == carry || s == carryout) {
      // When the parent section is selected, its ranges name entry numbers, and the carriers whose
      // number falls within one of them are taken.
      for (zitemrangenode* range = r->ranges; range != nullptr; range = range->next)
        foreachsectionentry(s, [&](zitemtree* n) {
          if (n->header != nullptr && n->firstnum >= range->from && n->firstnum <= range->to) add(n);
        });
      continue;
    }
    zitemtree* parent = s->header != nullptr ? s->header->parentnode : nullptr;
    if (parent == carry || parent == carryout) add(s);
  }
  return out;
}

// A carrier read back from its items: the straight carrier line through
// its centre, and the end profiles beside it.
struct carrierread {
  zcarrierproperties props;
  zcoord_tag centre;
  // Unit vector along the line, turned to point upward, or to the right for a horizontal carrier.
  // "Upper" below means the end it points to.
  zcoord_tag direction;
  float profilelength;
  // The items that do not belong to the straight line. Whoever calls readcarrieritems must free
  // them after a successful read.
  zitem* profile;
};

// The end profile's copy laid at the carrier's tip as its maker lays it
// (either side of the line) falls on the carrier's own items, item for item.
bool profilefits(const zitem* profile, const zitem* carrier, zcoord_tag tip, zcoord_tag outward) {
  float low = 0.0f;
  float high = 0.0f;
  lowestitemsofrule(const_cast<zitem*>(profile), kRuleCarrier, &low, &high);
  // Undoes the shortening applied by makecarrierrule: the tip is where the straight line ends, and
  // the profile's origin lies its depth further out. With a low bound of -2 the origin is 2 beyond
  // the tip.
  const zcoord_tag at{tip.x - low * outward.x, tip.y - low * outward.y};
  for (int flag : {0, 1}) {
    zitem* placed = placeprofile(profile, at, outward, flag);
    bool all = placed != nullptr;
    for (const zitem* p = placed; p != nullptr && all; p = p->next) {
      bool found = false;
      // The test runs one way: each profile item must be found on the carrier, but further items
      // there, such as the line and the other end, do not spoil the fit.
      for (const zitem* c = carrier; c != nullptr && !found; c = c->next) found = sameitemtol(p, c, 0.01f);
      all = found;
    }
    idelitemlist_impl(&placed);
    if (all) return true;
  }
  return false;
}

// The end worksheet of a carrier: the built profile first, then each name
// of the document's list, made with the carrier's width and end radius;
// the first that fits names it, none leaves the name empty.
void identifyworksheet(zdoc_tag* doc, const zitem* carrier, zcoord_tag tip, int code, carrierread* out) {
  zcarrierproperties& p = out->props;
  std::vector<std::string> names{""};
  char list[4095];
  stripvars::text(doc, "FSTR.CARRY.WSLST$", list, 4094);
  const std::string all(list);
  for (size_t at = 0; at < all.size();) {
    const size_t end = std::min(all.find(';', at), all.size());
    if (end > at) names.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  for (const std::string& name : names) {
    // Set afresh for each candidate, because makecarrierprofile overwrites it with the worksheet's
    // own pointage.
    int pointage = code;
    float length = 0.0f;
    zitem* candidate = makecarrierprofile(doc, p.width, p.endradius, name.c_str(), &pointage, &length);
    bool fits = false;
    if (candidate == nullptr) {
      // No profile is the right answer only for a plain carrier without width. A listed worksheet
      // that cannot be loaded is passed over.
      fits = name.empty() && p.width < kTol;
    } else {
      float low = 0.0f;
      float high = 0.0f;
      const bool ruled = lowestitemsofrule(candidate, kRuleCarrier, &low, &high) != nullptr;
      // A worksheet that brings its own carrier rule must also agree in pointage, so two
      // worksheets of the same shape can still be told apart.
      fits = (!ruled || pointage == code) && profilefits(candidate, carrier, tip, out->direction);
    }
    idelitemlist_impl(&candidate);
    if (!fits) continue;
    std::snprintf(p.worksheet, sizeof p.worksheet, "%s", name.c_str());
    p.usesworksheet = name.empty() ? 0 : 1;
    out->profilelength = length;
    return;
  }
}

// Works out a carrier's properties from its drawn items alone. It separates the straight line from
// the end items, measures both and then looks for the matching worksheet. It returns false, with
// nothing left to free, if the section has no straight carrier rule.
bool readcarrieritems(zdoc_tag* doc, zitemtree* section, int lengthtype, carrierread* out) {
  std::memset(&out->props, 0, sizeof out->props);
  out->props.lengthtype = lengthtype;
  out->profile = nullptr;
  out->profilelength = 0.0f;
  zitem* items = nullptr;
  struct walk {
    static void node(zitemtree* n, zitem** items) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        if (n->item != nullptr && n->item->type == ITEM_LINE) {
          zitem* c = icopyitem_impl(n->item);
          c->next = nullptr;
          appenditem(items, c);
        }
        return;
      }
      node(n->left, items);
      node(n->right, items);
    }
  };
  walk::node(section->left, &items);
  walk::node(section->right, &items);
  // Kept whole for telling the end worksheet.
  zitem* all = icopyitemlist_impl(items, nullptr);
  // The carrier line: the longest straight carrier item.
  const zlineitem* longest = nullptr;
  for (const zitem* it = items; it != nullptr; it = it->next)
    if (codeof(it) == kRuleCarrier && !(asline(it)->geom.radius > 0.0f) &&
        (longest == nullptr || asline(it)->geom.length > longest->geom.length))
      longest = asline(it);
  if (longest == nullptr) {
    idelitemlist_impl(&items);
    idelitemlist_impl(&all);
    return false;
  }
  // This refers into an item that the walk below frees, so the direction and origin needed later
  // are copied out first.
  const zgeomline& g = longest->geom;
  zcoord_tag u{(g.endx - g.startx) / g.length, (g.endy - g.starty) / g.length};
  // Fixes one direction whichever way the line was drawn, so that first and second side mean the
  // same ends on each read.
  if (u.y < 0.0f || (std::fabs(u.y) < 1e-6f && u.x < 0.0f)) u = {-u.x, -u.y};
  const zcoord_tag o{g.startx, g.starty};
  // Read now: the walk below frees the carrier items, the longest with them.
  const int16_t pointage = longest->pointage;
  // Items on the line (carrier and end pieces) give its extent along it.
  float lo = 1e30f, hi = -1e30f;
  zitem* profile = nullptr;
  for (zitem* it = items; it != nullptr;) {
    zitem* next = it->next;
    // Each item is detached before it is either freed or moved to the profile list; next was saved
    // for the loop.
    it->next = nullptr;
    const zgeomline& h = asline(it)->geom;
    auto along = [&](float x, float y) { return (x - o.x) * u.x + (y - o.y) * u.y; };
    auto across = [&](float x, float y) { return (x - o.x) * u.y - (y - o.y) * u.x; };
    // Both ends must lie on the line. Arcs are left out even when their ends do.
    const bool online = !(h.radius > 0.0f) && std::fabs(across(h.startx, h.starty)) <= kTol &&
                        std::fabs(across(h.endx, h.endy)) <= kTol;
    if (online && (codeof(it) == kRuleCarrier || codeof(it) == kRuleCarrierEnd)) {
      lo = std::min({lo, along(h.startx, h.starty), along(h.endx, h.endy)});
      hi = std::max({hi, along(h.startx, h.starty), along(h.endx, h.endy)});
      ideleteitem_impl(&it);
    } else {
      appenditem(&profile, it);
    }
    it = next;
  }
  out->direction = u;
  out->centre = {o.x + (lo + hi) * 0.5f * u.x, o.y + (lo + hi) * 0.5f * u.y};
  out->props.pointage = pointage == 255 ? 1.5f : static_cast<float>(pointage);
  // The length as the setter takes it back: tip to tip, or for length type 2
  // along the rule with one end profile at each end (the upper one counted
  // twice, as the carrier is made symmetric).
  const float half = (hi - lo) * 0.5f;
  const float mid = (lo + hi) * 0.5f;
  float top = half;
  float run = half;
  // The upper end's run past the line: a built end is an arc at the tip and
  // a flap, and only then does the carrier have an end radius.
  int upper = 0;
  const zgeomline* attip = nullptr;
  float tipgap = 1e30f;
  for (const zitem* it = profile; it != nullptr; it = it->next) {
    if (codeof(it) != kRuleCarrier && codeof(it) != kRuleCarrierEnd) continue;
    const zgeomline& h = asline(it)->geom;
    const float s = (h.startx - o.x) * u.x + (h.starty - o.y) * u.y - mid;
    const float t = (h.endx - o.x) * u.x + (h.endy - o.y) * u.y - mid;
    // Items whose middle lies in the lower half are skipped, as the upper end alone is measured
    // and then doubled.
    if (s + t <= 0.0f) continue;
    // Top is the farthest reach from the middle and run the length travelled along the rule. For a
    // line from 0 to 10 with a radius 2, width 5 end, top is 5 + 2 = 7, giving length 14, and run
    // is 5 + 3.14 + 3 = 11.14, giving 22.28 for length type 2.
    top = std::max({top, s, t});
    run += h.length;
    ++upper;
    const float gap = std::min(std::hypot(h.startx - o.x - hi * u.x, h.starty - o.y - hi * u.y),
                               std::hypot(h.endx - o.x - hi * u.x, h.endy - o.y - hi * u.y));
    if (gap < tipgap) {
      tipgap = gap;
      attip = &h;
    }
  }
  // Exactly two items with the arc nearest the tip is the shape makecarrierprofile builds. Other
  // ends report a radius of 0.
  if (upper == 2 && attip != nullptr && attip->radius > 0.0f) out->props.endradius = attip->radius;
  out->props.length = 2.0f * (lengthtype == 2 ? run : top);
  // End profiles: their reach across the line, and at each end the side
  // its carrier rule lies on (the middle of its reach across the line), or
  // failing that the side of all its items; the line itself is at 0.
  float width = 0.0f;
  float reach[2][2][2] = {{{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}};  // [end][carrier rule only][min, max]
  for (const zitem* it = profile; it != nullptr; it = it->next) {
    const zgeomline& h = asline(it)->geom;
    const float a = ((h.startx + h.endx) * 0.5f - out->centre.x) * u.x + ((h.starty + h.endy) * 0.5f - out->centre.y) * u.y;
    // Index 0 is the upper end, so firstside describes the upper end and secondside the lower one.
    const int end = a > 0.0f ? 0 : 1;
    for (float x : {(h.startx - out->centre.x) * u.y - (h.starty - out->centre.y) * u.x,
                    (h.endx - out->centre.x) * u.y - (h.endy - out->centre.y) * u.x}) {
      width = std::max(width, std::fabs(x));
      for (int only = 0; only < 2; ++only) {
        if (only == 1 && codeof(it) != kRuleCarrier) continue;
        reach[end][only][0] = std::min(reach[end][only][0], x);
        reach[end][only][1] = std::max(reach[end][only][1], x);
      }
    }
  }
  int sides[2] = {-1, -1};
  for (int end = 0; end < 2; ++end)
    for (int only : {1, 0}) {
      // The sum of both bounds is twice the middle, and its sign is enough. A reach of 0 to 5
      // gives 5, hence side 1, to the right when looking along the direction. Too near zero, the
      // wider set of items is tried, and failing that the side stays -1.
      const float middle = reach[end][only][0] + reach[end][only][1];
      if (middle > kTol) sides[end] = 1;
      else if (middle < -kTol) sides[end] = 0;
      else continue;
      break;
    }
  out->props.width = width;
  out->props.firstside = sides[0];
  out->props.secondside = sides[1];
  out->props.usesworksheet = 0;
  out->props.worksheet[0] = '\0';
  out->profilelength = 0.0f;
  out->profile = profile;
  const zcoord_tag tip{o.x + hi * u.x, o.y + hi * u.y};
  // Comes last because it builds its candidates from the width and end radius set above, and
  // overwrites the empty worksheet defaults when one fits.
  identifyworksheet(doc, all, tip, pointage, out);
  idelitemlist_impl(&all);
  return true;
}

}  // namespace

// Merges the properties of the selected carriers. The first readable one fills the result, and a
// width, length or radius that differs in a later one becomes -1, which SetCarrierProperties takes
// as "leave alone". Returns 0 if no carrier could be read.
int GetCarrierProperties(zdoc_tag* doc, zselitemref* selection, zcarrierproperties* out) {
  if (doc == nullptr || out == nullptr) return 0;
  const int lengthtype = stripvars::whole(doc, "FSTR.CARRY.LENTYP");
  bool first = true;
  for (zitemtree* c : selectedcarriers(doc, selection)) {
    carrierread r{};
    if (!readcarrieritems(doc, c, lengthtype, &r)) continue;
    idelitemlist_impl(&r.profile);
    const zcarrierproperties& p = r.props;
    if (first) {
      *out = p;
      first = false;
      continue;
    }
    if (std::strcmp(out->worksheet, p.worksheet) != 0) {
      out->usesworksheet = -1;
      if (out->worksheet[0] == '\0') std::memcpy(out->worksheet, p.worksheet, sizeof out->worksheet);
    }
    // Once a field is -1 it stays so, since measured values are not negative and keep differing
    // from it.
    auto differ = [](float* field, float value) {
      if (std::fabs(*field - value) > kTol) *field = -1.0f;
    };
    differ(&out->width, p.width);
    differ(&out->length, p.length);
    differ(&out->endradius, p.endradius);
    // The sides are reported as a pair: a difference at one end makes both undetermined.
    if (out->firstside != p.firstside || out->secondside != p.secondside) out->firstside = out->secondside = -1;
    if (p.worksheet[0] == '\0') {
      if (out->usesworksheet == 1) out->pointage = p.pointage;
      else if (out->usesworksheet == 0 && std::fabs(out->pointage - p.pointage) > kTol) out->pointage = -1.0f;
    }
  }
  return first ? 0 : 1;
}

// Rebuilds each selected carrier from its own properties overlaid with the given ones. Negative
// numbers keep the carrier's value; usesworksheet 0 drops the worksheet, 1 sets the given name if
// there is one, and -1 keeps what was found. Returns 1 if at least one carrier was rebuilt.
int SetCarrierProperties(zdoc_tag* doc, zview_tag* view, zselitemref* selection, zcarrierproperties* in) {
  if (doc == nullptr || in == nullptr) return 0;
  isetcurrdocview(doc, view);
  // The same length type is used for reading and for rebuilding, so a carrier whose length is not
  // given keeps its size.
  const int lengthtype = in->lengthtype >= 0 ? in->lengthtype : stripvars::whole(doc, "FSTR.CARRY.LENTYP");
  bool opened = false;
  int changed = 0;
  for (zitemtree* c : selectedcarriers(doc, selection)) {
    carrierread r{};
    if (!readcarrieritems(doc, c, lengthtype, &r)) continue;
    zcarrierproperties p = r.props;
    if (in->pointage >= 0.0f) p.pointage = in->pointage;
    if (in->length >= 0.0f) p.length = in->length;
    if (in->width >= 0.0f) p.width = in->width;
    if (in->endradius >= 0.0f) p.endradius = in->endradius;
    if (in->firstside >= 0) p.firstside = in->firstside;
    if (in->secondside >= 0) p.secondside = in->secondside;
    if (in->usesworksheet == 0) p.worksheet[0] = '\0';
    if (in->usesworksheet == 1 && in->worksheet[0] != '\0') std::memcpy(p.worksheet, in->worksheet, sizeof p.worksheet);
    int pointage = std::fabs(p.pointage - 1.5f) < 0.1f ? 255 : static_cast<int>(p.pointage);
    float profilelength = 0.0f;
    // A width given to a plain carrier builds its ends; with no width and
    // no worksheet there is no profile to build.
    zitem* profile = makecarrierprofile(doc, p.width, p.endradius, p.worksheet, &pointage, &profilelength);
    idelitemlist_impl(&r.profile);
    // The points a and b below lie 1 either side of the centre, so that 1 is taken off the half
    // length. A length of 14 gives 6 past each point. For length type 2 the profile's share comes
    // off too: 11.14 - 1 - 4.14 is again 6.
    float ext = p.length * 0.5f - 1.0f;
    if (lengthtype == 2) ext -= profilelength;
    const zcoord_tag a{r.centre.x - r.direction.x, r.centre.y - r.direction.y};
    const zcoord_tag b{r.centre.x + r.direction.x, r.centre.y + r.direction.y};
    // Each end is laid turned to point outward and then mirrored by its
    // flag, so flag 1 puts the lower end on the right of the line but the
    // upper end on its left: the upper end's flag is the opposite of its
    // side, or every set would mirror that end.
    zitem* items = makecarrierrule(doc, a, b, ext, profile, pointage, p.secondside > 0 ? 1 : 0, p.firstside == 0 ? 1 : 0);
    idelitemlist_impl(&profile);
    // The old items are still in place at this point, so a carrier that cannot be rebuilt is left
    // as it was.
    if (items == nullptr) continue;
    addcarrierws(doc, p.worksheet);
    // The undo step is opened at the first real change, so a call that changes nothing leaves no
    // empty step behind.
    if (!opened) {
      openundostep(doc);
      opened = true;
    }
    // Saving, emptying, refilling and recording must stay in this order: the saved state has to
    // hold the old items and the recorded one the new.
    undosavesection(doc, c);
    freetreenode(c);
    insertitems(doc, items, c, 29900);
    clearmsg();
    undorecordnode(doc, c);
    ++changed;
  }
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
  return changed > 0 ? 1 : 0;
}
