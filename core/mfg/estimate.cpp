#include "core/mfg/estimate.h"

#include <cstring>

#include "core/lang/message.h"
#include "core/mfg/layout.h"
#include "core/model/doc.h"

zlayestim* getestimatecontext(zdoc_tag* doc) { return doc != nullptr ? doc->estimate : nullptr; }

namespace {

// The figures are those of the current design and quantity.
bool figuresuptodate(const zlayestim* c) {
  return c->figuresvalid != 0 && c->figuresdesign == c->curdesign &&
         c->figuresquantity == gwork->expr.curquantity;
}

void recompute(zdoc_tag* doc, zlayestim* c) {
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

zcostcentre* findcostcentreentry(zlayestim* context, int position, int quantity) {
  if (context == nullptr || position < 0 || position >= static_cast<int>(context->centres.size()))
    return nullptr;
  zcostcentre* centre = &context->centres[static_cast<size_t>(position)];
  if (centre->type < 4 || quantity <= 0) return centre;
  if (quantity > static_cast<int>(centre->quantities.size())) return nullptr;
  return &centre->quantities[static_cast<size_t>(quantity - 1)];
}

float costcentrevalue(zdoc_tag* doc, int quantity, const char* name) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr || quantity < 0 || quantity >= kEstMaxQuantities) return 0.0f;
  for (const zcostcentre& centre : c->centres) {
    if (std::strcmp(centre.paramname, name) == 0) return centre.paramvalues[quantity];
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

double oneupareaofsheet(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return 0.0;
  double total = 0.0;
  for (const zestentry& e : c->designs) {
    if (e.design == nullptr) continue;
    total += static_cast<double>(e.area) * countl1includes(doc, e.design->docfilename, 0);
  }
  return total;
}

void estimateink(zdoc_tag* doc, int ink, double* weight, double* cost) {
  *weight = 0.0;
  *cost = 0.0;
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr || ink < 0 || ink >= c->ninks || ink >= kEstMaxInks) return;
  const zcostcentre* press = nullptr;
  for (const zcostcentre& centre : c->centres) {
    if (centre.active != 0 && centre.type == 2) {
      press = &centre;
      break;
    }
  }
  if (press == nullptr) return;
  const zlayink& k = c->inks[ink];
  const double sheets = static_cast<double>(press->runsheets) + press->mkrsheets;
  *weight = static_cast<double>(k.weight) * (sheets * oneupareaofsheet(doc) / 1000000.0) *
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
