// Tooling rules written for a file version that stores them as plain rules
// drawn beside the cut: the run is offset by the type's value towards the
// side the closed outline under it gives (a positive value away from what
// that outline encloses, as the conversion of old tooling layers grows a
// closed chain), then retyped.
#include "core/mfg/runconversion.h"

#include <cmath>
#include <vector>

#include "core/geom/arcsplit.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/chainpos.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/knifesections.h"
#include "core/mfg/layout.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"

struct zoutlinechain {
  zitem* items;  // owned copies, end to end
  float area;    // signed, counter-clockwise positive
  zsize_tag extent;
};

struct zchaintable {
  std::vector<zoutlinechain> chains;
};

namespace {

constexpr float kJoin = 0.005f;
constexpr ztransform_tag kIdentity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
// How near a run's middle must lie to an outline item to run along it, and
// how well their directions must agree (cos 60 degrees): a rule crossing an
// outline is not on it.
constexpr float kOnOutline = 0.01f;
constexpr float kAlong = 0.5f;

bool isrule(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

// Copies of the rules of the section and all it holds, the designs it
// includes (a layout's one-ups) placed where they lie; a rule set aside for
// a copy in a knife section cuts nothing.
zitem* outlinerules(zdoc_tag* doc, zitemtree* node) {
  zseldata all;
  iinitseldata_impl(&all);
  zitem* found = filtereditems(doc, node, &all, &kIdentity);
  idelseldata_impl(&all);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  while (found != nullptr) {
    zitem* i = found;
    found = found->next;
    i->next = nullptr;
    if (isrule(i) && static_cast<zitemhdr*>(i)->typecode != kSupersededRule && itemlength(i) > kJoin)
      appenditemtail(i, &head, &tail);
    else
      ideleteitem_impl(&i);
  }
  return head;
}

bool middleof(const zitem* item, zcoord_tag* point, zcoord_tag* tangent) {
  zcurvepoint cp{};
  if (!pointtangentatdist(nullptr, item, itemlength(item) / 2, &cp)) return false;
  *point = {cp.x, cp.y};
  *tangent = {cp.tx, cp.ty};
  return cp.tx != 0.0f || cp.ty != 0.0f;
}

// +1 when the run's right is the outside of the outline it runs along, -1
// when it is the inside, 0 when it runs along none.
int sidefromoutlines(const zchaintable* table, const zitem* run) {
  if (table == nullptr) return 0;
  zcoord_tag m{}, t{};
  if (!middleof(run, &m, &t)) return 0;
  for (const zoutlinechain& c : table->chains) {
    if (c.area == 0.0f || !pointinbox(m, &c.extent, kOnOutline)) continue;
    for (const zitem* i = c.items; i != nullptr; i = i->next) {
      zcoord_tag foot{};
      float pos = 0.0f, dist = 0.0f;
      if (!projpointitem(m, i, &foot, &pos, &dist) || std::fabs(dist) >= kOnOutline) continue;
      zcurvepoint cp{};
      if (!pointtangentatdist(nullptr, i, pos, &cp)) continue;
      const float along = t.x * cp.tx + t.y * cp.ty;
      if (std::fabs(along) < kAlong) continue;
      // A counter-clockwise outline has its outside on the right.
      return (c.area > 0.0f) == (along > 0.0f) ? 1 : -1;
    }
  }
  return 0;
}

bool runcloses(const zitem* run) {
  zcoord_tag s{}, e{};
  chainends(run, &s, &e);
  return std::fabs(s.x - e.x) <= kJoin && std::fabs(s.y - e.y) <= kJoin && listlength(run) > 2 * kJoin;
}

bool needsplitting(const zitem* run) {
  for (const zitem* i = run; i != nullptr; i = i->next) {
    if (i->type == ITEM_BEZIER) return true;
    if (i->type == ITEM_LINE && asline(i)->geom.radius > 0.0f && std::fabs(asline(i)->geom.sweep) > 3.1415927f)
      return true;
  }
  return false;
}

}  // namespace

zchaintable* getchaintable(const zenviron* env) {
  if (env == nullptr || env->document == nullptr) {
    setmsg("UIDMIS");
    return nullptr;
  }
  auto* table = new zchaintable;
  zitem* head = outlinerules(env->document, env->node != nullptr ? env->node : env->document->rootsection);
  clearmsg();
  if (head == nullptr) return table;
  zitemtree* tree = nullptr;
  treeadditems(env->document, head, 0, &tree);
  if (tree == nullptr) {
    idelitemlist_impl(&head);
    return table;
  }
  zitem* gaps = nullptr;
  float gross = 0.0f, net = 0.0f;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(7, kJoin, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  idelitemlist_impl(&gaps);
  if (tree != nullptr) ideletetree_impl(&tree);
  // Rules that close no outline are no failure: they only have no side.
  clearmsg();
  for (const zholesec* r = loops; r != nullptr; r = r->next) {
    if (r->cls == 3 || r->items == nullptr) continue;
    zoutlinechain c{};
    c.items = icopyitemlist_impl(r->items, nullptr);
    c.area = calcchainarea(c.items);
    itemlistextent(c.items, &c.extent);
    table->chains.push_back(c);
  }
  CleanUpHoleSecStruct_impl(&loops);
  return table;
}

void freechaintable(zchaintable** table) {
  if (table == nullptr || *table == nullptr) return;
  for (zoutlinechain& c : (*table)->chains) idelitemlist_impl(&c.items);
  delete *table;
  *table = nullptr;
}

void convertrunoldtype(const zitem* run, int r, int o, int mode, float x, zchaintable* chains, zitem** out) {
  if (out == nullptr || run == nullptr) return;
  for (const zitem* i = run; i != nullptr; i = i->next) {
    if (!isrule(i) || static_cast<const zitemhdr*>(i)->typecode != r) {
      setmsg("UILDAT");
      return;
    }
  }
  if (o < 0 || o > 32767) {
    setmsg("UIDVAL");
    return;
  }
  int side = sidefromoutlines(chains, run);
  // A run closing on itself that no outline passes along grows as its own
  // orientation says; an open one is only retyped, as it was read in.
  if (side == 0 && runcloses(run)) side = calcchainarea(run) < 0.0f ? -1 : 1;
  zitem* made = nullptr;
  if (side != 0 && x != 0.0f) {
    // The chain offset takes lines and arcs only, and leaves nothing of an
    // arc of a whole turn: Beziers are expanded and such arcs cut into
    // pieces of at most half a turn first.
    zitem* source = nullptr;
    if (needsplitting(run)) {
      source = icopyitemlist_impl(run, nullptr);
      expandbeziers(nullptr, &source);
      if (!msgok() || source == nullptr) {
        idelitemlist_impl(&source);
        setmsg("UILDAT");
        return;
      }
      splitlargearcs(source);
    }
    made = offsetchaincopy(static_cast<float>(side) * x, mode, 1, source != nullptr ? source : run);
    idelitemlist_impl(&source);
    if (made == nullptr) {
      setmsg("UILDAT");
      return;
    }
  } else {
    made = icopyitemlist_impl(run, nullptr);
  }
  for (zitem* i = made; i != nullptr; i = i->next)
    if (isrule(i)) static_cast<zitemhdr*>(i)->typecode = static_cast<int16_t>(o);
  zitem** end = out;
  while (*end != nullptr) end = &(*end)->next;
  *end = made;
}
