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
