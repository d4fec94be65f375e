/*
 * Answers queries on a layout's estimate from the context that hangs on the document, and calls
 * the estimator when the figures kept there are stale. Figures are stamped with the design and
 * quantity they were computed for, so a change of either makes the next refresh compute them
 * again. The cost centre lookups and estimateink do not refresh but read the context as it stands.
 */
#include "core/mfg/estimate.h"

#include <cstring>
#include <strings.h>

#include "core/lang/message.h"
#include "core/mfg/layout.h"
#include "core/model/doc.h"

zlayestim* getestimatecontext(zdoc_tag* doc) { return doc != nullptr ? doc->estimate : nullptr; }

namespace {

// The figures are those of the current design and quantity.
bool figuresuptodate(const zlayestim* c) {
  // A context filled by its caller needs no cost run; any other is stale while costrun is 0.
  return c->figuresvalid != 0 && (c->filledbycaller != 0 || c->costrun != 0) && c->figuresdesign == c->curdesign &&
         c->figuresquantity == gwork->expr.curquantity;
}

void recompute(zdoc_tag* doc, zlayestim* c) {
  // Computed into a local first: on an error the old figures and their stamps stay, so the next
  // refresh tries again.
  zestimate figures{};
  computeestimate(doc, 0, &figures);
  if (!msgok()) return;
  c->figures = figures;
  c->figuresvalid = 1;
  c->figuresdesign = c->curdesign;
  c->figuresquantity = gwork->expr.curquantity;
}

}  // namespace

void selectestimatedesign(zdoc_tag* doc, int design) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return;
  if (design >= 1) c->curdesign = design - 1;
  if (!figuresuptodate(c)) recompute(doc, c);
}

void refreshestimate(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c != nullptr && !figuresuptodate(c)) recompute(doc, c);
}

zcostcentre* findcostcentre(zlayestim* context, int c, int n) {
  if (context == nullptr || c < 0 || c >= static_cast<int>(context->centres.size())) return nullptr;
  zcostcentre* centre = &context->centres[static_cast<size_t>(c)];
  if (centre->type < 4 || n <= 0) return centre;
  if (n > static_cast<int>(centre->entries.size())) return nullptr;
  // n = 1 gives entries[0], since entry 0 is the centre itself. The pointer goes into the
  // context's vectors, so it does not survive their reallocation.
  return &centre->entries[static_cast<size_t>(n - 1)];
}

int costcentreslot(zlayestim* context, int c, int n) {
  const zcostcentre* first = findcostcentre(context, c, 0);
  if (first == nullptr || (first->type != 4 && first->type != 5) || n < 0) return -1;
  const zcostcentre* e = findcostcentre(context, c, n);
  if (e == nullptr) return -1;
  if (first->type == 5 || context->ndesigns == 0) return e->index;
  // For kind 4 the index names a design record, not a slot; the slot is found through the document
  // both refer to.
  if (e->index < 0 || e->index >= context->ndesigns) return -1;
  const zdoc_tag* doc = context->designrecs[e->index]->document;
  for (size_t k = 0; k < context->designs.size(); ++k)
    if (context->designs[k].design == doc) return static_cast<int>(k);
  return -1;
}

float costcentrevalue(zdoc_tag* doc, int n, const char* name) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return 0.0f;
  for (size_t k = 0; k < c->centres.size(); ++k) {
    if (c->centres[k].paramname[0] == '\0' || strcasecmp(c->centres[k].paramname, name) != 0) continue;
    // The first centre with the name decides: when it has no entry n the result is 0 and later
    // centres are not tried.
    const zcostcentre* e = findcostcentre(c, static_cast<int>(k), n);
    return e != nullptr ? e->pvalue : 0.0f;
  }
  return 0.0f;
}

void getinkname(zlayestim* context, zdoc_tag* doc, int ink, char* name, float figures[3]) {
  name[0] = '\0';
  figures[0] = figures[1] = figures[2] = 0.0f;
  if (context == nullptr) return;
  refreshestimate(doc);
  if (ink < 0 || ink >= context->ninks || ink >= kEstMaxInks) return;
  const zlayink& k = context->inks[ink];
  std::memcpy(name, k.name, kEstInkNameSize);
  name[kEstInkNameSize - 1] = '\0';
  figures[0] = k.cost;
  figures[1] = k.coverage;
  figures[2] = k.weight;
}

void estimateink(zdoc_tag* doc, int ink, double* weight, double* cost) {
  *weight = 0.0;
  *cost = 0.0;
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr || ink < 0 || ink >= c->ninks || ink >= kEstMaxInks) return;
  const zcostcentre* press = firstpresscentre(doc);
  if (press == nullptr) return;
  const zlayink& k = c->inks[ink];
  // With weight 2, 1000 sheets in total, a one-up area of 500000 and coverage 50, the ink weight
  // is 2 * 500 * 50 / 100000 = 0.5; at cost 3 that makes 1.5.
  const double sheets = static_cast<double>(press->runsheets) + press->mkrsheets;
  *weight = static_cast<double>(k.weight) * (sheets * oneuparea(doc) / 1000000.0) *
            static_cast<double>(k.coverage) / 100000.0;
  *cost = static_cast<double>(k.cost) * *weight;
}

int estimatedelivered(zdoc_tag* doc, int index, zestentry* figures) {
  *figures = zestentry{};
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return 1;
  refreshestimate(doc);
  if (!msgok()) return 1;
  if (index < 0 || index >= static_cast<int>(c->designs.size())) return 1;
  *figures = c->designs[static_cast<size_t>(index)];
  if (c->designs.size() != 1 && index != 0) figures->delivered = 0.0f;
  return 0;
}
