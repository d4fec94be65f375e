/*
 * Measures what a plot covers and records the placed designs that punch output meets. walkextent
 * drains an item search and joins the extents of the items it hands out, while filteredtreeextent
 * and docextent read extents stored in the section tree. plotextent chooses between the command's
 * window, the item search and the stored section extent. findinstance runs in the middle of a
 * caller's search, moves that search past the placed design, and measures a new record through
 * instanceextent, which runs a second search of its own.
 */
#include "plot/extents.h"

#include <cmath>
#include <cstring>

#include "core/geom/transform.h"
#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/itemfilter.h"
#include "core/model/selfilter.h"
#include "core/style/ruleitems.h"

namespace {

// Takes over the search: each item is deleted once measured, and a search still open when the loop
// stops is ended here, so callers must not use s afterwards. A null s leaves the box empty.
void walkextent(zsearch* s, zsize_tag* out, bool descend992) {
  clearextent(out);
  while (s != nullptr && msgok()) {
    zitem* item = nullptr;
    nextsearchitem(&s, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_SECTION) {
      // A 992 section counts as one box by its stored extent, and its content is skipped because
      // that extent stands for it. Any other section head adds nothing of its own.
      if (descend992 && ashdr(item)->typecode == 992) {
        unionextent(&assection(item)->extent, out);
        skipsearchnode(s);
      }
    } else if (item->type != ITEM_SECEND && item->type != ITEM_CONLINE && item->type != ITEM_MASK) {
      zsize_tag e;
      iitemextent_impl(item, &e);
      if (!isextentempty(&e)) unionextent(&e, out);
    }
    ideleteitem_impl(&item);
  }
  if (s != nullptr) endsearch(&s);
}

}  // namespace

void cmdrefsextent(const zenviron* env, const zseldata* filter, const ztransform_tag* transform, const void* layers,
                   zsize_tag* out) {
  (void)layers;
  zsearch* s = nullptr;
  startcmdsearch(env, filter, 0, transform, nullptr, 2, &s);
  walkextent(s, out, false);
  // An empty box has inverted limits, so it is turned into zeros here. nearextent leaves it as it
  // is, because plotextent still has to recognise it.
  if (isextentempty(out)) *out = zsize_tag{0, 0, 0, 0};
}

void refsextent(const zenviron* env, const zseldata* filter, zselitemref* refs, const ztransform_tag* transform,
                zsize_tag* out) {
  zsearch* s = nullptr;
  startsearch(env, filter, refs, 0, transform, nullptr, 2, &s);
  walkextent(s, out, false);
  if (isextentempty(out)) *out = zsize_tag{0, 0, 0, 0};
}

void nearextent(const zenviron* env, const zseldata* filter, zsize_tag* out) {
  zsearch* s = nullptr;
  startsearch(env, filter, nullptr, 0, nullptr, nullptr, 0, &s);
  walkextent(s, out, true);
}

// Adds to out without clearing it, so the caller clears it first, as designextent does. The
// descent stops at leaves and at nodes with a header.
void filteredtreeextent(zdoc_tag* doc, const zitemtree* node, const zseldata* filter, zsize_tag* out) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    if (node->item == nullptr || isextentempty(&node->extent)) return;
    if (filter == nullptr || itempassesselfilter(doc, *filter, node->item)) unionextent(&node->extent, out);
    return;
  }
  if (node->header != nullptr) {
    if (isextentempty(&node->extent)) return;
    if (filter != nullptr) {
      // The filter judges a sub-section or placed design as the reference
      // item that stands for it in its holding section.
      zitem* ref = sectionitemfromnode(node);
      // The reference is made for this test alone and freed whether it passes or not. A node that
      // yields no reference counts as failing.
      const bool passes = ref != nullptr && itempassesselfilter(doc, *filter, ref);
      ideleteitem_impl(&ref);
      if (!passes) return;
    }
    unionextent(&node->extent, out);
    return;
  }
  filteredtreeextent(doc, node->left, filter, out);
  filteredtreeextent(doc, node->right, filter, out);
}

void designextent(zdoc_tag* doc, const zseldata* filter, zsize_tag* out) {
  clearextent(out);
  if (doc == nullptr || doc->rootsection == nullptr || doc->rootsection->kind == TREE_LEAF) return;
  // Starts below the root: a root with a header would be judged as one section, and the filter
  // would not reach its entries.
  filteredtreeextent(doc, doc->rootsection->left, filter, out);
  filteredtreeextent(doc, doc->rootsection->right, filter, out);
}

void docextent(const zenviron* env, const ztransform_tag* transform, zsize_tag* out) {
  zsize_tag e = env != nullptr && env->node != nullptr
                    ? env->node->extent
                    : zsize_tag{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  // The environment's own transform comes first, the caller's second. An empty box bypasses both,
  // since its limits are no coordinates to map.
  if (env != nullptr && env->hastransform && !isextentempty(&e)) {
    zsize_tag t;
    itransextent_impl(&env->transform, &e, &t);
    e = t;
  }
  if (transform != nullptr && !isextentempty(&e)) itransextent_impl(transform, &e, out);
  else *out = e;
}

void plotextent(const zenviron* env, const zseldata* filter, bool itemlist, const ztransform_tag* transform,
                zsize_tag* out) {
  zsize_tag e;
  if (haskey(KEY_WINDOW) && commandfilter.windows != nullptr) {
    e = commandfilter.windows->u.box;
  } else if (itemlist) {
    nearextent(env, filter, &e);
  } else {
    docextent(env, transform, out);
    // docextent has already applied the transform; going on to the code below would apply it
    // twice.
    return;
  }
  if (transform != nullptr && !isextentempty(&e)) itransextent_impl(transform, &e, out);
  else *out = e;
}

void autoplace(zplotplacement* p) {
  if (haskey(KEY_POSITION) || haskey(KEY_STRETCH) || haskey(KEY_BY)) {
    p->autoposition = 0;
    p->autoscale = 0;
  }
  // A scale given alone still leaves automatic positioning on.
  if (haskey(KEY_SCALE)) p->autoscale = 0;
  if (!p->autoposition || p->node == nullptr || isextentempty(&p->node->extent)) return;
  zsize_tag e;
  itransextent_impl(&p->transform, &p->node->extent, &e);
  // The shift is added after mapping, so the mapped extent's lower left corner lands on the
  // target: with target.x 10 and e.xmin -5, tx grows by 15.
  p->transform.tx += p->target.x - e.xmin;
  p->transform.ty += p->target.y - e.ymin;
}

void keeplistifsane(zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  zsize_tag e;
  itemlistextent(*list, &e);
  // The comparisons are negated so that a NaN limit fails them too.
  if (!isextentempty(&e) && (!(e.xmin >= -1e8f) || !(e.xmax <= 1e8f))) {
    idelitemlist_impl(list);
    return;
  }
  int count = 0;
  deletetinyitems(list, &count);
  // Reads the list head again, as the removal above works on the caller's pointer. One fitting
  // item is enough to keep the list.
  for (const zitem* it = *list; it != nullptr; it = it->next)
    if (it->type >= ITEM_LINE && static_cast<const zitemhdr*>(it)->typecode != 99) return;
  idelitemlist_impl(list);
}

// Leaves the list as newly made, which also sets singleprintitem back to false.
void freeinstances(zinstancelist* list) {
  if (list == nullptr) return;
  for (zpunchinstance* r = list->head; r != nullptr;) {
    zpunchinstance* next = r->next;
    delete r;
    r = next;
  }
  *list = zinstancelist{};
}

void instanceextent(const zpunchinstance* instance, const void* layers, zsize_tag* out) {
  (void)layers;
  clearextent(out);
  if (instance == nullptr || instance->document == nullptr || instance->document->rootsection == nullptr) return;
  // A filter of its own: the command's window and item numbers are the
  // holding design's, not this one's.
  zseldata all{};
  iinitseldata_impl(&all);
  zenviron env{};
  initenviron(instance->document, instance->document->rootsection, &env);
  zsearch* s = nullptr;
  startsearch(&env, &all, nullptr, 0, nullptr, nullptr, 2, &s);
  // The overlay has to be in place before walkextent takes the first item.
  if (s != nullptr) {
    s->overlay = instance->overlay;
    s->overlayactive = instance->overlay.empty() ? 0 : 1;
  }
  walkextent(s, out, false);
  idelseldata_impl(&all);
}

namespace {

bool within(float a, float b, float tolerance) { return std::fabs(a - b) < tolerance; }

bool sameinstance(const zinstancelist* list, const zpunchinstance* r, const zdoc_tag* doc,
                  const std::vector<uint16_t>& overlay, int printitem, const ztransform_tag& t) {
  if (r->document != doc || r->overlay.size() != overlay.size()) return false;
  // Overlays of equal length are required in both cases; after that either the print item number
  // or the layers themselves decide.
  if (list->singleprintitem ? r->printitem != printitem : r->overlay != overlay) return false;
  const ztransform_tag& u = r->transform;
  // A matrix term off by 1e-5 moves a point 500 away by 0.005, as much as the position may differ.
  return within(u.m11, t.m11, 1e-5f) && within(u.m12, t.m12, 1e-5f) && within(u.m21, t.m21, 1e-5f) &&
         within(u.m22, t.m22, 1e-5f) && within(u.tx, t.tx, 0.005f) && within(u.ty, t.ty, 0.005f);
}

}  // namespace

zpunchinstance* findinstance(zinstancelist* list, zsearch* search, const zitem* reference,
                             const ztransform_tag& frame, int level, ztransform_tag* placed, zcoord_tag* offset) {
  if (list == nullptr || reference == nullptr || reference->type != ITEM_SECTION) return nullptr;
  const zsectionitem* ref = assection(reference);
  // An ordinary section leaves before skipsearchnode, so the search can still enter it. Failures
  // after that call leave the design skipped.
  if (ref->include == 0) return nullptr;
  // The include node the search stands on gives the placement within the
  // holding design exactly; the reference's own placement is already mapped
  // into output coordinates.
  zitemtree* node = search != nullptr && search->descendpending && search->top > 0 ? search->nodes[search->top]
                                                                                 : nullptr;
  const zplacement* pl = node != nullptr && node->header != nullptr ? node->header->placement : nullptr;
  zdoc_tag* doc = pl != nullptr ? pl->document : nullptr;
  if (doc == nullptr && search != nullptr) doc = igetdocdata1_impl(search->document, ref->u.filename);
  // Without a stored placement the frame is taken back out of the reference's placement, so local
  // is in the holding design's coordinates either way and can be compared with earlier records.
  const ztransform_tag local = pl != nullptr ? pl->transform : composedtrans(ref->placement, invertedtrans(frame));
  skipsearchnode(search);
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  // A damaged placement places nothing.
  const ztransform_tag full = composedtrans(local, frame);
  for (float v : {full.tx, full.ty, full.m11, full.m12, full.m21, full.m22})
    if (!std::isfinite(v)) return nullptr;
  std::vector<uint16_t> overlay;
  int count = 0;
  getprintitemoverlay(doc, ref->typecode, &overlay, &count);
  if (!msgok()) return nullptr;
  overlay.resize(static_cast<size_t>(count > 0 ? count : 0));
  zpunchinstance* r = list->head;
  while (r != nullptr && !sameinstance(list, r, doc, overlay, ref->typecode, local)) r = r->next;
  if (r == nullptr) {
    r = new zpunchinstance;
    // The name starts zero-filled, so copying at most 260 of its 261 bytes keeps it terminated.
    std::memcpy(r->filename, ref->u.filename, strnlen(ref->u.filename, sizeof r->filename - 1));
    r->level = level;
    r->transform = local;
    r->identifier = ++list->count;
    r->document = doc;
    r->overlay = std::move(overlay);
    r->printitem = ref->typecode;
    zsize_tag e;
    // Needs the document and overlay set above. The centre is then mapped by local: an extent of
    // 0..40 by 0..20 and a shift of (100, 50) give the reference (120, 60).
    instanceextent(r, nullptr, &e);
    if (!isextentempty(&e) && std::isfinite(e.xmin) && std::isfinite(e.xmax) && std::isfinite(e.ymin) &&
        std::isfinite(e.ymax))
      transpoint(0.5f * (e.xmin + e.xmax), 0.5f * (e.ymin + e.ymax), &local, &r->reference);
    if (list->tail != nullptr) list->tail->next = r;
    else list->head = r;
    list->tail = r;
  }
  list->last = r;
  zcoord_tag at{};
  // The reference already includes local, so the frame alone is applied. With the reference (120,
  // 60), a local shift of (100, 50) and a frame shift of (10, 0), at is (130, 60), full is at
  // (110, 50) and the offset is (20, 10).
  transpoint(r->reference.x, r->reference.y, &frame, &at);
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) at = zcoord_tag{full.tx, full.ty};
  *placed = full;
  placed->tx = at.x;
  placed->ty = at.y;
  *offset = zcoord_tag{at.x - full.tx, at.y - full.ty};
  return r;
}
