// The cross-section of an edge band: a closed outline drawn as a design of
// its own and named by the rule type, read once per conversion, set on its
// base with its middle at x = 0 and its corners marked.
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/fold/edgefolds.h"
#include "core/fold/surfaces3d.h"
#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/geom/segmentarcs.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/style/ruleitems.h"
#include "core/ws/tempdocs.h"

namespace {

float lengthof(const zitem* i) { return i->type == ITEM_LINE ? asline(i)->geom.length : 0.0f; }

// A corner follows a when its end tangent and b's start tangent part by a
// clear angle, or by a smaller one over long enough items.
bool cornerbetween(const zitem* a, const zitem* b) {
  const zcoord_tag ta = endtangent(a), tb = starttangent(b);
  const float s = std::fabs(ta.x * tb.y - ta.y * tb.x);
  return s > 0.5f || (s * lengthof(a) > 0.4f && s * lengthof(b) > 0.4f);
}

}  // namespace

zitem* loadedgebandprofile(zdoc_tag* design, int n, int32_t* colour) {
  if (colour != nullptr) *colour = 0;
  if (design == nullptr || n <= 0) return nullptr;
  char name[64];
  std::snprintf(name, sizeof name, "TYPES.TP%d.WNAME$", n);
  std::vector<char> file(kVarTextSize, '\0');
  if (gettextvarbyname(design, name, file.data(), kVarTextSize) == 0 || file[0] == '\0') {
    clearmsg();
    return nullptr;
  }
  std::snprintf(name, sizeof name, "TYPES.TP%d.COLOR", n);
  float c = 0.0f;
  if (getrealvarbyname(design, name, &c) != 0 && colour != nullptr && std::isfinite(c) && std::fabs(c) < 2.1e9f)
    *colour = static_cast<int32_t>(c);
  clearmsg();
  zitem* items = loadtempdesign(file.data(), kTempLinesOnly);
  clearmsg();
  if (items == nullptr) return nullptr;
  int removed = 0;
  deleteshortitems(&items, &removed, 0.005f);
  if (items == nullptr) return nullptr;
  zitemgroup* chains = groupitemchains(design, &items, 0, 0.0f, 0.0f);
  if (chains == nullptr) {
    clearmsg();
    idelitemlist_impl(&items);
    return nullptr;
  }
  if (chains->next != nullptr) {
    // A profile is one outline; two or more give none.
    freeitemgroups(chains);
    return nullptr;
  }
  zitem* loop = mergeitemgroups(&chains);
  freeitemgroups(chains);
  if (loop == nullptr) return nullptr;
  if (calcchainarea(loop) < 0) reverseitemlist(&loop);
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  itemlistextent(loop, &e);
  const float cx = (e.xmin + e.xmax) / 2, h = 0.2f * (e.xmax - e.xmin);
  // The base is the lowest point under the middle of the profile.
  float y0 = e.ymax;
  for (zitem* i = loop; i != nullptr; i = i->next) {
    zitem* next = i->next;
    i->next = nullptr;
    zsize_tag b{1e11f, -1e11f, 1e11f, -1e11f};
    itemlistextent(i, &b);
    i->next = next;
    if (b.xmin < cx + h && b.xmax > cx - h && b.ymin < y0) y0 = b.ymin;
  }
  if (!(y0 < e.ymax)) y0 = e.ymin;
  translateitems(loop, -cx, -y0);
  segmentarcs(&loop, 0.0f, 0.5f);
  std::vector<zitem*> ring;
  for (zitem* i = loop; i != nullptr; i = i->next) ring.push_back(i);
  const size_t m = ring.size();
  size_t first = m;
  for (size_t k = 0; k < m; ++k) {
    // Junction k joins the item before it (the last one for k = 0) to it.
    zitem* a = ring[(k + m - 1) % m];
    zitem* b = ring[k];
    const bool corner = a->type == ITEM_LINE && b->type == ITEM_LINE && cornerbetween(a, b);
    if (a->type == ITEM_LINE) asline(a)->bridgeset = corner ? 1 : 0;
    if (corner && first == m) first = k;
  }
  if (first != m && first != 0) {
    ring[m - 1]->next = ring[0];
    ring[first - 1]->next = nullptr;
    loop = ring[first];
  }
  return loop;
}
