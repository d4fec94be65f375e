#include "core/fold/tearframes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/fold/baseface.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"

namespace {


int listlength(const z3dchange* r) {
  int n = 0;
  for (; r != nullptr; r = r->next) ++n;
  return n;
}

void freetable(z3danimation* anim) {
  if (anim->frametable == nullptr) return;
  for (int i = 0; i <= anim->framecount; ++i) std::free(anim->frametable[i].title);
  std::free(anim->frametable);
  anim->frametable = nullptr;
}

int facenumber(const zfolddesign* design, const zfoldface* face) {
  int k = 1;
  for (const zfoldface* f = design != nullptr ? design->facelist : nullptr; f != nullptr; f = f->next, ++k)
    if (f == face) return k;
  return 0;
}

}  // namespace

float bendangleof(float x) {
  // In the single precision the angles are kept in, so that 2 pi and pi
  // land on pi exactly.
  constexpr float pi = 3.14159265f, turn = 6.28318531f;
  float r = x - pi;
  r -= std::trunc(r / turn) * turn;
  if (r <= -pi)
    r += turn;
  else if (r > pi)
    r -= turn;
  return r;
}

z3dchange* newanimframe(z3danimation* anim, z3dchange** list) {
  if (anim == nullptr || list == nullptr) return nullptr;
  z3dchange* frame = newchange();
  frame->duration = 0.0f;
  z3dchange** tail = list;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = frame;
  freetable(anim);
  return frame;
}

void countanimframes(z3danimation* anim) {
  if (anim == nullptr) return;
  anim->framecount = 1 + listlength(anim->behind) + listlength(anim->ahead);
}

void insertkeyentry(z3danimation* anim, int n, int k) {
  if (anim == nullptr || anim->frametable == nullptr || n < 1) return;
  zframeinfo* old = anim->frametable;
  auto* table = static_cast<zframeinfo*>(std::calloc(static_cast<size_t>(n) + 2, sizeof(zframeinfo)));
  if (table == nullptr) return;
  if (k < 1) k = 1;
  if (k > n) k = n;
  // Only entries 1 .. n - 1 are taken from the old table (it holds them
  // whether or not the caller has counted the new frame yet); entry k is
  // the new one and n + 1 stays zero as the end mark.
  for (int i = 1; i <= n - 1; ++i) table[i < k ? i : i + 1] = old[i];
  table[k] = zframeinfo{};
  table[k].viewangle = k > 1 ? old[k - 1].viewangle : 0.0f;
  // Entries the new count leaves no place for give up their titles.
  for (int i = n; i <= anim->framecount - 1; ++i) std::free(old[i].title);
  std::free(old[0].title);
  std::free(old);
  anim->frametable = table;
}

z3dchangecurve* addbendchange(zfolddesign* design, zfoldface* face, float w, z3dchange* frame, float b1, float b2,
                              float b3, float e1, float e2, bool reverse) {
  // Only a bent zone has a bend to change.
  if (face == nullptr || frame == nullptr || face->benddata == nullptr) return nullptr;
  float bend[5] = {e1, e2, bendangleof(b1), bendangleof(b2), bendangleof(b3)};
  if (reverse) {
    std::swap(bend[2], bend[4]);
    bend[0] = w - e2;
    bend[1] = w - e1;
  }
  z3dchangecurve* node = addcurvechange(frame, design, face, bend);
  node->further[0] = facenumber(design, face);
  return node;
}

z3dchangedesign* framedesignpose(zdoc_tag* /*doc*/, zfolddesign* design, const float u[3], const float p[3], float a,
                                 const float v[3], float s, z3dchange* frame, zmatrix3d* t) {
  if (frame == nullptr || t == nullptr) return nullptr;
  // The fold rotation turns by pi - a itself (a fold angle of pi is flat).
  const zmatrix3d r = foldrotation3d(u, p, a);
  *t = followedby(*t, r);
  z3dchangedesign* node = newdesignnode(design, frame);
  node->invisible = 0;  // a design posed in a frame is shown in it
  for (int i = 0; i < 3; ++i) t->m[9 + i] += s * v[i];
  node->placement = *t;
  return node;
}
