/*
 * Restyles the items of an output section in place by two optional records of caller-declared
 * size. The entry point first reduces the records to their usable parts, then walks the section
 * tree and converts leaf by leaf. Each changed leaf has its extent renewed and passed up to its
 * ancestors, and the result reports whether anything changed. The dimension step can also be
 * called alone, so it checks its record itself.
 */
#include "core/style/graphicsconvert.h"

#include <cstddef>
#include <cstring>

#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/sectiontree.h"
#include "core/style/dimfields.h"
#include "core/style/dimfit.h"
#include "core/style/fonts.h"

namespace {

// A field is read only when the caller's size covers it.
#define QB_FILLED(record, type, field) \
  ((record) != nullptr && (record)->size >= offsetof(type, field) + sizeof(((type*)nullptr)->field))

// A count of 0 keeps entryfor from touching the first record, which may then be null or too short.
struct zrecords {
  const zoutgraphics* first = nullptr;
  const zoutdimstyle* second = nullptr;
  int count = 0;  // usable entries of the first record
};

const zoutgraphicsentry* entryfor(const zrecords& r, int kind, int code) {
  for (int k = 0; k < r.count; ++k) {
    // Order decides: an entry with a negative code placed before one for a certain code hides it
    // for items of the same kind.
    const zoutgraphicsentry& e = r.first->entries[k];
    if ((e.kind == 0 || e.kind == kind) && (e.code < 0 || e.code == code)) return &e;
  }
  return nullptr;
}

bool convertitem(zdoc_tag* doc, const zrecords& r, zitem* item) {
  const int t = item->type;
  if (t == ITEM_TEXT) {
    const zoutgraphicsentry* e = entryfor(r, 1, ashdr(item)->typecode);
    if (e == nullptr) return false;
    ztextitem* text = astext(item);
    bool changed = false;
    // A value equal to the present one is no change, which saves measuring the text again.
    if (e->newcode >= 0 && e->newcode != text->typecode) {
      text->typecode = e->newcode;
      changed = true;
    }
    if (e->textsize > 0.0f && e->textsize != text->cell.size) {
      text->cell.size = e->textsize;
      changed = true;
    }
    // Font and height both set the size of the text, so it is measured once after both.
    if (changed) measuretextitemextent(doc, text);
    return changed;
  }
  if (t == ITEM_LINE || t == ITEM_BEZIER || t == ITEM_ARROW) {
    const zoutgraphicsentry* e = entryfor(r, 2, ashdr(item)->typecode);
    if (e == nullptr || e->newcode < 0 || e->newcode == ashdr(item)->typecode) return false;
    ashdr(item)->typecode = e->newcode;
    return true;
  }
  if (t == ITEM_DIM1 || t == ITEM_DIM3 || t == ITEM_DIM4) return applyoutputdimstyle(doc, r.second, asdim(item));
  return false;
}

bool convertsection(zdoc_tag* doc, const zrecords& r, zitemtree* section) {
  bool changed = false;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && convertitem(doc, r, n->item)) {
        itemextent(doc, n->item, 1, &n->extent);
        // Ancestors take their extents from this node, so its own must be renewed first.
        updateancestors(n);
        changed = true;
      }
    } else if (n->kind != TREE_INCLUDE) {
      // A placed design belongs to its own document and stays as it is.
      if (convertsection(doc, r, n)) changed = true;
    }
  });
  return changed;
}

}  // namespace

bool applyoutputdimstyle(zdoc_tag* doc, const void* second, zdimitem* d) {
  const auto* style = static_cast<const zoutdimstyle*>(second);
  // Angle dimensions have no units to convert.
  if (d == nullptr || !QB_FILLED(style, zoutdimstyle, format) || d->type == ITEM_DIM2) return false;
  // A copy from before the conversion decides what is reported and whether the text is measured
  // again.
  const zdimitem before = *d;
  convertdimunits(doc, &style->format, d);
  if (QB_FILLED(style, zoutdimstyle, headtype) && style->headtype >= 0) dimheadtype(d) = style->headtype;
  if (QB_FILLED(style, zoutdimstyle, headclass) && style->headclass >= 0) dimheadclass(d) = style->headclass;
  const bool changed = before.value != d->value || before.format != d->format ||
                       std::memcmp(before.vals, d->vals, sizeof d->vals) != 0 ||
                       std::memcmp(before.vals2, d->vals2, sizeof d->vals2) != 0;
  if (changed) remeasuredimtext(doc, d);
  return changed;
}

bool graphicshasentries(const void* first) {
  const auto* g = static_cast<const zoutgraphics*>(first);
  return QB_FILLED(g, zoutgraphics, entries) && g->entries != nullptr && g->count > 0;
}

bool wantsgraphicsconversion(const void* first, const void* second) {
  // Any second record asks for conversion, whatever its size; its fields are checked only when
  // used.
  if (second != nullptr) return true;
  const auto* g = static_cast<const zoutgraphics*>(first);
  return QB_FILLED(g, zoutgraphics, convert) && g->convert != 0;
}

int convertoutputgraphics(zenviron* env, const void* first, const void* second) {
  if (first == nullptr && second == nullptr) return 0;
  if (env == nullptr || env->node == nullptr) return 0;
  zrecords r;
  r.first = static_cast<const zoutgraphics*>(first);
  if (graphicshasentries(first)) r.count = r.first->count;
  r.second = static_cast<const zoutdimstyle*>(second);
  // A record too short to hold the format counts as absent.
  if (r.second != nullptr && !QB_FILLED(r.second, zoutdimstyle, format)) r.second = nullptr;
  if (r.count == 0 && r.second == nullptr) return 0;
  return convertsection(env->document, r, env->node) ? 1 : 0;
}
