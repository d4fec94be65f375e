#include "plot/extents.h"

#include <cmath>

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
#include "core/model/selfilter.h"
#include "core/style/ruleitems.h"

namespace {

void walkextent(zsearch* s, zsize_tag* out, bool descend992) {
  clearextent(out);
  while (s != nullptr && msgok()) {
    zitem* item = nullptr;
    nextsearchitem(&s, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_SECTION) {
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
  if (isextentempty(out)) *out = zsize_tag{0, 0, 0, 0};
}

void nearextent(const zenviron* env, const zseldata* filter, zsize_tag* out) {
  zsearch* s = nullptr;
  startsearch(env, filter, nullptr, 0, nullptr, nullptr, 0, &s);
  walkextent(s, out, true);
}

void designextent(zdoc_tag* doc, const zseldata* filter, zsize_tag* out) {
  (void)filter;
  clearextent(out);
  if (doc != nullptr && doc->rootsection != nullptr && !isextentempty(&doc->rootsection->extent))
    unionextent(&doc->rootsection->extent, out);
}

void docextent(const zenviron* env, const ztransform_tag* transform, zsize_tag* out) {
  zsize_tag e = env != nullptr && env->node != nullptr
                    ? env->node->extent
                    : zsize_tag{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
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
  if (haskey(KEY_SCALE)) p->autoscale = 0;
  if (!p->autoposition || p->node == nullptr || isextentempty(&p->node->extent)) return;
  zsize_tag e;
  itransextent_impl(&p->transform, &p->node->extent, &e);
  p->transform.tx += p->target.x - e.xmin;
  p->transform.ty += p->target.y - e.ymin;
}

void keeplistifsane(zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  zsize_tag e;
  itemlistextent(*list, &e);
  if (!isextentempty(&e) && (!(e.xmin >= -1e8f) || !(e.xmax <= 1e8f))) {
    idelitemlist_impl(list);
    return;
  }
  int count = 0;
  deletetinyitems(list, &count);
  for (const zitem* it = *list; it != nullptr; it = it->next)
    if (it->type >= ITEM_LINE && static_cast<const zitemhdr*>(it)->typecode != 99) return;
  idelitemlist_impl(list);
}
