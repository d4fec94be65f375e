// Moving a rubber split: the two pieces beside a split are picked up with
// their joined outline, the split follows the mouse inside it, and the
// pieces are replaced by the outline cut at the final place, on every
// congruent copy and on the mirrored side of a symmetric piece.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubberedits.h"
#include "core/mfg/rubbersections.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberchains.h"
#include "mfg/rubber/rubberjoins.h"

using laserpath::copychain;
using laserpath::freechain;

namespace {

// The point at the distance along the item.
zcoord_tag pointalong(const zitem* it, float at) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  // The item itself stays whole: splititemat hands out two separate parts, the end of the first is
  // the point, and both are freed here. When it makes no parts, the start of the item serves
  // instead.
  if (!laserpath::splititemat(it, at, &head, &tail)) return laserpath::startof(it);
  const zcoord_tag p = laserpath::endof(head);
  freechain(&head);
  freechain(&tail);
  return p;
}

int typenumberof(zitemtree* piece) {
  const int t = rubbertypeofelement(piece);
  return t > 0 ? t : 0;
}

void gather(zitemtree* piece, zitem** splits, zitem** seps) {
  if (piece == nullptr) return;
  zitem* s = nullptr;
  zitem* p = nullptr;
  getSplitsAndSeparators(piece, &s, &p);
  laserpath::append(splits, s);
  laserpath::append(seps, p);
}

// The pieces cut from the joined outline by the mirrored split: the piece
// nearest the mirrored point is replaced by its parts, and the mirrored
// placement leaves the placements, being handled here.
void applyMirroredSplit(const zitem* split, const ztransform_tag& t, zcoord_tag p, zitemgroup** places,
                        zitemgroup** pieces) {
  zcoord_tag q{};
  transpoint(p.x, p.y, &t, &q);
  zitem* lm = copychain(split);
  itransitemlist_impl(&t, lm);
  // A split is a pair of edges running far to near, then near to far. Reversing the mirrored list
  // gives that same pattern with the two sides exchanged, and cutBySplit reads its four ends by
  // it.
  if (transmirrors(&t)) reverseitemlist(&lm);
  zitemgroup* last = nullptr;
  for (zitemgroup* g = *places; g != nullptr; g = g->next)
    if (sametrans(&g->transform, &t)) last = g;
  if (last != nullptr) {
    for (zitemgroup** slot = places; *slot != nullptr; slot = &(*slot)->next)
      if (*slot == last) {
        *slot = last->next;
        last->next = nullptr;
        freeitemgroups(last);
        break;
      }
  }
  zitemgroup** nearest = nullptr;
  float best = 1e30f;
  for (zitemgroup** slot = pieces; *slot != nullptr; slot = &(*slot)->next) {
    // Groups without items count as 1e30 away, and the strict comparison then keeps them from
    // being chosen.
    const float d = (*slot)->items != nullptr ? idistfromlines_impl(q, (*slot)->items) : 1e30f;
    if (d < best) {
      best = d;
      nearest = slot;
    }
  }
  if (nearest != nullptr) {
    zitemgroup* doomed = *nearest;
    zitemgroup* parts = cutBySplit(lm, doomed->items);
    *nearest = doomed->next;
    doomed->next = nullptr;
    freeitemgroups(doomed);
    appenditemgroup(parts, pieces);
  }
  freechain(&lm);
}

}  // namespace

// Samples the ITEM_LINE items of p at a quarter, half and three quarters, each sample weighing the
// item's full length. Samples within 2.0 of q must outweigh the others by more than two to one: an
// item 10 long with two of three near gives 20 against 10, which is not enough. The test is
// one-sided, as q may run on far beyond p.
bool mostlyAlong(const zitem* p, const zitem* q) {
  if (p == nullptr || q == nullptr) return false;
  float on = 0, off = 0;
  for (const zitem* it = p; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const float len = asline(it)->geom.length;
    for (float f : {0.25f, 0.5f, 0.75f}) {
      if (idistfromlines_impl(pointalong(it, f * len), q) > 2.0f) off += len;
      else on += len;
    }
  }
  return on > 2 * off;
}

// data is filled only when a joined outline was found; before that it is left untouched. The
// joined outline stays with data for the drag and for the final cut.
int initMoveRubberSplit(zdoc_tag* doc, int congruent, float distance, zcoord_tag* point, zrubbersplitdata* data) {
  if (doc == nullptr || point == nullptr || data == nullptr) return 0;
  zjoinpieces found{};
  zitem* joined = findJoinPieces(doc, congruent, distance, *point, &found);
  if (joined == nullptr) return 0;
  data->first = found.a;
  data->second = found.b;
  data->joined = joined;
  data->mirroredpiece = found.third;
  data->mirrored = found.thirdjoined;
  data->mirror = found.mirror;
  return 1;
}

zitem* dragMoveRubberSplit(zdoc_tag* doc, float distance, int square, float width, zrubbersplitdata* data,
                           zcoord_tag* point) {
  if (doc == nullptr || data == nullptr || data->joined == nullptr || point == nullptr) return nullptr;
  return getRubberSplitLines(doc, distance, square, width, data->joined, *point, nullptr);
}

int makeMoveRubberSplit(zdoc_tag* doc, zview_tag* view, int congruent, float distance, int square, float width,
                        zrubbersplitdata* data, zcoord_tag* point) {
  if (doc == nullptr || data == nullptr || data->joined == nullptr || point == nullptr) return 0;
  if (data->first == nullptr || data->second == nullptr) return 0;
  zitem* l = getRubberSplitLines(doc, distance, square, width, data->joined, *point, nullptr);
  if (l == nullptr) return 0;
  zitem* a = pieceoutline(data->first);
  zitem* b = pieceoutline(data->second);
  dropDoubleSplits(&a);
  dropDoubleSplits(&b);
  zitem* splits = nullptr;
  zitem* seps = nullptr;
  gather(data->first, &splits, &seps);
  gather(data->second, &splits, &seps);
  const int na = typenumberof(data->first), nb = typenumberof(data->second);
  zitemgroup* pieces = cutBySplit(l, data->joined);
  // Asked both ways because moving the split makes one piece longer and the other shorter. A grown
  // piece may no longer lie mostly along a, while a still lies along it. A piece that fails both
  // tests takes the type of the second piece.
  for (zitemgroup* g = pieces; g != nullptr; g = g->next)
    g->uservals[0] = static_cast<int16_t>(mostlyAlong(g->items, a) || mostlyAlong(a, g->items) ? na : nb);
  zitemgroup* places = findCongruentPlacements(doc, congruent, 0, 0.0f, data->joined);
  clearmsg();
  // Serves both the early return, which passes on its 0, and the finished path, which calls it
  // just for the freeing. m is not covered: it is still null at the early return and is freed
  // separately at the end.
  auto release = [&]() {
    freeitemgroups(pieces);
    freeitemgroups(places);
    freechain(&a);
    freechain(&b);
    freechain(&splits);
    freechain(&seps);
    freechain(&l);
    return 0;
  };
  if (places == nullptr || pieces == nullptr || na < 1 || nb < 1) return release();
  zitem* m = nullptr;
  if (data->mirroredpiece != nullptr) {
    m = pieceoutline(data->mirroredpiece);
    dropDoubleSplits(&m);
    gather(data->mirroredpiece, &splits, &seps);
    applyMirroredSplit(l, data->mirror, *point, &places, &pieces);
    const int mirroredtype = data->mirrored != 0 ? nb : na;
    for (zitemgroup* g = pieces; g != nullptr; g = g->next) {
      if (mostlyAlong(g->items, a) || mostlyAlong(a, g->items)) g->uservals[0] = static_cast<int16_t>(na);
      else if (mostlyAlong(g->items, m) || mostlyAlong(m, g->items)) g->uservals[0] = static_cast<int16_t>(mirroredtype);
      else g->uservals[0] = static_cast<int16_t>(nb);
    }
  }
  // The lower of the two types, as an index: na = 3 and nb = 2 give k = 1. Saving and storing must
  // use the same k.
  const int k = std::min(na, nb) - 1;
  beginrubberedit(doc, view);
  saverubbertypes(doc, k);
  // The pieces go with their copies; each found afresh, since deleting one
  // leaves the others' nodes in place.
  zitemtree* pieceset[3] = {data->first, data->second, data->mirroredpiece};
  zitem* outlines[3] = {a, b, m};
  zitemtree* parents[3] = {};
  zitemtree* sections[3] = {};
  // Parents and sections of all three pieces are read before the first deletion, since the
  // deletions may free the very nodes they are read from.
  for (int i = 0; i < 3; ++i)
    if (pieceset[i] != nullptr) {
      parents[i] = pieceset[i]->header != nullptr ? pieceset[i]->header->parentnode : nullptr;
      sections[i] = rubbertypesectionof(pieceset[i]);
    }
  for (int i = 0; i < 3; ++i)
    if (outlines[i] != nullptr) deleteCongruentCopies(places, parents[i], sections[i], outlines[i]);
  // The nodes behind these pointers may be gone now. Cleared, they also make a second call with
  // the same data return 0 at the top.
  data->first = data->second = data->mirroredpiece = nullptr;
  // A piece of B's type is rebuilt for it (the joined outline carries A's
  // settings); types are 1-based here, the pieces want type indexes.
  for (zitemgroup* g = pieces; g != nullptr; g = g->next) {
    if (g->uservals[0] != na) retypepiece(doc, na, g->uservals[0], &g->items);
    g->uservals[0] = static_cast<int16_t>(g->uservals[0] - 1);
  }
  zitemgroup* made = nullptr;
  placesplitpieces(places, pieces, splits, seps, &made);
  storerubberpieces(doc, made, k, true);
  endrubberedit();
  clearmsg();
  freeitemgroups(made);
  freechain(&m);
  release();
  return 1;
}
