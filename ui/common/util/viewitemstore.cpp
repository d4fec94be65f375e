/*
 * Keeps the item lists and marker points shown over a design and repaints what changes. Kinds 0 to
 * 4 and 6 to 13 have one list each in an array, kinds 14 and 15 are chains of nodes keyed by
 * colour, and markers are kept apart from both. Where a change is repainted, a plot hint first
 * collects the covered areas, and redraw then applies it to the owner view and its close-ups. The
 * areas have to be collected while the items still exist, and the hint applied after they are
 * gone.
 */
#include "ui/common/util/viewitemstore.h"

#include "app/cadview.h"
#include "app/closeups.h"
#include "app/worldtypes.h"
#include "app/plothint.h"
#include "core/geom/geomtypes.h"
#include "iface/drags.h"
#include "iface/geometry.h"
#include "iface/items.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "iface/plothints.h"

namespace {
// Kind 5 is left out although the array has a place for it: ClearKind uses that number for a group
// of lists. The check also guards slot, which does no range check of its own.
bool plainkind(int kind) { return (kind >= 0 && kind <= 4) || (kind >= 6 && kind <= 13); }

// The nodes hold their lists as the paint reads them; the store owns them.
void freeitems(const zitem*& items) {
  zitem* l = const_cast<zitem*>(items);
  idelitemlist(&l);
  items = nullptr;
}

// Only the colour is compared. Nodes of kind 14 that differ just in width look the same here, and
// the one nearest the front is returned.
template <typename Node>
Node* findkey(Node* chain, int key) {
  for (Node* n = chain; n != nullptr; n = n->next)
    if (n->color == static_cast<qb::colorref>(key)) return n;
  return nullptr;
}

// Sets the colour and the link only; for a pen node the caller still has to set the width.
template <typename Node>
Node* pushfront(Node*& chain, int key) {
  Node* n = new Node;
  n->color = static_cast<qb::colorref>(key);
  n->next = chain;
  chain = n;
  return n;
}

// Every node goes with its list; hints, when given, get what they covered.
template <typename Node>
void freechain(Node*& chain, CCadView* owner, CKMPlotHint* hint) {
  while (chain != nullptr) {
    Node* n = chain;
    chain = n->next;
    // The hint needs the items, so this comes before they are freed. Without an owner the chain is
    // freed with nothing to repaint.
    if (hint != nullptr && owner != nullptr && n->items != nullptr)
      icalchints(owner->GetZDoc(), owner->GetZView(), hint->GetHintRecord(), n->items);
    freeitems(n->items);
    delete n;
  }
}

}  // namespace

CViewItemStore::~CViewItemStore() {
  // No hints and no redraw here: the lists are simply freed.
  for (zitem*& l : lists_) idelitemlist(&l);
  freechain(keyed14_, nullptr, nullptr);
  freechain(keyed15_, nullptr, nullptr);
}

void CViewItemStore::redraw(CKMPlotHint& hint) {
  // The lists show in the owner and its close-ups only; the other views of
  // the document have nothing of them to repaint.
  if (owner_ == nullptr) return;
  hint.Apply(owner_);
  if (CKMView* view = owner_->GetView())
    for (CZoomWnd* closeup : view->GetCloseUps()) hint.Apply(closeup);
}

zitem* CViewItemStore::SetList(int kind, zitem* list, int key, int key2) {
  if (plainkind(kind)) {
    slot(kind) = list;
  } else if (kind == 14) {
    // The search compares colour and width, so one colour can have several nodes, one for each
    // width.
    CPenListNode* n = keyed14_;
    while (n != nullptr && !(n->color == static_cast<qb::colorref>(key) && n->width == key2)) n = n->next;
    if (n == nullptr) {
      n = pushfront(keyed14_, key);
      n->width = key2;
    }
    n->items = list;
  } else if (kind == 15) {
    CCircleListNode* n = findkey(keyed15_, key);
    if (n == nullptr) n = pushfront(keyed15_, key);
    n->items = list;
  }
  // A kind that is neither plain nor keyed stores nothing. The list comes back just as in the
  // other cases, so the result does not tell whether it was taken.
  return list;
}

zitem* CViewItemStore::GetList(int kind, int key) {
  if (plainkind(kind)) return slot(kind);
  const zitem* items = nullptr;
  if (kind == 14) {
    // When a colour has nodes of several widths, this finds the one created last, since new nodes
    // go to the front.
    if (CPenListNode* n = findkey(keyed14_, key)) items = n->items;
  } else if (kind == 15) {
    if (CCircleListNode* n = findkey(keyed15_, key)) items = n->items;
  }
  return const_cast<zitem*>(items);
}

void CViewItemStore::AddItems(int kind, const zitem* items, bool firstonly, int key) {
  // Nothing to add: no empty colour node, no redraw.
  if (items == nullptr) return;
  if (kind == 12) {
    // Remembers the last line before anything is added, so that the line added after it can be
    // found and drawn alone. It is null for an empty list, where the new line is the head.
    zitem* before = slot(12);
    while (before != nullptr && before->next != nullptr) before = before->next;
    for (const zitem* i = items; i != nullptr; i = i->next) {
      iaddhighlightline(i, &slot(12));
      if (firstonly) break;
    }
    if (owner_ != nullptr) {
      CKMPlotHint hint(owner_);
      // One line added: only it is drawn; several: the whole highlight again.
      const zitem* drawn = !firstonly ? slot(12) : before != nullptr ? before->next : slot(12);
      icalchints(owner_->GetZDoc(), owner_->GetZView(), hint.GetHintRecord(), drawn);
      redraw(hint);
    }
    return;
  }
  const zitem** target = nullptr;
  if (kind == 14) {
    CPenListNode* n = findkey(keyed14_, key);
    if (n == nullptr) {
      n = pushfront(keyed14_, key);
      // Items added by colour alone go to a node of width 0 when the colour has no node yet. An
      // existing node is used whatever its width.
      n->width = 0;
    }
    target = &n->items;
  } else if (kind == 15) {
    CCircleListNode* n = findkey(keyed15_, key);
    if (n == nullptr) n = pushfront(keyed15_, key);
    target = &n->items;
  } else {
    return;
  }
  zitem* copy = nullptr;
  // The caller keeps its items; the store holds and later frees this copy. Kinds 14 and 15 are not
  // redrawn here, so the caller has to see to the repaint.
  icopyitemlist(items, &copy);
  if (copy == nullptr) return;
  if (*target == nullptr) {
    *target = copy;
  } else {
    zitem* held = const_cast<zitem*>(*target);
    iappitemlist(copy, &held);
    *target = held;
  }
}

zitem* CViewItemStore::GetPlainList(int kind) { return plainkind(kind) ? slot(kind) : nullptr; }

void CViewItemStore::FreeList(int kind) {
  if (plainkind(kind)) idelitemlist(&slot(kind));
}

void CViewItemStore::ClearKind(int kind) {
  if (kind == 5) {
    // What the three lists covered is invalidated while they still exist
    // and repainted once they are gone.
    if (owner_ != nullptr) {
      CKMPlotHint hint(owner_);
      hint.overlayaction = 10;
      redraw(hint);
    }
    for (int k : {7, 6, 0}) idelitemlist(&slot(k));
    return;
  }
  if (kind == 14 || kind == 15) {
    CKMPlotHint hint(owner_);
    if (kind == 14) freechain(keyed14_, owner_, &hint);
    else freechain(keyed15_, owner_, &hint);
    redraw(hint);
    return;
  }
  if (!plainkind(kind)) return;
  // Kinds 0 and 1 go on even with an empty list, because error fills held by the view may still
  // have to be cleared.
  if (slot(kind) == nullptr && kind != 0 && kind != 1) return;
  CKMPlotHint hint(owner_);
  bool removed = false;
  if (slot(kind) != nullptr) {
    if (owner_ != nullptr) icalchints(owner_->GetZDoc(), owner_->GetZView(), hint.GetHintRecord(), slot(kind));
    idelitemlist(&slot(kind));
    removed = true;
  }
  // The call stands left of the "or" on purpose: with removed first, a list that was just deleted
  // would short-circuit it and the fills would stay.
  if ((kind == 0 || kind == 1) && owner_ != nullptr && owner_->GetZView() != nullptr)
    removed = iClearLaserErrorFills(owner_->GetZView(), kind, hint.GetHintRecord()) > 0 || removed;
  slot(kind) = nullptr;
  if (removed) redraw(hint);
}

std::vector<CCoord>* CViewItemStore::GetMarkers(int kind) {
  if (kind == 0) return &markers_;
  // For kind 1 only the group with key 0 is returned, and null when no such group has been added.
  if (kind == 1)
    for (markergroup& g : groups_)
      if (g.key == 0) return &g.points;
  return nullptr;
}

void CViewItemStore::AddMarker(int kind, const CCoord& point, int key) {
  // Markers of kind 1 are gathered under their key without a redraw; kind 0 ignores the key and
  // repaints the new square at once.
  if (kind == 1) {
    for (markergroup& g : groups_)
      if (g.key == key) {
        g.points.push_back(point);
        return;
      }
    groups_.push_back({key, {point}});
    return;
  }
  if (kind == 0) {
    markers_.push_back(point);
    if (owner_ != nullptr) {
      CKMPlotHint hint(owner_);
      AddMarkerSquare(point, &hint);
      redraw(hint);
    }
  }
}

int CViewItemStore::ClearMarkers(int kind, CKMPlotHint* hint) {
  if (kind == 1) {
    // The squares go into the caller's hint, which the caller has to apply. Without a hint the
    // groups vanish with no repaint.
    for (markergroup& g : groups_)
      if (hint != nullptr)
        for (const CCoord& p : g.points) AddMarkerSquare(p, hint);
    groups_.clear();
  } else if (kind == 0 && !markers_.empty()) {
    // The points are moved out first, so the list is already empty when the squares are repainted;
    // otherwise the markers would be drawn again. The caller's hint is not used for this kind.
    const std::vector<CCoord> points = std::move(markers_);
    markers_.clear();
    for (const CCoord& p : points)
      if (owner_ != nullptr) {
        CKMPlotHint square(owner_);
        AddMarkerSquare(p, &square);
        redraw(square);
      }
  }
  return kind;
}

void CViewItemStore::AddMarkerSquare(const CCoord& point, CKMPlotHint* hint) {
  if (hint == nullptr || owner_ == nullptr) return;
  // The marker keeps its size on the screen: each window that shows it
  // needs the square at its own scale.
  auto add = [&](CGWnd* window) {
    zwnddata_tag* data = window->GetWndData();
    const float size = igetmarkersize(data);
    const float scale = CTransform2D::FromCore(data->transform).ScaleFactor();
    // A size of 6 at scale 2 gives a half side of 3 in design units. A scale of zero or less would
    // break the division, so the size is then used as it is.
    const float half = scale > 0.0f ? size / scale : size;
    const zsize_tag box{point.x - half, point.x + half, point.y - half, point.y + half};
    iaddplothintsextent(hint->GetHintRecord(), &box);
  };
  add(owner_);
  if (CKMView* view = owner_->GetView())
    for (CZoomWnd* closeup : view->GetCloseUps())
      if (closeup != nullptr) add(closeup);
}
