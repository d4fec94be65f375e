#include "core/fold/teargroups.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/fold/bitmaps3d.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/helpers3d.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"

namespace {

constexpr float kPi = 3.14159265f;

bool ownmaster(const zfolddesign* d) { return d->masterp == nullptr || d->masterp == d; }

float folddistance(const zfold* f, const float p[2]) {
  if (f->items != nullptr) return idistfromlines_impl({p[0], p[1]}, f->items);
  const float dx = f->end[0] - f->start[0], dy = f->end[1] - f->start[1];
  const float l2 = dx * dx + dy * dy;
  float t = l2 > 0.0f ? ((p[0] - f->start[0]) * dx + (p[1] - f->start[1]) * dy) / l2 : 0.0f;
  t = std::fmin(1.0f, std::fmax(0.0f, t));
  return std::hypot(p[0] - f->start[0] - t * dx, p[1] - f->start[1] - t * dy);
}

// The share of the face's outline length that lies on the outline.
float sharedlength(const zfoldface* f, const zitem* outline) {
  float on = 0.0f, all = 0.0f;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zcoord_tag mid{};
    igetmidpt_impl(i, &mid);
    const float l = asline(i)->geom.length;
    all += l;
    if (idistfromlines_impl(mid, outline) <= 0.007f) on += l;
  }
  return all > 0.0f ? on / all : 0.0f;
}

zfoldface* lastborderingface(zfolddesign* d, zfoldface* face) {
  zfoldface* other = nullptr;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    if (f->firstface == face) other = f->secondface;
    else if (f->secondface == face) other = f->firstface;
  }
  return other;
}

bool narrow(const zfoldface* f) {
  const float l = f->outlineitems != nullptr ? listlength(f->outlineitems) : 0.0f;
  return l > 0.0f && 2 * std::fabs(calcchainarea(f->outlineitems)) / l < 1.005f;
}

}  // namespace

zfoldface* matchface(zfolddesign* d, const zitem* outline) {
  if (d == nullptr || d->facelist == nullptr || outline == nullptr) return d != nullptr ? d->facelist : nullptr;
  zfoldface* best = d->facelist;
  float share = 0.0f;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    const float s = sharedlength(f, outline);
    if (s > share) {
      share = s;
      best = f;
    }
  }
  return best;
}

void alignface(zfolddesign*, zfoldface* fa, zfolddesign*, zfoldface* fb) {
  if (fa == nullptr || fb == nullptr) return;
  // Flat faces of one flat design share their coordinates: lying on the
  // other face is taking its placement.
  fb->facetransform = fa->facetransform;
  fb->changed = 1;
}

z3dchangefold* pushfoldentry(zfolddesign* design, zfold* fold, z3dchangefold** list) {
  z3dchangefold* e = newchangefold();
  e->fold = fold;
  e->design = design;
  e->values[0] = e->held[0] = fold->angle;
  e->values[1] = e->held[1] = fold->angle2;
  e->values[2] = e->held[2] = fold->value3;
  e->next = *list;
  *list = e;
  return e;
}

void placetearpiece(zfolddesign* a, zfolddesign* b, bool all, z3dchangefold** list) {
  if (a == nullptr || b == nullptr) return;
  for (zfold* fb = b->foldlist; fb != nullptr; fb = fb->masterlink) {
    if (!all && std::fabs(fb->angle - kPi) > 1e-5f) continue;
    zfold* near = nullptr;
    float best = 1e30f;
    for (zfold* fa = a->foldlist; fa != nullptr; fa = fa->masterlink) {
      const float d = folddistance(fa, fb->refpoint);
      if (d < best) {
        best = d;
        near = fa;
      }
    }
    if (near == nullptr || !(best < 0.02f)) continue;
    if (std::fabs(near->angle - fb->angle) <= 1e-5f && near->angle2 <= 0.01f) continue;
    const float oldangle = fb->angle, oldsecond = fb->angle2;
    fb->angle = near->angle;
    fb->angle2 = near->angle2;
    fb->value3 = near->value3;
    if (near->angle2 > 0.01f) {
      const float dot = (near->end[0] - near->start[0]) * (fb->end[0] - fb->start[0]) +
                        (near->end[1] - near->start[1]) * (fb->end[1] - fb->start[1]);
      if (dot < 0.0f) fb->angle2 = -fb->angle2;
    }
    if ((std::fabs(fb->angle - oldangle) > 1e-5f || std::fabs(fb->angle2 - oldsecond) > 0.01f) && list != nullptr)
      pushfoldentry(b, fb, list);
  }
  for (zfoldface* f = b->facelist; f != nullptr; f = f->next) {
    if (!all && f != b->basefacep) continue;
    const zfoldface* shape = f;
    if (narrow(f))
      if (zfoldface* o = lastborderingface(b, f)) shape = o;
    // A narrow strip is matched through its neighbour across a fold.
    alignface(a, matchface(a, shape->outlineitems), b, f);
  }
}

void placeteargroup(zdoc_tag* doc, zfolddesign* design, bool all) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr || design->teargroup == 0) return;
  zfolddesign* intact = nullptr;
  zfolddesign* first = nullptr;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d->teargroup != design->teargroup || !ownmaster(d)) continue;
    if (d->tearpart == 0 && intact == nullptr) intact = d;
    if (d->tearpart == 1 && first == nullptr) first = d;
  }
  if (intact == nullptr) return;
  if (design->tearpart > 0) {
    if (first == nullptr) return;
    // The intact design is moved under the first piece.
    float weight = 0.0f;
    zmatrix3d move = kIdentity3d;
    for (zfoldface* pf = first->facelist; pf != nullptr; pf = pf->next) {
      zfoldface* af = matchface(intact, pf->outlineitems);
      if (af == nullptr) continue;
      const float w = af == intact->basefacep ? 1e10f : std::fabs(calcchainarea(af->outlineitems));
      if (w > weight) {
        weight = w;
        move = followedby(inverse3d(af->facetransform), pf->facetransform);
      }
    }
    if (weight > 0.0f) transformdesign(move, intact);
  }
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d != intact && d->teargroup == design->teargroup && ownmaster(d)) placetearpiece(intact, d, all, nullptr);
}

void placeteargroupof(zdoc_tag* doc, zfolddesign* design, bool all) {
  if (design != nullptr && design->tearparts > 0 && design->tearpart == 0) placeteargroup(doc, design, all);
}

void resetteargroup(zdoc_tag* doc, bool keep, zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return;
  if (design->tearparts <= 0 || design->tearpart > 0 || design->basefacep == nullptr) return;
  const zmatrix3d saved = design->basefacep->facetransform;
  bool moved = false;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d->teargroup != design->teargroup) continue;
    if (!keep) d->invisible = d->tearpart > 0 ? 1 : 0;
    if (d->tearpart > 0 && d->basefacep != nullptr && !samerotation3d(d->basefacep->facetransform, saved)) moved = true;
  }
  if (!moved) placeteargroup(doc, design, false);
}

void placeallteargroups(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d->teargroup != 0 && d->tearpart == 0 && d->invisible == 0) placeteargroup(doc, d, true);
}

int animtearpieces(zdoc_tag* doc, zdoc_tag* designdoc) {
  if (doc == nullptr || doc->foldmodel == nullptr || designdoc == nullptr) return 0;
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  bool texts = false, pieces = false;
  for (const char* series : {"ANIM.U%d.", "ANIM.R%d."}) {
    for (int k = 1; k < 100000; ++k) {
      char prefix[32];
      std::snprintf(prefix, sizeof prefix, series, k);
      const std::string p = prefix;
      if (!varexists(designdoc, (p + "TIME").c_str())) break;
      std::vector<char> b(kVarTextSize + 2, '\0');
      if (!varexists(designdoc, (p + "T1$").c_str()) ||
          gettextvarbyname(designdoc, (p + "T1$").c_str(), b.data(), kVarTextSize) == 0)
        continue;
      texts = true;
      char* end = nullptr;
      const long number = std::strtol(b.data(), &end, 10);
      if (end == b.data()) continue;
      // The number is a place in the design list; one past its end names none.
      zfolddesign* d = doc->foldmodel->designlist;
      for (long n = 2; n <= number && d != nullptr; ++n) d = d->next;
      if (d != nullptr && d->tearpart > 0) pieces = true;
    }
  }
  std::memcpy(gwork->messagecode, saved, 6);
  return pieces ? 2 : texts ? 1 : 0;
}

void copyteargroupsettings(zdoc_tag* doc, zfolddesign* a) {
  if (doc == nullptr || doc->foldmodel == nullptr || a == nullptr || a->tearparts == 0 || a->tearpart > 0) return;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d == a || d->teargroup != a->teargroup) continue;
    d->reals3[2] = a->reals3[2];
    d->outside = a->outside;
    d->inside = a->inside;
    d->transparency = a->transparency;
    d->fluteflag = a->fluteflag;
    d->edgecrush = a->edgecrush;
    d->value2 = a->value2;
    d->creation = a->creation;
    idelitemlist_impl(&d->sourceitems);
    d->sourceitems = a->sourceitems != nullptr ? icopyitemlist_impl(a->sourceitems, nullptr) : nullptr;
    std::memcpy(d->flutecode, a->flutecode, sizeof d->flutecode);
    std::memcpy(d->boarddesc, a->boarddesc, sizeof d->boarddesc);
    d->layerpitches = a->layerpitches;
    d->flutepitch = a->flutepitch;
    d->firstpitch = a->firstpitch;
    d->lastpitch = a->lastpitch;
    releasedesignfaces(doc, d);
  }
}

void facepointfor3d(zfolddesign* design, zfoldface* face, const float target[3], float out[2]) {
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  if (face->outlineitems != nullptr) itemlistextent(face->outlineitems, &box);
  float p[2] = {box.xmin <= box.xmax ? (box.xmin + box.xmax) / 2 : 0.0f, box.ymin <= box.ymax ? (box.ymin + box.ymax) / 2 : 0.0f};
  for (int k = 0; k < 10; ++k) {
    zpt3 q{}, n{}, qx{}, qy{};
    getfacepoint3d(design, face, p, &q, &n);
    const float dx = target[0] - q.x, dy = target[1] - q.y, dz = target[2] - q.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 0.005f) break;
    const float px[2] = {p[0] + 1, p[1]}, py[2] = {p[0], p[1] + 1};
    getfacepoint3d(design, face, px, &qx, &n);
    getfacepoint3d(design, face, py, &qy, &n);
    const zpt3 u = vec3::unit(vec3::sub(qx, q), 1e-6f), v = vec3::unit(vec3::sub(qy, q), 1e-6f);
    p[0] += dx * u.x + dy * u.y + dz * u.z;
    p[1] += dx * v.x + dy * v.y + dz * v.z;
  }
  out[0] = p[0];
  out[1] = p[1];
}

zfoldface* nearestfaceto(zfolddesign* design, const float target[3], float* distance, float point[3]) {
  zfoldface* best = nullptr;
  float bestd = 1e10f;
  if (design == nullptr) return nullptr;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (f->outlineitems == nullptr) continue;
    float p[2];
    facepointfor3d(design, f, target, p);
    zpt3 q{}, n{};
    getfacepoint3d(design, f, p, &q, &n);
    const float d = std::sqrt((q.x - target[0]) * (q.x - target[0]) + (q.y - target[1]) * (q.y - target[1]) +
                              (q.z - target[2]) * (q.z - target[2]));
    if (!(d < bestd)) continue;
    // Inside the face: a crossing count away from its outline.
    bool inside = false;
    for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      const zgeomline& g = asline(i)->geom;
      if ((g.starty > p[1]) != (g.endy > p[1]) &&
          g.startx + (p[1] - g.starty) * (g.endx - g.startx) / (g.endy - g.starty) > p[0])
        inside = !inside;
    }
    if (!inside || idistfromlines_impl({p[0], p[1]}, f->outlineitems) <= 0.005f) continue;
    bestd = d;
    best = f;
    if (point != nullptr) point[0] = q.x, point[1] = q.y, point[2] = q.z;
  }
  if (distance != nullptr) *distance = bestd;
  return best;
}
