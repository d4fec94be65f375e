// Redraw hints: the record, the extents that item changes become, the layout
// hints of one-ups, the caliper-change hints and the temporary dimensions.
#include "core/geom/transform.h"
#include "core/model/plothints.h"

#include <cmath>
#include <cstring>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/search.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/mfg/bridgedata.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"

namespace {

// Passed as the tolerance of each near search in this code; the extents found are not widened by
// it.
constexpr float kHintTolerance = 0.005f;
// Caliper values no further apart than this count as equal, and an old caliper no larger than this
// counts as zero, so it is not divided by.
constexpr float kCaliperTolerance = 0.005f;

// Only xmin is tested, so code that marks an extent as empty must set that side to UNSETEXTENT or
// more.
bool isempty(const zsize_tag& e) { return e.xmin >= UNSETEXTENT; }

// Widens each side by m, so 10..20 grown by 3 becomes 7..23. An empty extent is left alone:
// subtracting m from its xmin could bring it below UNSETEXTENT and make it pass for a real box.
void grow(zsize_tag* e, float m) {
  if (isempty(*e)) return;
  e->xmin -= m;
  e->xmax += m;
  e->ymin -= m;
  e->ymax += m;
}

// The extent in top-level coordinates.
void totoplevel(const zenviron* env, zsize_tag* e) {
  // Transforms in place. Without an environment or a transform the coordinates count as top-level
  // already.
  if (env != nullptr && env->hastransform != 0) itransextent_impl(&env->transform, e, e);
}

// The view option holds for the view, while the hints flag lasts until the record is cleared.
// Either one makes collecting boxes pointless.
bool redrawsall(const zview_tag* view, const zplothints* hints) {
  return view->viewoptions.redrawall != 0 || hints->redrawall != 0;
}

// A construction line's drawn extent; false for an infinite line.
bool conlineextent(const zitem* item, zsize_tag* e) {
  const zconline con = conlineofitem(static_cast<const zconitem*>(item));
  // e is not written here, so a caller that gets false has no box to use and must fall back to a
  // full redraw.
  if (con.kind == 0) return false;
  zgeomline g{};
  icongeomline_impl(&con, &g);
  segmentextent(&g, e);
  return true;
}

// Dimensions draw their text beside their geometry.
void adddimtext(const zview_tag* view, const zitem* item, zsize_tag* e) {
  // The type range also guards the cast to zdimitem below; an item outside it has no text cell to
  // read.
  if (view->viewoptions.dimtext == 0 || item->type < ITEM_DIM1 || item->type > ITEM_DIM4) return;
  zsize_tag t;
  textcellextent(&static_cast<const zdimitem*>(item)->cell, 4, 1, &t);
  if (!isempty(t)) unionextent(&t, e);
}

// Merging after each push keeps the current view's hints at a single box, however many items
// change in one call.
void addhint(zplothints* hints, const zsize_tag* e) {
  iaddplothintsextent_impl(hints, e);
  mergehints(hints);
}

}  // namespace

// ---- record operations

zplothints* iinitplothints_impl(zplothints* hints) {
  // The record is overwritten without freeing its lists, so it must own none; a record in use is
  // emptied with iclearplothints_impl instead.
  if (hints == nullptr) return nullptr;
  *hints = zplothints{};
  hints->hintmode = 2;
  return hints;
}

// Frees both lists and resets the flags for reuse. layoutchanged and hintmode keep their values,
// and a null record still returns 1.
int iclearplothints_impl(zplothints* hints) {
  if (hints == nullptr) return 1;
  freeboxlist(&hints->extents);
  idelselitemlst_impl(&hints->selitems);
  hints->redrawall = 0;
  hints->selchanged = 0;
  hints->hintword1 = 0;
  hints->hintword2 = 0;
  // Keeps the high byte: 0x1234 becomes 0x1200.
  hints->hintword3 = static_cast<int16_t>(hints->hintword3 & ~0xff);
  return 1;
}

// The list owns the returned node. It stays valid while it is the newest; once another box is
// pushed before it, the next merge frees it. Null means nothing was recorded.
zboxnode* iaddplothintsextent_impl(zplothints* hints, const zsize_tag* extent) {
  if (hints == nullptr || extent == nullptr || extent->xmin >= UNSETEXTENT || hints->redrawall != 0)
    return nullptr;
  zboxnode* box = allocboxnode();
  box->box = *extent;
  box->next = hints->extents;
  hints->extents = box;
  return box;
}

// The newest node is widened in place and the others are freed. The result also covers the gaps:
// boxes spanning x 0..10 and 50..60 become one of 0..60. No empty test is needed, because
// iaddplothintsextent_impl refuses empty extents.
void mergehints(zplothints* hints) {
  if (hints == nullptr || hints->extents == nullptr) return;
  zboxnode* first = hints->extents;
  for (const zboxnode* b = first->next; b != nullptr; b = b->next) unionextent(&b->box, &first->box);
  freeboxlist(&first->next);
}

// ---- the current view's hints

zplothints* curviewhints() {
  // A non-null result implies a current view, which is why callers use getcurview() after testing
  // the hints alone.
  zview_tag* view = getcurview();
  return view != nullptr ? view->hintsref : nullptr;
}

// The lists are dropped because a whole redraw covers them. Once the flag is set,
// iaddplothintsextent_impl refuses further boxes until the record is cleared.
void hintredrawall() {
  zplothints* hints = curviewhints();
  if (hints == nullptr) return;
  freeboxlist(&hints->extents);
  idelselitemlst_impl(&hints->selitems);
  hints->redrawall = 1;
}

// The two marks are independent: the undo step at the head of the list is marked while recording
// even when no view carries hints.
void marklayoutchanged(zdoc_tag* doc) {
  if (zplothints* hints = curviewhints()) hints->layoutchanged = 1;
  if (doc != nullptr && doc->undo.recording != 0 && doc->undo.undolist != nullptr)
    doc->undo.undolist->layoutchanged = 1;
}

void flagcolourchange(zdoc_tag* doc) {
  hintredrawall();
  marklayoutchanged(doc);
}

void hintitem(const zitem* item, const zenviron* env) {
  zview_tag* view = getcurview();
  zplothints* hints = curviewhints();
  if (hints == nullptr || item == nullptr) return;
  if (redrawsall(view, hints)) {
    hintredrawall();
    return;
  }
  zsize_tag e;
  // All widening happens in the item's own coordinates and the transform comes last, so the
  // margins are transformed along with the item.
  itemextent(nullptr, item, 1, &e);
  if (item->type == ITEM_LINE) {
    const zlineitem* l = asline(item);
    if (l->bridge != nullptr && l->bridge->count > 0) grow(&e, l->bridge->width);
  }
  adddimtext(view, item, &e);
  if (view->viewoptions.widelines != 0) grow(&e, kWideLineMargin);
  totoplevel(env, &e);
  addhint(hints, &e);
}

void hintsaveditem(zdoc_tag* doc, const zitemtree* node, const zitem* item, const zenviron* env) {
  zview_tag* view = getcurview();
  zplothints* hints = curviewhints();
  if (hints == nullptr || item == nullptr) return;
  zsize_tag e;
  if (view->viewoptions.redrawall != 0 || item->type == ITEM_CONLINE) {
    // Reached with the option off only for a construction line. A finite one gets its drawn extent
    // in e and goes on to the transform; an infinite one has no box and redraws everything.
    if (view->viewoptions.redrawall != 0 || !conlineextent(item, &e)) {
      hintredrawall();
      return;
    }
  } else {
    itemextent(nullptr, item, 1, &e);
    // With a node, the widening also reaches the rules inside a section; with the item alone, only
    // a line or Bezier can be widened.
    if (node != nullptr) {
      widenednodeextent(doc, node, &e);
    } else {
      widenforrules(doc, item, &e);
    }
    if (item->type == ITEM_SECTION) {
      const zsectionitem* s = assection(item);
      // A class whose units digit is set draws with the section's stroke
      // width; so does a section whose stroke code's units digit is set (a
      // stroked group of class 1000 would otherwise leave its outline's edge
      // unredrawn). Widening one that draws no stroke only redraws more.
      if (s->include == 0 && (s->typecode % 10 > 0 || s->u.sub.strokecode % 10 > 0)) {
        // For example, typecode 1000 with strokecode 41 and strokewidth 2 grows by 4.2 on each
        // side. The sub fields are read only when include is 0.
        grow(&e, kStrokeWidthFactor * s->u.sub.strokewidth);
      }
    }
    adddimtext(view, item, &e);
  }
  totoplevel(env, &e);
  addhint(hints, &e);
}

// Collects one box over the direct members numbered first..last. An empty range adds nothing,
// since both grow and the push ignore an empty extent.
void hintrange(zdoc_tag* doc, const zenviron* env, int first, int last, float margin) {
  zview_tag* view = getcurview();
  zplothints* hints = curviewhints();
  if (hints == nullptr || env == nullptr || env->node == nullptr) return;
  if (redrawsall(view, hints)) {
    hintredrawall();
    return;
  }
  zsize_tag all;
  clearextent(&all);
  zsearch* state = nullptr;
  startnearsearch(env, nullptr, kHintTolerance, nullptr, 0, &identitytrans, 1, &state);
  if (state != nullptr) {
    // Limits the search to one number range before its first step. The bounds are stored unsigned,
    // so a first of -1 would turn into 65535 if it were not raised to 0.
    state->refcount = 1;
    state->reffrom[0] = static_cast<uint16_t>(first < 0 ? 0 : first);
    state->refto[0] = static_cast<uint16_t>(last);
  }
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    const bool marker = item->type == ITEM_SECEND || item->type == ITEM_SECTION;
    // The search opens with the range's own section: its members are what
    // counts. A sub-section among them stands for its contents by its extent,
    // widened by the rules inside that draw wider than it.
    zitemtree* sectionnode = nullptr;
    // At level 0 the section item is the searched section itself. Counting its extent would hint
    // the whole section instead of the range.
    const bool own = item->type == ITEM_SECTION && state->sectionlevel == 0;
    if (item->type == ITEM_SECTION && !own) {
      // The search stands on the section it is about to enter.
      sectionnode = searchsectionnode(state);
      // The node has to be fetched before this skip moves the search on. Skipping keeps the
      // contents from being visited one by one.
      skipsearchnode(state);
    }
    if (item->type != ITEM_SECEND && !own && state->sectionlevel <= 1) {
      zsize_tag e;
      itemextent(nullptr, item, 1, &e);
      if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) widenforrules(doc, item, &e);
      if (sectionnode != nullptr) {
        zsize_tag wide;
        // Starts empty so that wide holds nothing but the rules inside, in section coordinates. It
        // can then be transformed by itself and joined to e, which is already top-level.
        clearextent(&wide);
        widenednodeextent(doc, sectionnode, &wide);
        totoplevel(env, &wide);
        if (!isempty(wide)) unionextent(&wide, &e);
      }
      if (!isempty(e)) unionextent(&e, &all);
    }
    // Section markers are freed in either case, other items only when the search hands out copies;
    // otherwise they still belong to the tree.
    if (marker || state->copyitems) ideleteitem_impl(&item);
  }
  grow(&all, margin);
  // The search reports top-level coordinates already.
  addhint(hints, &all);
}

// Records a reference rather than a box; selitemextents later turns such references into extents
// when hints are carried over to a layout.
void hintselected(const zenviron* env, int itemnum) {
  zview_tag* view = getcurview();
  zplothints* hints = curviewhints();
  if (hints == nullptr || env == nullptr) return;
  if (view->viewoptions.redrawall != 0) {
    hintredrawall();
    return;
  }
  zselitemref* ref = makeselitemref(env, itemnum);
  ref->next = hints->selitems;
  hints->selitems = ref;
}

void hintextent(const zsize_tag* extent, const zenviron* env) {
  zview_tag* view = getcurview();
  zplothints* hints = curviewhints();
  if (hints == nullptr || extent == nullptr) return;
  if (redrawsall(view, hints)) {
    hintredrawall();
    return;
  }
  // Works on a copy, because the transform is done in place and the caller's extent, often a tree
  // node's own, must not change.
  zsize_tag e = *extent;
  totoplevel(env, &e);
  addhint(hints, &e);
}

// ---- widened extents

bool widenforrules(zdoc_tag* doc, const zitem* item, zsize_tag* extent) {
  if (item == nullptr || (item->type != ITEM_LINE && item->type != ITEM_BEZIER)) return false;
  const int code = ashdr(const_cast<zitem*>(item))->typecode;
  // Rule codes 41 to 79 are looked up in the document. The sign of the width is ignored, so a
  // width of 2 or -2 grows the box by 5 on each side; a width near zero falls through to the
  // bridge test.
  if (code >= 41 && code <= 79 && doc != nullptr) {
    const zruletype* r = findruletype(doc, code);
    if (r != nullptr && std::fabs(r->width) > 0.005f) {
      grow(extent, std::fabs(r->width) + kSpecialRuleMargin);
      return true;
    }
  }
  if (item->type == ITEM_LINE) {
    const zlineitem* l = asline(item);
    if (l->bridge != nullptr && l->bridge->count > 0) grow(extent, l->bridge->width);
  }
  return false;
}

// A leaf only grows the extent it is given, so an empty one stays empty. A section instead joins
// in the boxes of its lines and Beziers, which works from an empty extent too.
void widenednodeextent(zdoc_tag* doc, const zitemtree* node, zsize_tag* extent) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr) widenforrules(doc, node->item, extent);
    return;
  }
  // A node with a placement is left as it is; its contents are not searched for wide rules.
  if (node->header == nullptr || node->header->placement != nullptr) return;
  // A section: the rules inside draw wider than the section's extent.
  zenviron env;
  initenviron(doc, const_cast<zitemtree*>(node), &env);
  zsize_tag all;
  clearextent(&all);
  zsearch* state = nullptr;
  startnearsearch(&env, nullptr, kHintTolerance, nullptr, 0, &identitytrans, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
      zsize_tag e;
      itemextent(nullptr, item, 1, &e);
      widenforrules(doc, item, &e);
      // Lines without a special rule are joined in as well, whether or not widenforrules changed
      // them.
      unionextent(&e, &all);
    }
    ideleteitem_impl(&item);
  }
  if (!isempty(all)) unionextent(&all, extent);
}

// ---- layouts

namespace {

// The union of the selected items of the hints, which are then freed.
void selitemextents(zplothints* hints) {
  zsize_tag all;
  clearextent(&all);
  for (const zselitemref* ref = hints->selitems; ref != nullptr && hints->redrawall == 0; ref = ref->next) {
    for (const zitemrangenode* r = ref->ranges; r != nullptr; r = r->next) {
      int n = 0;
      // Each step asks for the next number from n + 1 on, so a range 5..9 ends once n reaches 10
      // or more. The 30000 limit bounds the walk whatever the range says.
      for (nextitemnum(ref->env.node, r->from, &n); n <= r->to && n <= 30000; nextitemnum(ref->env.node, n + 1, &n)) {
        zitemtree* node = nullptr;
        finditembynum(ref->env.node, n, &node);
        if (node == nullptr) continue;
        zsize_tag e = node->extent;
        if (node->kind == TREE_LEAF && node->item != nullptr && node->item->type == ITEM_CONLINE &&
            !conlineextent(node->item, &e)) {
          hints->redrawall = 1;
          break;
        }
        totoplevel(&ref->env, &e);
        if (!isempty(e)) unionextent(&e, &all);
      }
    }
  }
  idelselitemlst_impl(&hints->selitems);
  if (hints->redrawall != 0) {
    freeboxlist(&hints->extents);
    return;
  }
  // Pushed without merging, so the list may hold this box beside earlier ones; an empty union is
  // refused.
  iaddplothintsextent_impl(hints, &all);
}

}  // namespace

// Carries a design's hints over to the layout that places it. The input changes too: its selected
// items become a box first. Returns 0 on a null record, a missing ":L1" or a pending message.
int steplayouthints(zdoc_tag* doc, zplothints* hints, zplothints* out) {
  if (hints == nullptr || out == nullptr) return 0;
  selitemextents(hints);
  iinitplothints_impl(out);
  zdoc_tag* layout = doc != nullptr ? doc->docchaintop : nullptr;
  // Without a layout in mode 3 or 6 there is nothing to map the boxes to, so only the full-redraw
  // flag is passed on.
  if (layout == nullptr || (layout->docmode != 3 && layout->docmode != 6)) {
    if (hints->redrawall != 0) out->redrawall = 1;
    return 1;
  }
  zenviron from;
  initenviron(layout, layout->rootsection, &from);
  zenviron l1;
  findsectionbyname(":L1", 3, &from, &l1);
  if (!msgok() || l1.node == nullptr) return 0;
  zsearch* state = nullptr;
  startnearsearch(&l1, nullptr, kHintTolerance, nullptr, 0, &identitytrans, 0, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_SECTION) {
      const zsectionitem* s = assection(item);
      // Section and node are looked up before skipsearchnode, while the search still stands on
      // this item.
      zitemtree* section = searchsectionnode(state);
      zitemtree* node = nullptr;
      finditembynum(section, s->itemnum, &node);
      skipsearchnode(state);
      const zplacement* p = node != nullptr && node->header != nullptr ? node->header->placement : nullptr;
      // Only placements of this document count. A design placed three times has its boxes
      // transformed three times, once by each placement.
      if (p != nullptr && p->document == doc) {
        for (const zboxnode* b = hints->extents; b != nullptr && out->redrawall == 0; b = b->next) {
          zsize_tag e;
          itransextent_impl(&p->transform, &b->box, &e);
          iaddplothintsextent_impl(out, &e);
        }
        mergehints(out);
        // Done for each placement even when no boxes are carried. The node's own extent is brought
        // up to date before its ancestors, which depend on it.
        includeextent(doc, node, p);
        updateancestors(node);
      }
    }
    // This search is started with 0 where the others pass 1, and only section markers are freed;
    // the other items are left to the tree.
    if (item->type == ITEM_SECTION || item->type == ITEM_SECEND) ideleteitem_impl(&item);
  }
  // Set after the loop so that the extents of all placements are still refreshed when the view
  // redraws as a whole.
  if (hints->redrawall != 0) {
    freeboxlist(&out->extents);
    out->redrawall = 1;
  }
  return msgok() ? 1 : 0;
}

void updateviewlayouthints(zdoc_tag* doc) {
  zplothints* hints = curviewhints();
  // Boxes of the current document are already in the view's coordinates and need no mapping.
  if (hints == nullptr || doc == nullptr || doc == getcurdoc()) return;
  zplothints out;
  // out is uninitialised until this call fills it, which it does for any non-null hints, even when
  // it then returns 0.
  steplayouthints(doc, hints, &out);
  freeboxlist(&hints->extents);
  idelselitemlst_impl(&hints->selitems);
  // The box list changes owner: the old one was freed above, and out gives up its pointer below so
  // that the nodes have one owner.
  hints->extents = out.extents;
  hints->redrawall = out.redrawall;
  out.extents = nullptr;
  idelselitemlst_impl(&out.selitems);
}

// ---- caliper and temporary dimensions

int iSetCaliperChanged_impl(zdoc_tag* doc, zplothints* hints, float caliper) {
  if (doc == nullptr) return 0;
  float old = 0.0f;
  if (getrealvarbyname(doc, "CAL", &old) != 1) {
    // A document without CAL is no error here, so the message left by the lookup is cleared.
    clearmsg();
    return 0;
  }
  if (std::fabs(caliper - old) <= kCaliperTolerance) return 0;
  int found = 0;
  zsearch* state = nullptr;
  startnearsearch(&doc->workenv, nullptr, kHintTolerance, nullptr, 0, &identitytrans, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE) {
      const zruletype* r = findruletype(doc, asline(item)->typecode);
      if (r != nullptr && (r->kind == RKIND_NOTCH || r->kind == RKIND_RECOMP)) {
        float width = r->width;
        // A thicker caliper scales the width: with width 2, going from 0.25 to 0.5 gives 4. From
        // an old caliper of zero the ratio is undefined, so width * caliper * 4 is used, which
        // also gives 4 at 0.5. For a thinner caliper the present, larger width is kept.
        if (caliper > old) width = old <= kCaliperTolerance ? width * caliper * 4.0f : width * caliper / old;
        zsize_tag e;
        segmentextent(&asline(item)->geom, &e);
        grow(&e, width);
        if (hints != nullptr && hints->redrawall == 0) iaddplothintsextent_impl(hints, &e);
        found = 1;
      }
    }
    ideleteitem_impl(&item);
    // A message raised on the way ends the search early; lines found before it still count in the
    // result.
    if (!msgok()) endsearch(&state);
  }
  return found;
}

void ideletetempdims_impl(zdoc_tag* doc, zview_tag* /*view*/, zplothints* hints) {
  if (doc == nullptr || doc->rootsection == nullptr) return;
  zitemtree* node = findsection(doc, doc->rootsection, "TEMPDIMS");
  if (node == nullptr) return;
  // The extent must be recorded before the node is unlinked and deleted, since it is read from the
  // node.
  if (!isempty(node->extent) && node->left != nullptr) iaddplothintsextent_impl(hints, &node->extent);
  unlinktreenode(node);
  ideletetree_impl(&node);
}

void refreshviewitemrecord(const zenviron* env) {
  zplothints* hints = curviewhints();
  if (hints == nullptr || env == nullptr || env->document == nullptr || env->document == getcurdoc()) return;
  // Set even when the environment has no node; then the selection is shown anew without a box.
  hints->selchanged = 1;
  if (env->node != nullptr) hintextent(&env->node->extent, env);
}
