/*
 * Supports the walk over a design's items for the exchange writers: it tracks the group in force,
 * reshapes what a writer cannot take as it lies, and cuts items to a window. updategroupstate and
 * leavegroups keep one zgroupstate in step with the search depth, so they depend on being called
 * in walk order. Special rules go through writespecialrun, which splits a list into continuing
 * chains and passes each chain's path, and for some kinds a second form, to the caller's write
 * function. Most helpers work on item lists linked through next, and ownership passes with the
 * list.
 */
#include "core/exchange/exportwalk.h"

#include <cmath>

#include "core/geom/arcpieces.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/chaingroups.h"
#include "core/geom/curves.h"
#include "core/geom/itempieces.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/arctransforms.h"
#include "core/mfg/bridging.h"
#include "core/mfg/offsets.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/style/rulekinds.h"
#include "core/style/ruletypes.h"
#include "core/style/specialrules.h"
#include "core/ws/stdcmdtext.h"

// Code 1000 counts as a group only with a positive strokecode, while 991, 992 and 1001 to 1999
// count whatever it holds. A node with include set is never a group.
bool isgroupnode(const zitem* item) {
  if (item == nullptr || item->type != ITEM_SECTION) return false;
  const zsectionitem* s = assection(item);
  if (s->include != 0) return false;
  const int c = s->typecode;
  return c == 991 || c == 992 || (c >= 1001 && c <= 1999) || (c == 1000 && s->u.sub.strokecode > 0);
}

// Matches names that begin like S4A2C, which gives first 5 and second 2. The tests run left to
// right, so a shorter name fails at its terminator before later characters are read. Both outputs
// stay untouched on false.
bool dxfsectionnumbers(const zsectionitem* s, int* first, int* second) {
  const char* n = s->name;
  if (n[0] != 'S' || n[1] < '2' || n[1] > '9' || n[2] != 'A' || n[3] < '1' || n[3] > '9' || n[4] != 'C') return false;
  *first = n[1] - '0' + 1;
  *second = n[3] - '0';
  return true;
}

void initstyle(zgroupstate* g) { *g = zgroupstate{}; }

void updategroupstate(zsearch* search, const zitem* item, zgroupstate* g, int kind) {
  const int depth = search->sectionlevel;
  if (item->type == ITEM_SECEND) {
    // The level was stored as the depth at the group's node plus one, so an end reached at that
    // depth or above closes the group, while the ends of deeper sections leave it in force.
    if (g->level != 0 && g->level > depth) {
      g->level = 0;
      g->imagesection = nullptr;
    }
  } else if (isgroupnode(item)) {
    const zsectionitem* s = assection(item);
    // Only the outermost group sets the level and clears the old style. A group nested in it adds
    // its stroke or fill to what is already in force.
    if (g->level == 0) {
      g->level = depth + 1;
      g->strokeclass = g->strokemode = g->fillclass = 0;
      g->filled = false;
    }
    // The units digit is the stroke mode and wins over the tens: 12 sets mode 2 and no fill, 10
    // has no units and sets the fill, 0 changes neither.
    const int d = s->u.sub.strokecode;
    if (d % 10 > 0) {
      g->strokeclass = s->typecode;
      g->strokemode = d % 10;
      g->strokewidth = s->u.sub.strokewidth;
    } else if (d > 9) {
      g->filled = true;
      g->fillclass = s->typecode;
    }
    if (kind == 6 && s->typecode == 991) {
      const int top = search->top;
      // The node and the transform must be taken before skipsearchnode moves the search on. A top
      // outside the node list gives a null section.
      g->imagesection = top > 0 && static_cast<size_t>(top) < search->nodes.size() ? search->nodes[top] : nullptr;
      g->imagetransform = search->filterlevel != nullptr ? search->filterlevel->transform : search->searchtransform;
      skipsearchnode(search);
    }
  }
  if (search->filterlevel != nullptr) g->document = search->filterlevel->document;
}

void leavegroups(int depth, zgroupstate* g) {
  if (g->level != 0 && depth < g->level) g->level = 0;
  if (g->dxflevel != 0 && depth < g->dxflevel) {
    g->dxflevel = 0;
    g->dxffirst = g->dxfsecond = 0;
  }
}

// Codes outside 0 to 272 are given kind 0 instead of being looked up, so they are never held back.
bool heldbackrule(const zitem* item) {
  if (item == nullptr || item->type != ITEM_LINE) return false;
  const int code = static_cast<const zitemhdr*>(item)->typecode;
  const int kind = code >= 0 && code <= 272 ? getrulekind(code) : 0;
  return kind == 3 || kind == 4;
}

void offsetlaterchains(zdoc_tag* doc, zitem** later) {
  if (*later == nullptr) return;
  zitemgroup* chains = groupitemchains(doc, later, 0, 0.0f, 0.005f);
  // Chains that cannot be formed leave the rules as they are, one by one.
  if (chains == nullptr) return;
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (zitemgroup* c = chains; c != nullptr; c = c->next) {
    if (c->items == nullptr) continue;
    float offset = 0.0f;
    // The first item's code decides the offset for the whole chain, so the chain moves as one and
    // its joints stay together.
    outputruletype(doc, 3, static_cast<const zitemhdr*>(c->items)->typecode, &offset);
    if (offset != 0.0f) {
      zitem* moved = offsetchaincopy(offset, 0, 1, c->items);
      // A chain whose offset fails is written where it lies rather than lost.
      if (moved != nullptr) {
        idelitemlist_impl(&c->items);
        c->items = moved;
      }
    }
    // Each item is unlinked from its group before being appended, which leaves the groups empty
    // when freeitemgroups runs and the items owned by the new list alone.
    while (c->items != nullptr) {
      zitem* p = c->items;
      c->items = p->next;
      p->next = nullptr;
      appenditemtail(p, &out, &tail);
    }
  }
  freeitemgroups(chains);
  *later = out;
}

// The largest and smallest stretch of the matrix, found from its squared sum p and determinant q.
// For m11 3 and m22 2 with no cross terms, p is 13, q is 6 and root is 5, giving 3 and 2. The fmax
// calls keep rounding from putting a negative number under a root.
void principalscales(const ztransform_tag& t, double* smax, double* smin) {
  const double a = t.m11, b = t.m12, c = t.m21, d = t.m22;
  const double p = a * a + b * b + c * c + d * d, q = a * d - b * c;
  const double root = std::sqrt(std::fmax(0.0, p * p - 4.0 * q * q));
  *smax = std::sqrt(std::fmax(0.0, (p + root) / 2.0));
  *smin = std::sqrt(std::fmax(0.0, (p - root) / 2.0));
}

bool scalesdiffer(const ztransform_tag& t) {
  double smax = 0, smin = 0;
  principalscales(t, &smax, &smin);
  // Written as a negation so that a zero smax, or one that is not a number, counts as differing
  // without the ratio deciding. Scales 1 and 0.99995 pass as equal, 1 and 0.999 do not.
  return !(smax > 0.0 && smin / smax >= 0.9999);
}

// Takes the placed arc back to design coordinates, rebuilds it there as a true circle arc, then
// places it again as pieces within the transform's uneven scales. The caller owns the returned
// list; null means a value was not finite or the copy failed.
zitem* approxscaledarcitem(const zlineitem* placed, const ztransform_tag& t) {
  const zgeomline& pg = placed->geom;
  if (!std::isfinite(pg.startx) || !std::isfinite(pg.starty) || !std::isfinite(pg.endx) || !std::isfinite(pg.endy) ||
      !std::isfinite(pg.centrex) || !std::isfinite(pg.centrey) || !std::isfinite(pg.sweep) ||
      !std::isfinite(pg.radius))
    return nullptr;
  // A placement that flattens the design, and an arc too big to be told
  // from its chord, keep the arc as the search gave it.
  const bool flat = std::fabs(static_cast<double>(t.m11) * t.m22 - static_cast<double>(t.m12) * t.m21) < 1e-8 ||
                    std::fabs(pg.radius) > 1e7f;
  ztransform_tag inv{};
  if (!flat) inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &inv);
  // The arc is unlinked for a moment because the copy routine follows next and would otherwise
  // take the rest of the list too. The link is restored before any return.
  zitem* next = placed->next;
  const_cast<zlineitem*>(placed)->next = nullptr;
  zitem* copy = icopyitemlist_impl(placed, nullptr);
  const_cast<zlineitem*>(placed)->next = next;
  if (copy == nullptr || flat) return copy;
  zgeomline& g = asline(copy)->geom;
  auto back = [&](float* x, float* y) {
    // Both old values are saved first, since the new y still needs the old x.
    const float px = *x, py = *y;
    *x = inv.tx + inv.m11 * px + inv.m12 * py;
    *y = inv.ty + inv.m21 * px + inv.m22 * py;
  };
  back(&g.startx, &g.starty);
  back(&g.endx, &g.endy);
  back(&g.centrex, &g.centrey);
  // A mirroring placement reversed the turning direction, so undoing it reverses the sweep again.
  if (t.m11 * t.m22 - t.m12 * t.m21 < 0) g.sweep = -g.sweep;
  // Under uneven scales the placed radius fits no single circle, so radius and length are derived
  // anew from the points taken back.
  g.radius = std::hypot(g.startx - g.centrex, g.starty - g.centrey);
  g.length = std::fabs(g.sweep) * g.radius;
  double smax = 0, smin = 0;
  principalscales(t, &smax, &smin);
  // Only even bridges are spread over the pieces; other bridge kinds stay
  // on each piece as the arc had them.
  zbridgedata bd{};
  const bool even = igetbridgedata_impl(copy, &bd) == 1 && bd.kind == 1 && bd.count >= 1;
  transformarcbridged(&t, static_cast<float>(smax), static_cast<float>(smin), 0.05f, even, &copy);
  return copy;
}


// The code under which a special rule's second form is written; 0 means the kind has only its
// path.
int secondarycode(int kind) {
  switch (kind) {
    case RKIND_ZIPPER: case RKIND_SRULE: case RKIND_SPERF: case RKIND_EPERF: return 16;
    case RKIND_WAVE: case RKIND_ZIGZAG: case RKIND_SCALOP: return 17;
    case RKIND_SIDBEV: return 18;
    default: return 0;
  }
}

namespace {

// The items of a chain put through one expansion stream: a pattern runs on
// from one item to the next instead of starting afresh on each.
zitem* expandchain(zdoc_tag* doc, zitem* list, int mode) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  zsearch stream{};
  auto append = [&](zitem* got) {
    for (zitem* p = got; p != nullptr;) {
      zitem* next = p->next;
      p->next = nullptr;
      appenditemtail(p, &out, &tail);
      p = next;
    }
  };
  while (list != nullptr && msgok()) {
    zitem* one = list;
    list = list->next;
    one->next = nullptr;
    bool changed = false;
    zitem* last = nullptr;
    append(expandspecialrule(doc, &stream, mode, false, &one, &changed, false, nullptr, &last));
  }
  // A last call without an item lets the stream hand out what it still holds at the end of the
  // chain.
  if (msgok()) {
    zitem* flushed = nullptr;
    bool changed = false;
    zitem* last = nullptr;
    append(expandspecialrule(doc, &stream, mode, false, &flushed, &changed, false, nullptr, &last));
  }
  idelitemlist_impl(&stream.rulechain);
  idelitemlist_impl(&list);
  // After a failure the partial result is dropped and null returned, so a half expanded chain is
  // never written.
  if (!msgok()) idelitemlist_impl(&out);
  return out;
}

zcoord_tag runstart(const zitem* item) {
  zcoord_tag p{};
  itemstartpt(item, &p);
  return p;
}

zcoord_tag runend(const zitem* item) {
  zcoord_tag p{};
  itemendpt(item, &p);
  return p;
}

int codeof(const zitem* item) {
  return item->type == ITEM_LINE || item->type == ITEM_BEZIER ? static_cast<const zitemhdr*>(item)->typecode : 0;
}

int pointageof(const zitem* item) {
  if (item->type == ITEM_LINE) return static_cast<const zlineitem*>(item)->pointage;
  if (item->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(item)->pointage;
  return 0;
}

// One continuing chain of a special rule: the rule's path, and for the
// kinds that have one the full pattern under its own code.
void writespecialchain(zdoc_tag* doc, const zruletype* rt, const zitem* chain, int primary,
                       const std::function<void(const zitem*, int)>& write) {
  // Code and pointage are read from the first item before expansion, because recode puts them back
  // on the expanded lines.
  const int code = codeof(chain);
  const int pointage = pointageof(chain);
  const int second = secondarycode(rt->kind);
  zitem* copy = second != 0 ? icopyitemlist_impl(chain, nullptr) : nullptr;
  zitem* path = icopyitemlist_impl(chain, nullptr);
  // Here the copy is not expanded: it goes out under 18 where the rule lies, while the offset path
  // goes out under the primary code.
  if (rt->kind == RKIND_SIDBEV) {
    // A side bevel's signed width is the side and distance its cut lies
    // at, as its pattern draws it.
    offsetanychain(rt->width, 0, &path);
  } else {
    path = expandchain(doc, path, kExpandBevels);
    copy = expandchain(doc, copy, kExpandFull);
  }
  auto recode = [&](zitem* list) {
    for (zitem* p = list; p != nullptr; p = p->next) {
      if (p->type == ITEM_LINE) {
        static_cast<zlineitem*>(p)->typecode = static_cast<int16_t>(code);
        static_cast<zlineitem*>(p)->pointage = static_cast<int16_t>(pointage);
      }
    }
  };
  recode(path);
  recode(copy);
  expandbeziers(doc, &path);
  expandbeziers(doc, &copy);
  // The lists are freed right after these calls, so the write function must copy anything it wants
  // to keep.
  if (msgok()) write(path, primary);
  if (msgok() && copy != nullptr) write(copy, second);
  idelitemlist_impl(&path);
  idelitemlist_impl(&copy);
}

}  // namespace

// Two lines continue when the end meets the next start within 0.005 in x and in y and the
// directions agree. With unit tangents a square corner gives 0: it carries on a side bevel, which
// breaks only near a reversal, but ends a run of any other rule, which allows about 18 degrees.
bool continuesrule(const zitem* prev, const zitem* item, bool sidebevel) {
  if (prev->type != ITEM_LINE || item->type != ITEM_LINE) return false;
  const zcoord_tag e = runend(prev), st = runstart(item);
  if (std::fabs(e.x - st.x) >= 0.005f || std::fabs(e.y - st.y) >= 0.005f) return false;
  zcoord_tag a{}, b{};
  itangentvec_impl(&static_cast<const zlineitem*>(prev)->geom, &e, &a);
  itangentvec_impl(&static_cast<const zlineitem*>(item)->geom, &st, &b);
  const float d = a.x * b.x + a.y * b.y;
  return sidebevel ? d >= -0.95f : d >= 0.95f;
}

// Takes over the list and frees it chain by chain. Only neighbours in list order are joined, so
// the caller's order decides the chains.
void writespecialrun(zdoc_tag* doc, const zruletype* rt, zitem* list, int primary,
                     const std::function<void(const zitem*, int)>& write) {
  const bool bevel = rt->kind == RKIND_SIDBEV;
  while (list != nullptr && msgok()) {
    zitem* last = list;
    while (last->next != nullptr && continuesrule(last, last->next, bevel)) last = last->next;
    zitem* rest = last->next;
    last->next = nullptr;
    writespecialchain(doc, rt, list, primary, write);
    idelitemlist_impl(&list);
    list = rest;
  }
  // Frees the chains left over when a failure message stopped the loop; otherwise the list is
  // already null.
  idelitemlist_impl(&list);
}

zexportwindow exportwindow(const zsize_tag& box, const zsize_tag& designextent, const ztransform_tag& placement) {
  zsize_tag w = box;
  const zsize_tag& e = designextent;
  // An empty extent, with its minimum above its maximum or at 1e10, leaves the box as given.
  if (e.xmin <= e.xmax && e.ymin <= e.ymax && e.xmin < 1e10f) {
    // A side is widened by 1.5 when it lies outside the design or less than about 15 inside its
    // edge. With the design starting at 0, a box side at 10 moves to 8.5 and one at 20 stays.
    if (w.xmin <= e.xmin + 15) w.xmin -= 1.5f;
    if (w.xmax >= e.xmax - 15) w.xmax += 1.5f;
    if (w.ymin <= e.ymin + 15) w.ymin -= 1.5f;
    if (w.ymax >= e.ymax - 15) w.ymax += 1.5f;
  }
  zexportwindow out;
  out.design = w;
  itransextent_impl(&placement, &w, &out.placed);
  return out;
}

void clipexportitem(zitem* copy, const zexportwindow& window, const ztransform_tag& placement, zitem** pieces) {
  *pieces = nullptr;
  if (copy == nullptr) return;
  // A placement that keeps the axes (any scale, quarter turns, mirrors)
  // maps the window onto its placed box: the cut is the same either way.
  const bool keepsaxes = (placement.m12 == 0.0f && placement.m21 == 0.0f) ||
                         (placement.m11 == 0.0f && placement.m22 == 0.0f);
  if (copy->type != ITEM_LINE || keepsaxes) {
    iclipitem_impl(copy, &window.placed, pieces);
    return;
  }
  // Under a slanted placement the placed box is larger than the window: a 10 by 10 window turned
  // 45 degrees has a box about 14.1 wide. A line is therefore cut in design coordinates, and its
  // pieces are placed again afterwards. The copy itself is changed on the way.
  const ztransform_tag back = invertedtrans(placement);
  itranspitem_impl(&back, copy);
  iclipitem_impl(copy, &window.design, pieces);
  for (zitem* p = *pieces; p != nullptr; p = p->next) itranspitem_impl(&placement, p);
}
