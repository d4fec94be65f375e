// Deleting selected con-lines with the selected creases, as one undo step
// that keeps the lines taken out.
#include "core/fold/conlines3d.h"

#include "core/fold/deletecreases.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/undo3d.h"
#include "core/model/doc.h"

namespace {

// Walks the links rather than the records, so the head needs no case of its own. The line is only
// compared by address until it is found, and a line that is not in the list gives false and leaves
// the list unchanged.
bool unlinkconline(z3dconlinerec** list, z3dconlinerec* line) {
  for (z3dconlinerec** at = list; *at != nullptr; at = &(*at)->next)
    if (*at == line) {
      *at = line->next;
      line->next = nullptr;
      return true;
    }
  return false;
}

// Takes over a line already out of its list: without an undo step it is deleted here, so callers
// must be done with it first.
void keepinundo(z3dundostep* undo, z3dconlinerec* line, int kind) {
  if (undo == nullptr) {
    delete line;
    return;
  }
  recordconline(undo, line, static_cast<int16_t>(kind), 1);
}

}  // namespace

void dropconlineselection(z3dstate* s, int list, const z3dconlinerec* line) {
  for (zselnode3d** n = &s->conlinesel[list]; *n != nullptr;) {
    if ((*n)->second != line) {
      n = &(*n)->next;
      continue;
    }
    // The link moves past the node before the node is released; n itself stays put, so the next
    // node is tested too.
    zselnode3d* dead = *n;
    *n = dead->next;
    releaseselnode(&dead);
  }
}

void freeconlinelist(z3dconlinerec** list) {
  while (*list != nullptr) {
    z3dconlinerec* next = (*list)->next;
    delete *list;
    *list = next;
  }
}

namespace {

// Every con-line the test picks leaves its list for the undo step (or is
// freed), and no selection node goes on naming it.
template <typename Test>
void takeconlines(zdoc_tag* doc, z3dundostep* undo, Test picks) {
  // Callers have already checked doc and its fold model.
  z3dstate* s = doc->foldmodel;
  for (int list = 0; list < 2; ++list)
    for (z3dconlinerec** at = &s->conlines[list]; *at != nullptr;) {
      z3dconlinerec* l = *at;
      if (!picks(l)) {
        // The link advances only past a line that stays. After a removal it already holds the
        // successor, so neighbouring picks are both taken.
        at = &l->next;
        continue;
      }
      *at = l->next;
      l->next = nullptr;
      // Must come before keepinundo, which may delete the line.
      dropconlineselection(s, list, l);
      keepinundo(undo, l, list == 0 ? 1 : 0);
    }
}

}  // namespace

void removefaceconlines(zdoc_tag* doc, z3dundostep* undo, const zfoldface* face) {
  if (doc == nullptr || doc->foldmodel == nullptr || face == nullptr) return;
  takeconlines(doc, undo, [face](const z3dconlinerec* l) { return l->face == face; });
}

void removedesignconlines(zdoc_tag* doc, z3dundostep* undo, const zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return;
  takeconlines(doc, undo, [design](const z3dconlinerec* l) { return l->design == design; });
}

void iDelete3Dconlines_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  // With nothing selected, no undo step is pushed.
  if (s->conlinesel[0] == nullptr && s->conlinesel[1] == nullptr && s->foldselection == nullptr) return;
  z3dundostep* undo = push3dundo(s, 1);
  // Kind 0 (the second lists) first, then kind 1.
  for (int list : {1, 0}) {
    // Should two nodes name the same line, the second no longer finds it in the list, so the line
    // is recorded, or deleted, only once.
    for (zselnode3d* n = s->conlinesel[list]; n != nullptr; n = n->next) {
      z3dconlinerec* l = static_cast<z3dconlinerec*>(n->second);
      if (l != nullptr && unlinkconline(&s->conlines[list], l)) keepinundo(undo, l, list == 0 ? 1 : 0);
    }
    freesellist(&s->conlinesel[list]);
  }
  deletecreases(doc, undo);
  trim3dundo(doc);
}
