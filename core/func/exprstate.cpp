#include "core/func/exprstate.h"

#include "core/func/listings.h"
#include "core/lang/linetypelegend.h"
#include "core/mfg/blanking.h"
#include "core/model/work.h"

void dropexprlists() {
  if (gwork == nullptr) return;
  drophatchlist();
  dropstripcomplist();
  freelegend();
  freegridbarshapes();
  freeblankingclasscounts();
}

void forgetexprdoc(zdoc_tag* doc) {
  if (gwork == nullptr || doc == nullptr) return;
  zexprstate& x = gwork->expr;
  if (x.costcentredoc == doc) x.costcentredoc = nullptr;
  if (x.estimateddoc == doc) x.estimateddoc = nullptr;
  if (x.hatches != nullptr && hatchlistdoc(x.hatches) == doc) drophatchlist();
  if (x.stripcomps != nullptr && stripcomplistdoc(x.stripcomps) == doc) dropstripcomplist();
  if (x.legend != nullptr) freelegend();
  if (x.grids != nullptr && x.grids->doc == doc) freegridbarshapes();
  if (x.blkclasses != nullptr && x.blkclasses->doc == doc) freeblankingclasscounts();
}
