// Output filters, chain cutting, the double-rule check of an output and item
// pieces.
#include "core/mfg/outputfilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/geomchecks.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/outputrecords.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/rangesel.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;

// Gives the point at a distance along a line or curve. Other item types, and a curve whose point
// cannot be found, return false and leave out untouched.
bool pointalong(const zitem* item, float d, zcoord_tag* out) {
  if (item->type == ITEM_LINE) {
    ipointonline_impl(&asline(item)->geom, d, out);
    return true;
  }
  if (item->type == ITEM_BEZIER) {
    zcurvepoint cp{};
    if (!pointtangentatdist(getcurdoc(), item, d, &cp)) return false;
    *out = {cp.x, cp.y};
    return true;
  }
  return false;
}

}  // namespace

// One unreadable filter does not stop the rest: it is reset to the initial selection and the
// result becomes 0 once all have been tried. Tooling without filters counts as success.
int parseoutputfilters(zoutputtooling* tooling) {
  if (tooling == nullptr || tooling->filters == nullptr) return 1;
  int ok = 1;
  for (int k = 0; k < tooling->filtercount; ++k) {
    zoutputfilter& f = tooling->filters[k];
    char text[kFilterTextSize + 1];
    std::memcpy(text, f.text, kFilterTextSize);
    // The stored text may fill its field to the last byte, so the parser gets a copy with a
    // terminator added.
    text[kFilterTextSize] = '\0';
    if (parseselfiltertext(getcurdoc(), text, &f.filter)) continue;
    clearmsg();
    iinitseldata_impl(&f.filter);
    ok = 0;
  }
  return ok;
}

// The chain keeps the part before the cut and the part after it is returned, owned by the caller.
// Null means there was nothing to separate, for example when the point lies at the very start or
// end of the chain.
zitem* cutchainintwo(zitem** chain, zcoord_tag point) {
  if (chain == nullptr || *chain == nullptr) return nullptr;
  zcoord_tag near{};
  float along = 0;
  const zitem* found = nearestlinepos(*chain, point, &near, &along);
  // Lines are preferred as the place to cut; other items are considered when the line search finds
  // none.
  if (found == nullptr) found = nearestitem(*chain, point, &near, &along);
  if (found == nullptr) return nullptr;
  zitem* item = const_cast<zitem*>(found);
  float pos = 0, d = 0;
  projpointitemdist(item, point, &near, &pos, &d);
  zitem** link = chain;
  while (*link != item) link = &(*link)->next;
  // Cuts within 0.005 of an item's end fall between items, so no tiny remnant is made. On a line
  // of length 10, a position of 0.003 cuts before it, 9.997 cuts after it, and 4 splits it into 4
  // and 6.
  if (pos < kTol) {
    if (link == chain) return nullptr;
    *link = nullptr;
    return item;
  }
  if (pos > itemlength(item) - kTol) {
    zitem* rest = item->next;
    item->next = nullptr;
    return rest;
  }
  zitem* copy = icopyitem_impl(item);
  // The copy takes over the rest of the chain before the original is cut loose. The original then
  // ends at the point (end code 3) and the copy starts there (4).
  copy->next = item->next;
  item->next = nullptr;
  setitemend(3, &point, item);
  setitemend(4, &point, copy);
  return copy;
}

// Returns a chain, owned by the caller, in which the two items of each hit follow one another, or
// null when nothing overlaps.
zitem* finddoublelines(const zenviron* env, const zseldata* selection, float tolerance) {
  if (env == nullptr || env->node == nullptr) return nullptr;
  zcommanddata data{};
  initcommanddata(&data, kCheckDouble);
  data.tolerance = tolerance;
  data.angle = 5.0f * 0.01745329f;
  // Copies of the rules of the section, in one tree. The overlap test works
  // on lines and arcs, so a curve goes in as a run of short straight pieces
  // and is reported whole; origin[number] names the curve of each piece.
  zsearch* state = nullptr;
  startsearch(env, selection, nullptr, 0, &identitytrans, nullptr, 0, &state);
  clearmsg();
  zitemtree* tree = nullptr;
  int number = 0;
  std::vector<zitem*> curves;
  // Slot 0 stays null, so numbers start at 1 and a hit whose number is unknown falls back to 0 and
  // counts as a plain line.
  std::vector<zitem*> origin(1, nullptr);
  auto addtotree = [&](zitem* item, zitem* from) {
    item->next = nullptr;
    ashdr(item)->itemnum = static_cast<uint16_t>(++number);
    origin.push_back(from);
    if (tree == nullptr) tree = newnamedtreenode("");
    additemnode(getcurdoc(), item, tree, nullptr);
  };
  while (state != nullptr) {
    zitem* item = nullptr;
    nextsearchitem(&state, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE && number < 29900) {
      addtotree(item, nullptr);
      continue;
    }
    // Items that are no curves, curves too short to matter and whatever comes after number 29900
    // are freed here and take no part in the check.
    if (item->type != ITEM_BEZIER || number >= 29900 || !(itemlength(item) > kTol)) {
      ideleteitem_impl(&item);
      continue;
    }
    // Pieces of about 2 stay within a few hundredths of any curve that a
    // rule of the output can follow, well inside the search tolerance.
    const int n = std::clamp(static_cast<int>(std::ceil(itemlength(item) / 2.0f)), 8, 64);
    std::vector<zcoord_tag> pts(static_cast<size_t>(n) + 1);
    iBezierPoints_impl(item, n, pts.data());
    item->next = nullptr;
    // The curves stay alive until the hits have been reported, because origin refers to them and
    // the results are copied from them.
    curves.push_back(item);
    for (int k = 0; k < n && number < 29900; ++k) {
      const zcoord_tag& a = pts[static_cast<size_t>(k)];
      const zcoord_tag& b = pts[static_cast<size_t>(k) + 1];
      if (std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol) continue;
      zlineitem* piece = newlinexy(a.x, a.y, b.x, b.y);
      piece->typecode = asbezier(item)->typecode;
      addtotree(piece, item);
    }
  }
  if (state != nullptr) endsearch(&state);
  clearmsg();
  zitem* chain = nullptr;
  zitem* tail = nullptr;
  if (tree != nullptr) {
    data.tree = tree;
    zanomalyitem* hits = detectdoublelines(&data);
    // Hits come in pairs. A pair of pieces of one curve is no double rule, and
    // a pair of items that met through several pieces is reported once.
    std::vector<std::pair<const void*, const void*>> seen;
    auto numberof = [&](const zanomalyitem* h) {
      const int k = h->item != nullptr ? getitemnumber(h->item) : 0;
      return static_cast<size_t>(k > 0 && k < static_cast<int>(origin.size()) ? k : 0);
    };
    for (zanomalyitem* h = hits; h != nullptr && h->next != nullptr; h = h->next->next) {
      zanomalyitem* pair[2] = {h, h->next};
      if (pair[0]->item == nullptr || pair[1]->item == nullptr) continue;
      const size_t n0 = numberof(pair[0]);
      const size_t n1 = numberof(pair[1]);
      zitem* c0 = origin[n0];
      zitem* c1 = origin[n1];
      if (c0 != nullptr || c1 != nullptr) {
        if (c0 == c1) continue;
        // A curve is known by its record, a line by its slot.
        const void* k0 = c0 != nullptr ? static_cast<const void*>(c0) : &origin[n0];
        const void* k1 = c1 != nullptr ? static_cast<const void*>(c1) : &origin[n1];
        const std::pair<const void*, const void*> key = k0 < k1 ? std::make_pair(k0, k1) : std::make_pair(k1, k0);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
      }
      for (int j = 0; j < 2; ++j) {
        zitem* c = j == 0 ? c0 : c1;
        zitem* hit = nullptr;
        // A curve can occur in several pairs and is freed at the end, so it is copied. A line is
        // taken out of its hit, and the cleared pointer keeps freeanomalyitems from releasing it.
        if (c != nullptr) {
          hit = icopyitem_impl(c);
        } else {
          hit = pair[j]->item;
          pair[j]->item = nullptr;
        }
        hit->next = nullptr;
        appenditemtail(hit, &chain, &tail);
      }
    }
    freeanomalyitems(&hits);
  }
  for (zitem* c : curves) ideleteitem_impl(&c);
  iDeleteCommandData_impl(&data);
  return chain;
}

void checkoutputdoublelines(const zenviron* env, zlaserprocesserrors* report) {
  zseldata sel;
  iinitseldata_impl(&sel);
  parsetypeset(&sel, "0..", "1..9,13,15,16,93..94,96,223..224,251..256");
  zitem* chain = finddoublelines(env, &sel, 0.254f);
  idelseldata_impl(&sel);
  if (chain == nullptr) return;
  // The chain is passed on to the report; without one it has to be freed here.
  if (report == nullptr) {
    idelitemlist_impl(&chain);
    return;
  }
  addlaserprocesserror(16, chain, report);
}

// Both points are measured on the untouched original, so moving the start of the copy does not
// shift the second distance. On a line of length 10, distances 2 and 5 give a piece of length 3.
// If either point cannot be found, the whole item is returned as a copy.
zitem* subitem(const zitem* item, float d1, float d2) {
  if (item == nullptr) return nullptr;
  zitem* copy = icopyitem_impl(item);
  copy->next = nullptr;
  zcoord_tag a{}, b{};
  if (!pointalong(item, d1, &a) || !pointalong(item, d2, &b)) return copy;
  setitemend(4, &a, copy);
  setitemend(3, &b, copy);
  return copy;
}
