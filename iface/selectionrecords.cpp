#include "iface/selectionrecords.h"

#include <cstdio>
#include <cstring>

#include "core/lang/message.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemrefs.h"
#include "core/model/plothints.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "iface/frame.h"
#include "iface/selectionqueries.h"

namespace {

void notimp() { setmsg("NOTIMP"); }

void emptytext(char* text) {
  if (text != nullptr) text[0] = '\0';
}

}  // namespace

void isetselection(zdoc_tag* doc, zview_tag* view, const zselkeywords*, const zseloptions*, const char*,
                   zselection*, zplothints*) {
  frbracket(doc, view, notimp);
}

void isetseldata(zdoc_tag* doc, zview_tag* view, const zselkeywords*, const zseloptions*, const char*, zseldata*,
                 int) {
  frbracket(doc, view, notimp);
}

void itextseldata(zdoc_tag* doc, zview_tag* view, const zseldata*, char* text) {
  frbracket(doc, view, [&] {
    emptytext(text);
    notimp();
  });
}

int itextseldatatype(int, const zseldata*, char* text) {
  return frforward([&] {
    emptytext(text);
    notimp();
    return 0;
  });
}

bool igetselmask(zdoc_tag* doc, zview_tag* view, const zselection*, const zselmask*, zselmask*, float* value) {
  return frbracket(doc, view, [&] {
    if (value != nullptr) *value = 0.0f;
    notimp();
    return false;
  });
}

int icopyselmask(const zselmask*, zselmask*) {
  return frforward([] {
    notimp();
    return 0;
  });
}

void igetallproperties(zdoc_tag* doc, zview_tag* view, const zselitemref*, zitemproperties*) {
  frbracket(doc, view, notimp);
}

void igetattrsused(zdoc_tag* doc, zview_tag* view, zattrsrecord*, int, const zseloptions*, char* text) {
  frbracket(doc, view, [&] {
    emptytext(text);
    notimp();
  });
}

void ideleteSelectedExtends(zdoc_tag* doc, zview_tag* view, const zselection* selection, zplothints* hints) {
  if (view == nullptr || selection == nullptr || selection->refs == nullptr) return;
  frbracket(doc, view, [&] {
    for (zextendrec** at = &view->extlist1; *at != nullptr;) {
      zextendrec* rec = *at;
      if (!iiteminselection(&view->workenv, rec->number, selection->refs)) {
        at = &rec->next;
        continue;
      }
      if (hints != nullptr && rec->item != nullptr) {
        zsize_tag e{};
        iitemextent_impl(rec->item, &e);
        if (e.xmin <= e.xmax && e.ymin <= e.ymax) iaddplothintsextent_impl(hints, &e);
      }
      *at = rec->next;
      rec->next = nullptr;
      freeextendlist(&rec);
    }
  });
}

zpickresult* iprompt_select_sel(zpickresult* out, zdoc_tag* doc, zview_tag* view, zcoord_tag, float,
                                const zselitemref*, int, int, int* aligned, int) {
  return frbracket(doc, view, [&] {
    if (out != nullptr) std::memset(static_cast<void*>(out), 0, sizeof *out);
    if (aligned != nullptr) *aligned = 0;
    notimp();
    return out;
  });
}

int ifindimageinselection(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, const char* /*key*/,
                          zitem** image, char* text) {
  if (image != nullptr) *image = nullptr;
  emptytext(text);
  if (doc == nullptr) return 0;
  return frbracket(doc, view, [&] {
    int count = 0;
    foreachrefnode(entries, [&](const zselitemref& entry, zitemtree*, int number, zitemtree* node) {
      if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr || node->item->type != ITEM_IMAGE)
        return;
      if (++count > 1) return;
      if (image != nullptr) *image = node->item;
      if (text == nullptr) return;
      char path[kRefPathSize];
      path[0] = '\0';
      if (view != nullptr) getrelativepath(&entry.env, &view->workenv, path, kRefPathSize);
      // The path is cut to leave room for the number.
      const int pathlen = static_cast<int>(strnlen(path, kRefBufferSize - 16));
      std::snprintf(text, kRefBufferSize, "(%.*s,%4.2f)", pathlen, path, number / 100.0);
    });
    return count;
  });
}
