// What the drawing and the output of the rubber layers share: the layer
// sections, the type a child of a layer stands for, the pieces' items,
// element numbers and open-outs.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace rubberlayer {

constexpr float kTol = 0.005f;
constexpr int kMaxNumber = 30000;

inline void nameof(const zitemtree* n, char out[11]) {
  std::memset(out, 0, 11);
  if (n != nullptr && n->header != nullptr) std::memcpy(out, n->header->name, 10);
  for (int i = 9; i >= 0 && (out[i] == ' ' || out[i] == 0); --i) out[i] = 0;
}

inline bool issub(const zitemtree* n) { return n != nullptr && n->kind != TREE_LEAF && n->header != nullptr; }

inline std::vector<zitemtree*> subsections(zitemtree* section) {
  std::vector<zitemtree*> out;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (issub(n) && n->firstnum <= kMaxNumber) out.push_back(n);
  });
  return out;
}

// Copies of the lines and curves below the node, in number order.
inline void flatten(zitemtree* node, zitem** list) {
  foreachsectionentry(node, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && (n->item->type == ITEM_LINE || n->item->type == ITEM_BEZIER)) {
        zitem* c = icopyitem_impl(n->item);
        c->next = nullptr;
        appenditem(list, c);
      }
    } else if (n->kind != TREE_INCLUDE) {
      flatten(n, list);
    }
  });
}

inline int rulecode(const zitem* item) { return static_cast<const zitemhdr*>(item)->typecode; }

// The type number of a child of the layer; 0 when it names none.
inline int layertype(int kind, const char* name) {
  int t = 0, s = 0;
  char tail = 0;
  if (kind == 1) return std::sscanf(name, "RT%d%c", &t, &tail) == 1 ? t : 0;
  if (kind == 2) return name[0] == 'S' && std::sscanf(name, "S%dRT%d%c", &s, &t, &tail) == 2 ? t : 0;
  return std::strncmp(name, "COVER", 5) == 0 ? 1 : 0;
}

// The element number of a piece ("R<k>N<n>", a group letter may follow); 0
// when the name reads none.
inline int elementnumber(const zitemtree* piece) {
  char name[11];
  nameof(piece, name);
  int k = 0, n = 0;
  return std::sscanf(name, "R%dN%d", &k, &n) == 2 ? n : 0;
}

inline bool meets(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax + kTol && a.xmax >= b.xmin - kTol && a.ymin <= b.ymax + kTol && a.ymax >= b.ymin - kTol;
}

inline bool validextent(const zsize_tag& e) {
  return e.xmin <= e.xmax && e.ymin <= e.ymax && std::isfinite(e.xmax - e.xmin) && std::isfinite(e.ymax - e.ymin);
}

inline zsize_tag mappedextent(const ztransform_tag* t, const zsize_tag& e) {
  zsize_tag out{};
  itransextent_impl(t, &e, &out);
  return out;
}

inline bool closedchain(const zitem* list) {
  if (list == nullptr) return false;
  zcoord_tag first{};
  itemstartpt(list, &first);
  for (const zitem* p = list; p != nullptr; p = p->next) {
    if (rulecode(p) == 99) return false;
    zcoord_tag end{}, next = first;
    itemendpt(p, &end);
    if (p->next != nullptr) itemstartpt(p->next, &next);
    if (std::fabs(end.x - next.x) > kTol || std::fabs(end.y - next.y) > kTol) return false;
  }
  return true;
}

inline const char* layername(int kind) { return kind == 1 ? "RUBBER" : kind == 2 ? "RLAYOUT" : "RCOVER"; }

inline zitemtree* layersection(zdoc_tag* doc, int kind, bool labels) {
  if (doc == nullptr || doc->rootsection == nullptr || kind < 1 || kind > 3) return nullptr;
  zitemtree* s = findsection(doc, doc->rootsection, labels && kind == 3 ? "RCOVER:COVER" : layername(kind));
  clearmsg();
  return s;
}

}  // namespace rubberlayer
