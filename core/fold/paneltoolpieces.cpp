/*
 * Replays a geometry tool's design and turns its layers into the outline pieces of the panel
 * tool's record. A rebuild frees the old pieces, settles width and length, stores the new lists
 * and then has them sorted, centred and put into edge slots. The record owns the item lists, so
 * each move between slots or banks must leave a list with one holder. Both the rebuild and the
 * length query convert tool variables with the document's unit scale.
 */
#include "core/fold/paneltoolpieces.h"

#include <algorithm>
#include <cmath>

#include "core/cmds/geomtools.h"
#include "core/fold/foldscene.h"
#include "core/fold/panelapply.h"
#include "core/fold/toolrecords.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/nearitem.h"

namespace {

constexpr float kOn = 0.005f;
// The design layers a geometry tool may give: one for each panel edge.
constexpr int kPieces = 4;

zpaneltool* toolof(zdoc_tag* doc) {
  return doc != nullptr && doc->foldmodel != nullptr ? doc->foldmodel->paneldata : nullptr;
}

// A scale that is zero, negative or not finite counts as 1, so the products made with it keep the
// tool's own value.
float unitscaleof(const zdoc_tag* doc) {
  return doc->unitscale > 0.0f && std::isfinite(doc->unitscale) ? doc->unitscale : 1.0f;
}

void freepieces(zpaneltool* t) {
  for (zpanelnew& n : t->panels)
    for (zitem*& l : n.lists) idelitemlist_impl(&l);
  t->npanels = 0;
}

// Gives 0 for an empty list or an extent that is not finite, which keeps NaN out of the
// comparisons that sort the pieces.
float centreof(const zitem* list) {
  if (list == nullptr) return 0.0f;
  zsize_tag e{};
  itemlistextent(list, &e);
  const float c = 0.5f * (e.xmin + e.xmax);
  return std::isfinite(c) ? c : 0.0f;
}

// Appends the lists of b to those of a, bank by bank.
void joinpiece(zpanelnew* a, zpanelnew* b) {
  for (int l = 0; l < 3; ++l) {
    if (b->lists[l] == nullptr) continue;
    if (a->lists[l] == nullptr) a->lists[l] = b->lists[l];
    else appenditem(&a->lists[l], b->lists[l]);
    // The items now belong to a; clearing b's pointer keeps them from being reached through two
    // pieces.
    b->lists[l] = nullptr;
  }
}

}  // namespace

bool toolpiececentred(const zitem* piece) {
  if (piece == nullptr) return false;
  const zcoord_tag p{centreof(piece), 0.0f};
  for (const zitem* i = piece; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || static_cast<const zitemhdr*>(i)->typecode <= 1) continue;
    // The distance is squared, so it is compared with 0.005 squared, 0.000025.
    if (iitemdistsq_impl(i, p) < kOn * kOn) return true;
  }
  return false;
}

void arrangetoolpieces(zdoc_tag* doc) {
  zpaneltool* t = toolof(doc);
  if (t == nullptr) return;
  const int n = std::clamp<int>(t->npanels, 0, kPieces);
  float centre[kPieces] = {};
  int order[kPieces] = {0, 1, 2, 3};
  for (int k = 0; k < n; ++k) centre[k] = centreof(t->panels[k].lists[0]);
  // Left to right as the tool draws them, so that the piece drawn after
  // another goes on the side that follows its edge; equal centres keep
  // their order.
  for (bool swapped = true; swapped;) {
    // Sorts piece numbers, not the pieces: centres 5, -3 and 1 give the order 1, 2, 0.
    swapped = false;
    for (int k = 0; k + 1 < n; ++k)
      if (centre[order[k]] > centre[order[k + 1]]) std::swap(order[k], order[k + 1]), swapped = true;
  }
  int start = 0;
  for (int k = 0; k < n; ++k)
    if (order[k] == 0) start = k;
  zpanelnew slots[kPieces] = {};
  for (int slot = 0; slot < kPieces; ++slot) {
    // Slot 0 goes to piece 0 and the rest follow cyclically. With the order 1, 2, 0 the start is
    // 2, so slot 0 takes piece 0, slot 1 stays empty, and slots 2 and 3 take pieces 1 and 2.
    const int at = (start + slot) % kPieces;
    if (at >= n) continue;
    const int piece = order[at];
    // All banks of a piece move by the centre of its first bank, so they stay aligned with one
    // another.
    const ztransform_tag move{-centre[piece], 0, 1, 0, 0, 1};
    for (zitem* l : t->panels[piece].lists)
      if (l != nullptr) itransitemlist_impl(&move, l);
    slots[slot] = t->panels[piece];
  }
  // The slots hold the list pointers by now; clearing the record first keeps an old position from
  // holding a list that goes elsewhere.
  for (zpanelnew& p : t->panels) p = zpanelnew{};
  t->prepared = n > 0 ? 1 : 0;
  if (n <= 1) {
    t->panels[0] = slots[0];
    t->nsides = 1;
    t->ring = 0;
    t->npanels = static_cast<int16_t>(n);
  } else if (n == 2) {
    t->panels[0] = slots[0];
    t->panels[1] = slots[1];
    // When piece 1 lies left of piece 0 it lands in slot 3, and this join brings it into the
    // second panel.
    for (int slot = 2; slot < kPieces; ++slot) joinpiece(&t->panels[1], &slots[slot]);
    t->npanels = 2;
  } else {
    for (int k = 0; k < kPieces; ++k) t->panels[k] = slots[k];
    t->nsides = 4;
    t->npanels = kPieces;
    t->ring = 1;
    balancepanelwidths(doc);
  }
}

bool taketoollength(zdoc_tag* doc) {
  zpaneltool* t = toolof(doc);
  if (t == nullptr || t->geomtool == nullptr || t->widthvar2[0] == '\0') return false;
  float v = 0.0f;
  if (!varexists(t->geomtool, t->widthvar2) || getrealvarbyname(t->geomtool, t->widthvar2, &v) == 0) return false;
  // A variable of 2.5 with a unit scale of 25.4 gives the length 63.5.
  const float l = v * unitscaleof(doc);
  if (!std::isfinite(l)) return false;
  t->length = l;
  return true;
}

int rebuildtoolpieces(zdoc_tag* doc, zview_tag* view, int refresh) {
  zpaneltool* t = toolof(doc);
  if (t == nullptr) return 0;
  // Freed before any check that can fail, so each later return of 0 leaves the record without
  // pieces.
  freepieces(t);
  t->prepared = 0;
  zdoc_tag* tool = t->geomtool;
  if (tool == nullptr) return 0;
  const float u = unitscaleof(doc);
  float width = t->width, length = t->length;
  // The values read back stay in locals; the record's own width and length are not changed here.
  if (refresh != 0) {
    float v = 0.0f;
    if (t->widthvar1[0] != '\0' && varexists(tool, t->widthvar1) && getrealvarbyname(tool, t->widthvar1, &v) != 0)
      width = v * u;
    if (t->widthvar2[0] != '\0' && varexists(tool, t->widthvar2) && getrealvarbyname(tool, t->widthvar2, &v) != 0)
      length = v * u;
  }
  // A value that is no number would go into the tool's variables as it is.
  if (!std::isfinite(width) || !std::isfinite(length)) return 0;
  zitem* lists[kPieces] = {};
  const int made = rebuildsidewithvars(doc, view, tool, t->widthvar1, t->widthvar2, width, length, kPieces, 0, lists,
                                       nullptr);
  int n = 0;
  for (int k = 0; k < kPieces; ++k) {
    // Empty layers are skipped and the gap closed: layers 0 and 2 become panels 0 and 1.
    if (k >= made || lists[k] == nullptr) {
      idelitemlist_impl(&lists[k]);
      continue;
    }
    t->panels[n].lists[0] = lists[k];
    // A separate copy, because freeing the pieces deletes each bank on its own.
    t->panels[n].lists[2] = icopyitemlist_impl(lists[k], nullptr);
    ++n;
  }
  // Must be set before the arranging, which reads the count from the record and may raise it to 4
  // for three pieces.
  t->npanels = static_cast<int16_t>(n);
  arrangetoolpieces(doc);
  return n;
}
