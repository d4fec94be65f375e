/*
 * Answers questions about the 3D scene held in the document's fold model: what is selected, how
 * large it is and in which frame it stands square. Framing runs as a chain: designsize finds the
 * largest design, orthoframe gives its frame, selectionframe derives the matching rotation, and
 * selectedextent unites the design boxes seen through it. Solids, known by their vertexdata, and
 * folded designs follow separate rules throughout. Design and fold numbers count from 1, array
 * positions from 0. The scene is only read, except that droppieceselection clears part picks;
 * fitselection moves the camera of the view it is given.
 */
#include "core/fold/selqueries.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/fold/bentface.h"
#include "core/fold/boxtree.h"
#include "core/fold/camera3d.h"
#include "core/fold/designextent.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/stretchrecord.h"
#include "core/fold/toolrecords.h"
#include "core/fold/undo3d.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"

namespace {

// A solid design carries its points instead of faces.
bool hassolid(const zfolddesign* d) { return d->vertexdata != nullptr; }

// The base face gets a size no real outline reaches, so it heads the ranking in orthoframe; a face
// without an outline ranks last with 0.
float facesize(const zfolddesign* d, const zfoldface* f) {
  if (f == d->basefacep) return 1e10f;
  if (f->outlinesection == nullptr) return 0.0f;
  const zsize_tag& e = f->outlinesection->extent;
  return (e.xmax - e.xmin) + (e.ymax - e.ymin);
}

// Rotation of b seen from a: the transpose of a's rotation times b's.
zmatrix3d relativerotation(const zmatrix3d& a, const zmatrix3d& b) {
  zmatrix3d r = kIdentity3d;
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) {
      // Matrices are stored by columns, so element (row, c) sits at c * 3 + row. The sum is the
      // dot product of column row of a with column c of b, which is the transpose of a applied to
      // b.
      float s = 0.0f;
      for (int k = 0; k < 3; ++k) s += a.m[row * 3 + k] * b.m[c * 3 + k];
      r.m[c * 3 + row] = s;
    }
  return r;
}

}  // namespace

// An entry above 0.9995 in size means an axis lies within about 1.8 degrees of another axis, in
// either direction. A turn of 1 degree about z passes (cosine 0.99985), one of 2 degrees fails
// (0.99939). The translation is not looked at.
bool isaxisaligned(const zmatrix3d& t) {
  for (int row = 0; row < 3; ++row) {
    bool found = false;
    for (int c = 0; c < 3; ++c)
      if (std::fabs(t.m[c * 3 + row]) > 0.9995f) found = true;
    if (!found) return false;
  }
  return true;
}

void orthoframe(const zfolddesign* d, zmatrix3d* frame) {
  if (d == nullptr || frame == nullptr) return;
  if (hassolid(d)) {
    *frame = d->transform;
    return;
  }
  // The up to five largest faces, kept in falling order of size by insertion. With sizes 9, 7, 5 a
  // new 7 lands at index 2, behind the equal one, and the 5 moves to index 3.
  const zfoldface* kept[5] = {};
  float sizes[5] = {};
  int n = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    const float s = facesize(d, f);
    // An equal face goes after the kept one.
    int at = n;
    while (at > 0 && sizes[at - 1] < s) --at;
    if (at >= 5) continue;
    // With five faces already kept the shift starts at the last slot, so the smallest one drops
    // out.
    for (int i = (n < 5 ? n : 4); i > at; --i) {
      kept[i] = kept[i - 1];
      sizes[i] = sizes[i - 1];
    }
    kept[at] = f;
    sizes[at] = s;
    if (n < 5) ++n;
  }
  if (n == 0) return;
  int best = 0, bestcount = 0;
  // Comparing with later faces only is enough: the first face of a group that is square to one
  // another counts the whole group. If faces 0 and 2 agree and 1, 3 and 4 agree, the counts are 2,
  // 3, 1, 2, 1 and face 1 wins. On a tie the larger face stays, because only a higher count
  // replaces it.
  for (int i = 0; i < n; ++i) {
    int count = 1;
    for (int j = i + 1; j < n; ++j)
      if (isaxisaligned(relativerotation(kept[i]->facetransform, kept[j]->facetransform))) ++count;
    if (count > bestcount) {
      bestcount = count;
      best = i;
    }
  }
  *frame = kept[best]->facetransform;
}

bool partselected(const zselnode3d* first) {
  for (const zselnode3d* n = first; n != nullptr; n = n->next)
    if (n->second != nullptr) return true;
  return false;
}

// The snapping works on a copy, so v can still be compared with the result. The dot product grows
// with the length of v, hence the need for a unit vector; its absolute value lets a vector
// pointing against the axis pass too.
int axisofvector(zpt3 v) {
  zpt3 axis = v;
  const int a = snaptoaxis(&axis);
  return std::fabs(vec3::dot(axis, v)) > 0.9995f ? a : -1;
}

// Any number other than 0 and 1 gives the z axis, and so does the -1 of axisofvector; a miss has
// to be caught before calling this.
void unitaxis(int axis, zpt3* v) {
  *v = axis == 0 ? zpt3{1, 0, 0} : axis == 1 ? zpt3{0, 1, 0} : zpt3{0, 0, 1};
}

// Taking atan2 of the cross and dot products needs no unit vectors and stays accurate near 0 and
// pi, where an arc cosine loses digits. Parallel vectors give pi (flat), perpendicular ones pi /
// 2, opposite ones about 0.
float turnangle(bool negate, zpt3 a, zpt3 b) {
  const float t = 3.14159265f - std::atan2(vec3::len(vec3::cross(a, b)), vec3::dot(a, b));
  return negate ? -t : t;
}

// Reads the box size stored with the array copy data; it measures nothing itself. Without that
// data the three sizes are 0, and the result depends on the width alone. Each output pointer may
// be null.
int iGetSelectSize_impl(zdoc_tag* doc, float* w, float* h, float* d) {
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  const zarraycopy* a = s != nullptr ? s->arraycopydata : nullptr;
  const float x = a != nullptr ? a->boxsize[0] : 0.0f;
  if (w != nullptr) *w = x;
  if (h != nullptr) *h = a != nullptr ? a->boxsize[1] : 0.0f;
  if (d != nullptr) *d = a != nullptr ? a->boxsize[2] : 0.0f;
  return x > 0.0f ? 1 : 0;
}

// The result is a bit set: 1 for folded designs, 2 for solids, 3 when both are selected, 0 for
// neither.
int iIsSolidsSelected_impl(zdoc_tag* doc) {
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return 0;
  int kinds = 0;
  for (const zselnode3d* n = s->designselection; n != nullptr; n = n->next)
    if (n->design != nullptr) kinds |= hassolid(n->design) ? 2 : 1;
  return kinds;
}

namespace {

constexpr float kPiSeg = 3.14159265f;

// Finds the n-th design of the list counted from 1; a number below 1 or past the end gives null.
zfolddesign* designat(const z3dstate* s, int n) {
  if (s == nullptr || n < 1) return nullptr;
  zfolddesign* d = s->designlist;
  for (int i = 1; d != nullptr && i < n; ++i) d = d->next;
  return d;
}

}  // namespace

// The record's first two values are distances from the start of the bend, the other three the
// angles of the segments. With a whole width of 10 and distances 3 and 7 the segments are 3, 4 and
// 3 wide. Numbers below 1 count as segment 1, those above 2 as segment 3.
float bendsegment(const zfoldface* face, int segment, float* angle) {
  float a = kPiSeg;
  float width = 0.0f;
  if (face != nullptr && face->benddata != nullptr) {
    const float whole = std::fabs(face->benddata->width);
    width = whole;
    if (const float* r = face->bendrecord; r != nullptr) {  // D, E, A, B, C
      if (segment <= 1) {
        // A first distance of practically 0 means the bend is not divided there, so segment 1
        // takes the whole width, as bendsegmentat also assumes.
        width = r[0] < 0.005f ? whole : r[0];
        a = r[2];
      } else if (segment == 2) {
        width = r[1] - r[0];
        a = r[3];
      } else {
        width = whole - r[1];
        a = r[4];
      }
    }
  }
  if (angle != nullptr) *angle = a;
  return width;
}

zfoldface* selectedbendface(const z3dstate* s, const z3dbendsel* bend) {
  if (s == nullptr) return nullptr;
  // Only the first entry of the segment selection is looked at; when it has no face, the design
  // and fold numbers decide.
  if (!s->bendselection.empty() && s->bendselection.front().face != nullptr) return s->bendselection.front().face;
  if (bend == nullptr) return nullptr;
  const zfolddesign* d = designat(s, bend->design);
  if (d == nullptr || bend->fold < 1) return nullptr;
  const zfold* f = d->foldlist;
  // Fold numbers count along masterlink, not along every fold of the list.
  for (int i = 1; f != nullptr && i < bend->fold; ++i) f = f->masterlink;
  if (f == nullptr) return nullptr;
  if (f->firstface != nullptr && f->firstface->benddata != nullptr) return f->firstface;
  if (f->secondface != nullptr && f->secondface->benddata != nullptr) return f->secondface;
  // Neither face has bend data here, so the caller may get a face without any, or null when the
  // fold has no first face.
  return f->firstface;
}

z3dbendsel currentbendsel(const z3dstate* s) {
  if (s == nullptr) return z3dbendsel{};
  if (s->selbend.design != 0 || s->bendselection.empty()) return s->selbend;
  // The panels picked on the screen keep their bend in the segment
  // selection alone.
  const z3dstate::zbendsel& e = s->bendselection.front();
  // The fold number keeps its default, so this record alone does not name the bend.
  // selectedbendface still finds it, since it asks the segment selection before it reads the
  // record.
  z3dbendsel out;
  int n = 1;
  for (const zfolddesign* d = s->designlist; d != nullptr && d != e.design; d = d->next) ++n;
  out.design = n;
  out.hasfaces = e.face != nullptr ? 1 : 0;
  out.hasbend = e.face != nullptr && e.face->benddata != nullptr ? 1 : 0;
  out.sides = static_cast<uint8_t>(e.mask & 7);
  return out;
}

float getbenddata(const z3dstate* state, const z3dbendsel* bend, int side, float* angle) {
  // Set before the lookup, so that a selection without a face reads as flat with width 0.
  if (angle != nullptr) *angle = kPiSeg;
  const zfoldface* face = selectedbendface(state, bend);
  if (face == nullptr) return 0.0f;
  return bendsegment(face, side, angle);
}

namespace {

float designsize(const zfolddesign* d) {
  if (hassolid(d)) return 2.0f * d->vertexdata->radius;
  // A linked design is measured by its master's section; a design without a master is measured by
  // its own.
  const zfolddesign* m = d->masterp != nullptr ? d->masterp : d;
  if (m->facesection == nullptr) return 0.0f;
  const zsize_tag& e = m->facesection->extent;
  return (e.xmax - e.xmin) + (e.ymax - e.ymin);
}

}  // namespace

void largestdesignframe(zfolddesign* first, zfolddesign* last, bool offstage, zmatrix3d* frame) {
  const zfolddesign* best = nullptr;
  float bestsize = 0.0f;
  for (zfolddesign* d = first; d != nullptr; d = d->next) {
    if (offstage || d->invisible == 0) {
      const float s = designsize(d);
      // The first candidate is taken whatever its size, so designs that all measure 0 still yield
      // a frame. Equal sizes keep the earlier design.
      if (best == nullptr || s > bestsize) {
        best = d;
        bestsize = s;
      }
    }
    // Tested after measuring, so last itself takes part, and outside the visibility test, so a
    // hidden last design still ends the walk. With a null last the walk runs to the end of the
    // list.
    if (d == last) break;
  }
  if (best != nullptr) orthoframe(best, frame);
}

void largestselframe(zdoc_tag* doc, zmatrix3d* frame) {
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  const zfolddesign* best = nullptr;
  float bestsize = 0.0f;
  for (const zselnode3d* n = s->designselection; n != nullptr; n = n->next) {
    if (n->design == nullptr) continue;
    const float size = designsize(n->design);
    if (best == nullptr || size > bestsize) {
      best = n->design;
      bestsize = size;
    }
  }
  if (best != nullptr) orthoframe(best, frame);
}

// Solids are told apart by their shared vertexdata and not by masterp: three designs on one solid
// give one entry, the first. The count is written even when the result is null.
zfolddesign** originaldesigns(zfolddesign* first, int* count) {
  std::vector<zfolddesign*> kept;
  for (zfolddesign* d = first; d != nullptr; d = d->next) {
    if (hassolid(d)) {
      bool seen = false;
      for (const zfolddesign* k : kept) seen = seen || k->vertexdata == d->vertexdata;
      if (!seen) kept.push_back(d);
    } else if (d->masterp == nullptr || d->masterp == d) {
      kept.push_back(d);
    }
  }
  if (count != nullptr) *count = static_cast<int>(kept.size());
  if (kept.empty()) return nullptr;
  zfolddesign** out = new zfolddesign*[kept.size()];
  for (size_t i = 0; i < kept.size(); ++i) out[i] = kept[i];
  return out;
}

bool conlineselected(zdoc_tag* doc, const void* line) {
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || line == nullptr) return false;
  for (const zselnode3d* list : s->conlinesel)
    for (const zselnode3d* n = list; n != nullptr; n = n->next)
      if (n->second == line) return true;
  return false;
}

int pointmatchindex(const zfoldface* face, const zpt3* points, int count, zpt3 p) {
  if (face == nullptr || points == nullptr) return -1;
  const float* m = face->facetransform.m;
  // The face's transform is applied forwards: columns 0 to 2 hold the rotation, elements 9 to 11
  // the translation.
  const zpt3 q{m[0] * p.x + m[3] * p.y + m[6] * p.z + m[9], m[1] * p.x + m[4] * p.y + m[7] * p.z + m[10],
               m[2] * p.x + m[5] * p.y + m[8] * p.z + m[11]};
  int found = -1;
  // There is no early exit, so among several matching points the highest index wins, unlike in
  // nearestpointindex, which stops at the first.
  for (int i = 0; i < count; ++i)
    if (samepoint3d(points[i], q)) found = i;
  return found;
}

int nearestpointindex(zpt3 p, const zpt3* points, int count) {
  int best = 0;
  float bestd = 1e30f;
  for (int i = 0; i < count; ++i) {
    const zpt3 d = vec3::sub(points[i], p);
    // A point within the tolerance ends the search at once, even if a later one lies closer still.
    // Otherwise squared distances are compared, which saves the root.
    if (samepoint3d(points[i], p)) return i;
    const float l = vec3::dot(d, d);
    if (l < bestd) {
      bestd = l;
      best = i;
    }
  }
  return best;
}

int designselstate(zdoc_tag* doc, const zfolddesign* d) {
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || d == nullptr) return 0;
  for (const zselnode3d* n = s->designselection; n != nullptr; n = n->next) {
    // For a folded design any node naming it will do; a solid needs a node without a part. A part
    // picked on the design itself decides nothing, and the walk goes on.
    if (n->design == d && (n->second == nullptr || !hassolid(d))) return 1;
    if (n->design != nullptr && n->design != d && n->second != nullptr && hassolid(d) &&
        n->design->vertexdata == d->vertexdata)
      return 2;
  }
  return 0;
}

std::vector<int> numberselected(zdoc_tag* doc, int count, int start) {
  // One element more than count, so that design numbers index it directly; a negative count leaves
  // just element 0.
  std::vector<int> out(static_cast<size_t>(count < 0 ? 0 : count) + 1, 0);
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  int next = start;
  int i = 1;
  for (const zfolddesign* d = s != nullptr ? s->designlist : nullptr; d != nullptr && i <= count; d = d->next, ++i)
    if (designselstate(doc, d) != 0) out[static_cast<size_t>(i)] = ++next;
  return out;
}

std::vector<const zdesignrange*> selectedranges(zdoc_tag* doc) {
  std::vector<const zdesignrange*> out;
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || s->ranges == nullptr) return out;
  int i = 1;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next, ++i) {
    if (designselstate(doc, d) == 0) continue;
    for (const zdesignrange* r = s->ranges; r != nullptr; r = r->next) {
      // Both ends of a range belong to it. Ranges may overlap: with 1 to 3 and 2 to 5, a selected
      // design 2 brings in both.
      if (i < r->first || i > r->last) continue;
      bool seen = false;
      for (const zdesignrange* k : out) seen = seen || k == r;
      if (!seen) out.push_back(r);
    }
  }
  return out;
}

namespace {

// Widens e by the extent of one design; false when the design gave none.
void addextent(zdoc_tag* doc, zfolddesign* d, const float* transform, float e[6], bool* any) {
  float b[6];
  designextent3d(doc, d, d, true, transform, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  // A minimum above the maximum marks an empty box, which must not enter the union.
  if (b[0] > b[3]) return;
  for (int i = 0; i < 3; ++i) {
    // The first box is copied rather than merged, so the caller need not initialise the extent.
    e[i] = *any ? std::fmin(e[i], b[i]) : b[i];
    e[3 + i] = *any ? std::fmax(e[3 + i], b[3 + i]) : b[3 + i];
  }
  *any = true;
}

// What counts of the selection: a solid only when some node selects it
// whole, unless folded designs and solids are selected together; solids or
// folded designs left out when asked.
struct zextentrule {
  bool wholesolidsonly = false;
  bool skipsolids = false;
  bool skipfolded = false;
};

bool selectedextent(zdoc_tag* doc, const float* transform, float extent[6], const zextentrule& rule) {
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return false;
  bool folded = false, solids = false;
  for (const zselnode3d* n = s->designselection; n != nullptr; n = n->next)
    if (n->design != nullptr) (hassolid(n->design) ? solids : folded) = true;
  // With both kinds selected, all three exclusions of the rule are switched off, which is why the
  // kinds are gathered in a pass of their own first.
  const bool mixed = folded && solids;
  bool any = false;
  std::vector<const zfolddesign*> done;
  for (const zselnode3d* n = s->designselection; n != nullptr; n = n->next) {
    zfolddesign* d = n->design;
    if (d == nullptr) continue;
    // A design can have several nodes, one for each part picked; its box is computed once.
    bool seen = false;
    for (const zfolddesign* k : done) seen = seen || k == d;
    if (seen) continue;
    if (!mixed && hassolid(d) && rule.skipsolids) continue;
    if (!mixed && !hassolid(d) && rule.skipfolded) continue;
    if (rule.wholesolidsonly && !mixed && hassolid(d)) {
      // The whole list is searched because the node at hand may name a part while another node
      // selects the same solid whole.
      bool whole = false;
      for (const zselnode3d* m = s->designselection; m != nullptr; m = m->next)
        whole = whole || (m->design == d && m->second == nullptr);
      if (!whole) continue;
    }
    done.push_back(d);
    addextent(doc, d, transform, extent, &any);
  }
  return any;
}

// The frame the view is squared to: the largest selected design's when the
// state asks for it and something is selected, else the identity; rows
// receives the rotation that takes the scene into it.
void selectionframe(zdoc_tag* doc, zmatrix3d* frame, float rows[12]) {
  *frame = kIdentity3d;
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s != nullptr && s->squaretolargest != 0 && s->designselection != nullptr) {
    largestselframe(doc, frame);
    // Only the rotation is wanted; a leftover translation would shift the measured box.
    frame->m[9] = frame->m[10] = frame->m[11] = 0.0f;
  }
  // The frame is stored by columns but these nine values are read by rows. Copying them in order
  // therefore gives the transpose, which for a rotation is the inverse: it leads from the scene
  // into the frame. The centre stays 0.
  for (int i = 0; i < 12; ++i) rows[i] = i < 9 ? frame->m[i] : 0.0f;
}

// This has to remain the same condition as in selectionframe; the extent would otherwise be
// measured in another frame than the one returned.
bool squared(const zdoc_tag* doc) {
  return doc != nullptr && doc->foldmodel != nullptr && doc->foldmodel->squaretolargest != 0 &&
         doc->foldmodel->designselection != nullptr;
}

}  // namespace

bool selectionextent(zdoc_tag* doc, const float* transform, float extent[6]) {
  return selectedextent(doc, transform, extent, {});
}

bool viewselectionextent(zdoc_tag* doc, zmatrix3d* frame, float extent[6]) {
  zmatrix3d f;
  float rows[12];
  selectionframe(doc, &f, rows);
  if (frame != nullptr) *frame = f;
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  // This holds for a mixed selection too, although selectedextent would ignore the skip flags
  // there. The frame has already been handed out by then.
  if (s == nullptr || (s->skipsolids != 0 && s->skipfolded != 0)) return false;
  zextentrule rule;
  rule.wholesolidsonly = true;
  rule.skipsolids = s->skipsolids != 0;
  rule.skipfolded = s->skipfolded != 0;
  return selectedextent(doc, squared(doc) ? rows : nullptr, extent, rule);
}

int selectionextentall(zdoc_tag* doc, zmatrix3d* frame, float extent[6]) {
  zmatrix3d f;
  float rows[12];
  selectionframe(doc, &f, rows);
  if (frame != nullptr) *frame = f;
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  std::vector<const zfolddesign*> seen;
  for (const zselnode3d* n = s != nullptr ? s->designselection : nullptr; n != nullptr; n = n->next) {
    bool known = n->design == nullptr;
    for (const zfolddesign* k : seen) known = known || k == n->design;
    if (!known) seen.push_back(n->design);
  }
  if (!seen.empty()) selectedextent(doc, squared(doc) ? rows : nullptr, extent, {});
  // The number covers every distinct selected design, including those with an empty box, so a
  // result above 0 does not prove that the extent was filled.
  return static_cast<int>(seen.size());
}

bool selectionframeextent(zdoc_tag* doc, zmatrix3d* frame, float extent[6]) {
  zmatrix3d f;
  float rows[12];
  selectionframe(doc, &f, rows);
  if (frame != nullptr) *frame = f;
  return selectedextent(doc, squared(doc) ? rows : nullptr, extent, {});
}

int fitselection(zdoc_tag* doc, zview_tag* view, zmatrix3d* frame, float extent[6]) {
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || view == nullptr) return 0;
  if (s->editmode == 1 || s->editmode == 3 || s->editmode == 5) return 0;
  zmatrix3d f = kIdentity3d;
  // Frame and box are collected in locals, so the caller's outputs stay untouched when nothing
  // counts.
  float box[6];
  if (!viewselectionextent(doc, &f, box)) return 0;
  if (frame != nullptr) *frame = f;
  if (extent != nullptr) std::memcpy(extent, box, sizeof box);
  fitcamerabox3d(doc, &view->camera, view->camera.words[0], view->camera.words[1], f, box, 0.0f);
  return 1;
}

int bendsegmentat(const zfoldface* face, const float point[2]) {
  if (face == nullptr || face->benddata == nullptr || face->bendrecord == nullptr || point == nullptr) return 0;
  const zbentface& b = *face->benddata;
  if (b.unsegmented != 0) return 0;
  const float* r = face->bendrecord;  // D, E, A, B, C
  // The distance along the bend's axis, measured from its start. With limits 3 and 7, a distance
  // of 3 is still segment 1, 3.5 is segment 2 and 8 is segment 3; points before the start fall in
  // segment 1.
  const float c = (point[0] - b.start[0]) * b.axis[0] + (point[1] - b.start[1]) * b.axis[1];
  if (r[0] < 0.005f || c <= r[0]) return 1;
  if (r[1] < 0.005f || c <= r[1]) return 2;
  return 3;
}

int strfaceindex(const zstretch* stretch, const zfoldface* face) {
  if (stretch == nullptr || stretch->set == nullptr || face == nullptr) return -1;
  const std::vector<zstrface>& faces = stretch->set->faces;
  for (size_t i = 0; i < faces.size(); ++i)
    if (faces[i].face == face) return static_cast<int>(i);
  return -1;
}

int nearestrecordindex(const zstrentry* records, int count, const zstrentry* record) {
  int best = 0;
  float bestd = 1e30f;
  for (int i = 0; i < count; ++i) {
    // Identity is tested by address and wins over any nearer record met earlier. Only when the
    // record lies outside the array does the distance between the flat points decide.
    if (&records[i] == record) return i;
    const float dx = records[i].p2[0] - record->p2[0], dy = records[i].p2[1] - record->p2[1];
    const float d = dx * dx + dy * dy;
    if (d < bestd) {
      bestd = d;
      best = i;
    }
  }
  return best;
}

void droppieceselection(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  // The nodes stay in the list, so a design with several picked parts is afterwards named whole by
  // several nodes; the extent functions here count it once.
  for (zselnode3d* n = doc->foldmodel->designselection; n != nullptr; n = n->next) n->second = nullptr;
}
