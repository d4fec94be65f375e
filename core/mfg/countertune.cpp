// The counter settings of the work record and their derived values.
#include "core/mfg/countertune.h"

#include <algorithm>
#include <cmath>

#include "core/mfg/counterloops.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

// Infinite, negative and not-a-number values become 0.
float length(float v) { return std::isfinite(v) && v > 0 ? v : 0; }

}  // namespace

// Every caller gets the same record, so a change made through one reference is seen by all.
zcountertune& countertune() {
  static zcountertune t;
  return t;
}

// The base values are cleaned in place first because the derived ones build on them. Running it
// again on unchanged values gives the same result.
void derivecountertune(zcountertune* t) {
  t->cutoffset = length(t->cutoffset);
  t->creaseoffset = length(t->creaseoffset);
  t->addoffset = length(t->addoffset);
  t->pgap = length(t->pgap);
  t->chwwg = length(t->chwwg);
  t->chwxg = length(t->chwxg);
  t->chgt = length(t->chgt);
  if (!std::isfinite(t->comfac)) t->comfac = 0;
  if (!std::isfinite(t->taper)) t->taper = 0;
  // Only this local copy is limited; creaseangle keeps its loaded value.
  float a = std::isfinite(t->creaseangle) ? t->creaseangle : 0.7853982f;
  // A crease angle of 0 or a right angle leaves no slope to follow.
  a = std::clamp(a, 0.01f, 1.56f);
  // The taper is the full angle, so half of it counts on each side.
  t->taperallow = 2 * t->chgt * std::tan(t->taper / 2);
  if (!std::isfinite(t->taperallow) || t->taperallow < 0) t->taperallow = 0;
  t->widest = std::max(t->chwwg, t->chwxg);
  // Widest 1.5, taper allowance 0.1 and pgap 0.05 give 0.8 + 0.05 = 0.85.
  t->halfwidth = std::max(0.1f, (t->widest + t->taperallow) / 2 + t->pgap);
  t->tanangle = std::tan(a);
  t->cosangle = std::cos(a);
  t->slope = (0.4f * t->comfac + 0.15f) / t->tanangle;
  t->minoffset = 0.06f;
  t->endclearance = 1.3f * t->halfwidth + 1.5f * 1.27f + 0.3556f;
  t->compoffset = (0.4f * t->comfac + 0.15f) * t->tanangle;
  t->cotangent = std::cos(a) / std::sin(a);
  t->sine = 1 / std::sqrt(1 + t->cotangent * t->cotangent);
}

// Empties the lists of a run but leaves the settings alone. The index pointer is reset so that a
// second call does not delete it twice.
void clearcounterlists(zcountertune* t) {
  freeloopnodes(&t->creaseloops);
  delete t->creaseindex;
  t->creaseindex = nullptr;
  idelitemlist_impl(&t->creaseends);
  CleanUpHoleSecStruct_impl(&t->guardloops);
  idelitemlist_impl(&t->extracreases);
  idelitemlist_impl(&t->extraoutline);
  idelitemlist_impl(&t->longends);
  idelitemlist_impl(&t->ends105);
  idelitemlist_impl(&t->ends106);
  idelitemlist_impl(&t->endsother);
  idelitemlist_impl(&t->gapperfs);
  idelitemlist_impl(&t->perfs);
  idelitemlist_impl(&t->perfs2);
  idelitemlist_impl(&t->holemarks);
  ideletetree_impl(&t->holetree);
}
