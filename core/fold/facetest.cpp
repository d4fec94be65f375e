#include "core/fold/facetest.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/creasetrim.h"
#include "core/fold/displaydata.h"
#include "core/fold/faceloops.h"
#include "core/fold/outlinerepair.h"
#include "core/mfg/chainutils.h"
#include "core/fold/foldscene.h"
#include "core/fold/tabslots.h"
#include "core/geom/chainhelpers.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

// Twice the signed area and the length of a closed chain of items, read
// through points along each item.
void chainmeasure(const zitem* items, float* area, float* length) {
  double sum = 0.0;
  float len = 0.0f;
  zcoord_tag first{}, prev{};
  bool any = false;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    len += itemlength(i);
    zcurveseg seg;
    itemgeom(i, &seg);
    for (int k = 0; k <= 8; ++k) {
      zcoord_tag p{};
      curvepoint(&seg, k / 8.0f, &p);
      if (!any) {
        first = prev = p;
        any = true;
        continue;
      }
      sum += static_cast<double>(prev.x) * p.y - static_cast<double>(p.x) * prev.y;
      prev = p;
    }
  }
  if (any) sum += static_cast<double>(prev.x) * first.y - static_cast<double>(first.x) * prev.y;
  *area = static_cast<float>(0.5 * sum);
  *length = len;
}

// A hole the mesh leaves that is no hole of the face: a sliver inside the
// outline that lies along no crease, or a hole thinner than a rule's width
// that follows none of the face's own holes. Holes as wide as real cuts are
// left to the loop matching, which tells a missing hole apart.
bool strayhole(const zfolddesign* design, const zfoldface* face, const zitem* outer, const zitem* hole, float t) {
  float area = 0.0f, length = 0.0f;
  chainmeasure(hole, &area, &length);
  area = std::fabs(area);
  if (area < length * t) {
    zcoord_tag on{};
    igetmidpt_impl(hole, &on);
    return pointinsidechain(outer, on) && !allonrulefolds(design, hole);
  }
  if (!(area < length * creasewidth(design, 1))) return false;
  for (const zholesec* h = face->loops; h != nullptr; h = h->next)
    if (allnearchain(h->items, t, hole)) return false;
  return true;
}

float distancetolist(const zitem* list, zcoord_tag p, const zitem** nearest = nullptr) {
  return nearestonchain(list, p, nullptr, nearest);
}

zcoord_tag middle(const zitem* item) {
  zcoord_tag m{};
  igetmidpt_impl(item, &m);
  return m;
}

float distancetoitem(const zitem* item, zcoord_tag p) {
  zcoord_tag q{};
  return pointitemdistance(item, p, &q);
}

// Collects the rebuilt loops' work lists and frees them however the test
// ends.
struct zworkloops {
  std::vector<zitem*> loops;
  ~zworkloops() {
    for (zitem*& l : loops) idelitemlist_impl(&l);
  }
};

// The closed chains of the mesh's border: every triangle edge that no
// other triangle shares, joined end to end. Points are matched by place so
// that split vertices still join.
void meshborderloops(const zfacemesh* mesh, std::vector<zitem*>* out) {
  using key = std::pair<int64_t, int64_t>;
  const int n = mesh->npoints;
  auto keyof = [&](int i) {
    return key{std::llround(mesh->points[2 * i] * 1000.0), std::llround(mesh->points[2 * i + 1] * 1000.0)};
  };
  std::map<std::pair<key, key>, int> uses;
  std::map<std::pair<key, key>, std::pair<int, int>> ends;
  for (int t = 0; t < mesh->ntriangles; ++t)
    for (int e = 0; e < 3; ++e) {
      const int a = mesh->triangles[3 * t + e], b = mesh->triangles[3 * t + (e + 1) % 3];
      if (a < 0 || b < 0 || a >= n || b >= n) continue;
      key ka = keyof(a), kb = keyof(b);
      if (ka == kb) continue;
      if (kb < ka) std::swap(ka, kb);
      ++uses[{ka, kb}];
      ends[{ka, kb}] = {a, b};
    }
  std::multimap<key, std::pair<key, key>> at;  // a point and the border edges meeting it
  std::map<std::pair<key, key>, bool> used;
  for (const auto& [edge, count] : uses) {
    if (count != 1) continue;
    at.insert({edge.first, edge});
    at.insert({edge.second, edge});
    used[edge] = false;
  }
  for (auto& [edge, done] : used) {
    if (done) continue;
    zitem* head = nullptr;
    zitem* tail = nullptr;
    key from = edge.first;
    std::pair<key, key> cur = edge;
    while (true) {
      used[cur] = true;
      const std::pair<int, int> ab = ends[cur];
      int a = ab.first, b = ab.second;
      if (keyof(a) != from) std::swap(a, b);
      appenditemtail(newlinexy(mesh->points[2 * a], mesh->points[2 * a + 1], mesh->points[2 * b], mesh->points[2 * b + 1]),
                     &head, &tail);
      from = keyof(b);
      bool found = false;
      auto range = at.equal_range(from);
      for (auto it = range.first; it != range.second; ++it)
        if (!used[it->second]) {
          cur = it->second;
          found = true;
          break;
        }
      if (!found) break;
    }
    out->push_back(head);
  }
}

// A mesh border can run out along a notch and straight back, or double
// back on itself along a slit; both are cleaned before the border is held
// to the face's outline, as the outline itself was cleaned.
void repairrebuiltloops(std::vector<zitem*>* loops) {
  zholesec* head = nullptr;
  zholesec** link = &head;
  for (zitem*& l : *loops) {
    if (l == nullptr) continue;
    zholesec* h = nullptr;
    newloop(&h);
    h->items = l;
    l = nullptr;
    *link = h;
    link = &h->next;
  }
  removespikes(head);
  splitslits(head);
  loops->clear();
  // What a cut slit leaves behind is a sliver with no area: it is no hole.
  for (zholesec* h = head; h != nullptr; h = h->next) {
    float area = 0.0f, length = 0.0f;
    chainmeasure(h->items, &area, &length);
    if (h->items != nullptr && length >= 0.05f && std::fabs(area) >= 0.015f * length) loops->push_back(h->items);
    else idelitemlist_impl(&h->items);
    h->items = nullptr;
  }
  CleanUpHoleSecStruct_impl(&head);
}

}  // namespace

bool loopsagree(const zitem* a, const zitem* b, float t, zdoc_tag* foldsof) {
  if (a == nullptr || b == nullptr) return a == nullptr && b == nullptr;
  const zitem* last = a;
  while (last->next != nullptr) last = last->next;
  const zitem* prev = last;
  for (const zitem* i = a; i != nullptr; prev = i, i = i->next) {
    if (itemlength(i) <= 2 * t) continue;
    const zcoord_tag m = middle(i);
    const zitem* near = nullptr;
    const float d = distancetolist(b, m, &near);
    if (d <= 0.005f || d <= t) continue;
    if (foldsof != nullptr && near != nullptr && isfolditem(foldsof, near)) continue;
    // A middle near its own neighbours sits in a corner the other list
    // cuts short.
    const zitem* next = i->next != nullptr ? i->next : a;
    if (distancetoitem(prev, m) > 0.02f && distancetoitem(next, m) > 0.02f && d > 2.1f * t) return false;
  }
  for (const zitem* i = b; i != nullptr; i = i->next) {
    if (itemlength(i) <= 2 * t || (foldsof != nullptr && isfolditem(foldsof, i))) continue;
    const zcoord_tag m = middle(i);
    const float d = distancetolist(a, m);
    if (d > 0.005f && d > 2.1f * t) return false;
  }
  return true;
}

namespace {

int bordercode(zdoc_tag* doc, const zfolddesign* design, const zfoldface* face, zworkloops& rebuilt);

}  // namespace

int meshoutlinecode(zdoc_tag* doc, const zfolddesign* design, const zfoldface* face, const zfacemesh* mesh) {
  if (design == nullptr || face == nullptr || mesh == nullptr || mesh->triangles == nullptr || mesh->points == nullptr)
    return 0;
  zworkloops rebuilt;
  meshborderloops(mesh, &rebuilt.loops);
  zworkloops raw;
  for (const zitem* l : rebuilt.loops) raw.loops.push_back(icopyitemlist_impl(l, nullptr));
  repairrebuiltloops(&rebuilt.loops);
  const int code = bordercode(doc, design, face, rebuilt);
  // A narrow slot the face's own outline has stays in the border as it
  // stands; the border is held to the outline as the mesh left it too.
  return code != 0 && bordercode(doc, design, face, raw) == 0 ? 0 : code;
}

namespace {

int bordercode(zdoc_tag* doc, const zfolddesign* design, const zfoldface* face, zworkloops& rebuilt) {
  const float t = 0.6f * design->caliper() + 0.1f;
  if (rebuilt.loops.empty()) return 0;
  // The longest is the outer outline, the others holes.
  size_t outer = 0;
  float longest = -1.0f;
  for (size_t k = 0; k < rebuilt.loops.size(); ++k) {
    const float l = listlength(rebuilt.loops[k]);
    if (l > longest) {
      longest = l;
      outer = k;
    }
  }
  for (size_t k = 0; k < rebuilt.loops.size(); ++k)
    if (k != outer && strayhole(design, face, rebuilt.loops[outer], rebuilt.loops[k], t)) return 2;
  // The mesh runs on over the bend strips beside the folds, by as much as
  // the bend takes: along a fold only the cut edges are held to the
  // outline.
  // The face's own outline made into loops as a face's is: the outer loop
  // stays in the copy, its holes come apart.
  zworkloops own;
  zitem* copy = icopyitemlist_impl(face->outlineitems, nullptr);
  zholesec* ownholes = buildfaceloops(design->caliper(), &copy);
  own.loops.push_back(copy);
  struct release {
    zholesec*& l;
    ~release() { CleanUpHoleSecStruct_impl(&l); }
  } freeholes{ownholes};
  const zitem* outline = own.loops[0];
  if (!loopsagree(rebuilt.loops[outer], outline, t, doc)) {
    bool agreed = false;
    if (face->loops != nullptr) {
      zworkloops joined;
      zitem* tail = nullptr;
      joined.loops.push_back(icopyitemlist_impl(outline, &tail));
      for (const zholesec* h = face->loops; h != nullptr; h = h->next) {
        zitem* copy = icopyitemlist_impl(h->items, nullptr);
        iappitemlist_impl(copy, &joined.loops[0]);
      }
      agreed = loopsagree(rebuilt.loops[outer], joined.loops[0], t, doc);
    }
    if (!agreed) return 3;
  }
  for (size_t k = 0; k < rebuilt.loops.size(); ++k) {
    if (k == outer) continue;
    bool matched = false;
    for (const zholesec* list : {static_cast<const zholesec*>(ownholes), static_cast<const zholesec*>(face->loops)})
      for (const zholesec* h = list; h != nullptr && !matched; h = h->next)
        matched = loopsagree(rebuilt.loops[k], h->items, t);
    float area = 0.0f, length = 0.0f;
    chainmeasure(rebuilt.loops[k], &area, &length);
    if (!matched && std::fabs(area) > length * t) return 4;
  }
  // Every hole of the face, formed from its outline or kept beside it, is
  // among the rebuilt loops unless it is too thin to count.
  const auto unmatched = [&](const zholesec* holes) {
    for (const zholesec* h = holes; h != nullptr; h = h->next) {
      bool matched = false;
      for (size_t k = 0; k < rebuilt.loops.size() && !matched; ++k)
        matched = k != outer && loopsagree(rebuilt.loops[k], h->items, t);
      float area = 0.0f, length = 0.0f;
      chainmeasure(h->items, &area, &length);
      if (!matched && std::fabs(area) > length * t) return true;
    }
    return false;
  };
  if (unmatched(ownholes) || unmatched(face->loops)) return 5;
  return 0;
}

}  // namespace

int facetestface(zdoc_tag* doc, zfolddesign* design, zfoldface* face) {
  const zfacenode* node = makerefnew(doc, design, face);
  const zfacemesh* mesh = face->mesh != nullptr ? face->mesh : (node != nullptr ? node->mesh : nullptr);
  int code = 0;
  if (mesh != nullptr && mesh->triangles != nullptr && mesh->points != nullptr) {
    float w = 0.0f, h = 0.0f;
    if (face->outlinesection != nullptr) {
      const zsize_tag& e = face->outlinesection->extent;
      w = e.xmax - e.xmin;
      h = e.ymax - e.ymin;
    } else {
      w = mesh->extent[1] - mesh->extent[0];
      h = mesh->extent[3] - mesh->extent[2];
    }
    const float t = 0.6f * design->caliper() + 0.1f;
    const float o = 3.3f * t + 1.2f;
    const int n = mesh->npoints;
    // A triangle spanning more than the face cannot belong to it.
    for (int k = 0; k < mesh->ntriangles && code == 0; ++k)
      for (int e = 0; e < 3; ++e) {
        const int a = mesh->triangles[3 * k + e], b = mesh->triangles[3 * k + (e + 1) % 3];
        if (a < 0 || b < 0 || a >= n || b >= n) continue;
        const float l = std::hypot(mesh->points[2 * b] - mesh->points[2 * a], mesh->points[2 * b + 1] - mesh->points[2 * a + 1]);
        if (l > w + h) {
          code = 1;
          break;
        }
      }
    // The border the mesh covers must be the face's outline and holes.
    if (code == 0) code = meshoutlinecode(doc, design, face, mesh);
    if (code == 0 && node != nullptr && node->positions != nullptr) {
      for (int k = 0; k < mesh->ntriangles && code == 0; ++k)
        for (int e = 0; e < 3; ++e) {
          const int a = mesh->triangles[3 * k + e], b = mesh->triangles[3 * k + (e + 1) % 3];
          if (a < 0 || b < 0 || a >= n || b >= n) continue;
          const float flat =
              std::hypot(mesh->points[2 * b] - mesh->points[2 * a], mesh->points[2 * b + 1] - mesh->points[2 * a + 1]);
          const float* p = node->positions + 3 * a;
          const float* q = node->positions + 3 * b;
          const float folded = std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                                         (q[2] - p[2]) * (q[2] - p[2]));
          const float d = std::fabs(folded - flat);
          if (d > 0.09f * flat + o && d > o) {
            code = 6;
            break;
          }
        }
    }
  }
  if (node == nullptr) code = 8;
  return code;
}

int facetestdesign(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return 0;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    const int code = facetestface(doc, design, f);
    if (code > 0) return code;
  }
  return 0;
}
