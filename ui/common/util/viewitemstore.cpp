#include "ui/common/util/viewitemstore.h"

#include "app/cadview.h"
#include "app/plothint.h"
#include "core/geom/geomtypes.h"
#include "iface/drags.h"
#include "iface/geometry.h"
#include "iface/items.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "iface/plothints.h"

namespace {
bool plainkind(int kind) { return (kind >= 0 && kind <= 4) || (kind >= 6 && kind <= 13); }
}  // namespace

CViewItemStore::~CViewItemStore() {
  for (zitem*& l : lists_) idelitemlist(&l);
  for (keyedlist& k : keyed14_) idelitemlist(&k.items);
  for (keyedlist& k : keyed15_) idelitemlist(&k.items);
}

void CViewItemStore::redraw(CKMPlotHint& hint) {
  if (owner_ != nullptr) hint.Apply(owner_);
}

zitem* CViewItemStore::SetList(int kind, zitem* list, int key, int key2) {
  if (plainkind(kind)) {
    slot(kind) = list;
  } else if (kind == 14) {
    for (keyedlist& k : keyed14_)
      if (k.key == key && k.key2 == key2) {
        k.items = list;
        return list;
      }
    keyed14_.push_front({key, key2, list});
  } else if (kind == 15) {
    for (keyedlist& k : keyed15_)
      if (k.key == key) {
        k.items = list;
        return list;
      }
    keyed15_.push_front({key, 0, list});
  }
  return list;
}

zitem* CViewItemStore::GetList(int kind, int key) {
  if (plainkind(kind)) return slot(kind);
  std::list<keyedlist>* chain = kind == 14 ? &keyed14_ : kind == 15 ? &keyed15_ : nullptr;
  if (chain != nullptr)
    for (keyedlist& k : *chain)
      if (k.key == key) return k.items;
  return nullptr;
}

void CViewItemStore::AddItems(int kind, const zitem* items, bool firstonly, int key) {
  if (kind == 12) {
    zitem* before = slot(12);
    while (before != nullptr && before->next != nullptr) before = before->next;
    for (const zitem* i = items; i != nullptr; i = i->next) {
      iaddhighlightline(i, &slot(12));
      if (firstonly) break;
    }
    if (owner_ != nullptr) {
      CKMPlotHint hint(owner_);
      const zitem* fresh = before != nullptr ? before->next : slot(12);
      icalchints(owner_->GetZDoc(), owner_->GetZView(), hint.GetHintRecord(), fresh);
      redraw(hint);
    }
    return;
  }
  if (kind != 14 && kind != 15) return;
  std::list<keyedlist>& chain = kind == 14 ? keyed14_ : keyed15_;
  keyedlist* node = nullptr;
  for (keyedlist& k : chain)
    if (k.key == key) {
      node = &k;
      break;
    }
  if (node == nullptr) {
    chain.push_front({key, 0, nullptr});
    node = &chain.front();
  }
  zitem* copy = nullptr;
  icopyitemlist(items, &copy);
  if (copy == nullptr) return;
  if (node->items == nullptr) node->items = copy;
  else iappitemlist(copy, &node->items);
}

void CViewItemStore::FreeList(int kind) {
  if (plainkind(kind)) idelitemlist(&slot(kind));
}

void CViewItemStore::ClearKind(int kind) {
  if (kind == 5) {
    if (owner_ != nullptr) {
      CKMPlotHint hint(owner_);
      hint.GetHintRecord()->redrawall = 1;
      redraw(hint);
    }
    for (int k : {7, 6, 0}) idelitemlist(&slot(k));
    return;
  }
  if (kind == 14 || kind == 15) {
    std::list<keyedlist>& chain = kind == 14 ? keyed14_ : keyed15_;
    CKMPlotHint hint(owner_);
    for (keyedlist& k : chain) {
      if (owner_ != nullptr && k.items != nullptr)
        icalchints(owner_->GetZDoc(), owner_->GetZView(), hint.GetHintRecord(), k.items);
      idelitemlist(&k.items);
    }
    chain.clear();
    redraw(hint);
    return;
  }
  if (!plainkind(kind)) return;
  if (slot(kind) == nullptr && kind != 0 && kind != 1) return;
  CKMPlotHint hint(owner_);
  bool removed = false;
  if (slot(kind) != nullptr) {
    if (owner_ != nullptr) icalchints(owner_->GetZDoc(), owner_->GetZView(), hint.GetHintRecord(), slot(kind));
    idelitemlist(&slot(kind));
    removed = true;
  }
  if ((kind == 0 || kind == 1) && owner_ != nullptr && owner_->GetZView() != nullptr)
    removed = iClearLaserErrorFills(owner_->GetZView(), kind, hint.GetHintRecord()) > 0 || removed;
  slot(kind) = nullptr;
  if (removed) redraw(hint);
}

std::vector<CCoord>* CViewItemStore::GetMarkers(int kind) {
  if (kind == 0) return &markers_;
  if (kind == 1)
    for (markergroup& g : groups_)
      if (g.key == 0) return &g.points;
  return nullptr;
}

void CViewItemStore::AddMarker(int kind, const CCoord& point, int key) {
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
      AddMarkerSquare(point, 1.0f, &hint);
      redraw(hint);
    }
  }
}

int CViewItemStore::ClearMarkers(int kind, CKMPlotHint* hint) {
  if (kind == 1) {
    for (markergroup& g : groups_)
      if (hint != nullptr)
        for (const CCoord& p : g.points) AddMarkerSquare(p, 1.0f, hint);
    groups_.clear();
  } else if (kind == 0 && !markers_.empty()) {
    const std::vector<CCoord> points = std::move(markers_);
    markers_.clear();
    for (const CCoord& p : points)
      if (owner_ != nullptr) {
        CKMPlotHint square(owner_);
        AddMarkerSquare(p, 1.0f, &square);
        redraw(square);
      }
  }
  return kind;
}

void CViewItemStore::AddMarkerSquare(const CCoord& point, float scale, CKMPlotHint* hint) {
  if (hint == nullptr || owner_ == nullptr) return;
  const float size = igetmarkersize(owner_->GetWndData());
  const float half = scale != 0.0f ? size / scale : size;
  const zsize_tag box{point.x - half, point.x + half, point.y - half, point.y + half};
  iaddplothintsextent(hint->GetHintRecord(), &box);
}
