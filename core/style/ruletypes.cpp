#include "core/style/ruletypes.h"

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"

zruletype* findruletype(zdoc_tag* doc, int code) {
  if (doc == nullptr) return nullptr;
  for (int pass = 0; pass < 2; ++pass) {
    for (zruletype* r = doc->ruletypes; r != nullptr; r = r->next) {
      if (r->code == static_cast<int16_t>(code)) return r;
    }
    if (pass == 0) {
      loadruletypes(doc);
      if (!msgok()) return nullptr;
    }
  }
  return nullptr;
}

// Reading the TYPES variables needs the variable store; until the rule type
// loader lands the table keeps whatever records it holds.
int loadruletypes(zdoc_tag*) {
  setmsg("NOTIMP");
  return 0;
}

void deftypesrecord(zdoc_tag* doc) {
  if (doc == nullptr) return;
  if (!varexists(doc, "TYPES.") && definevarbyname(doc, "TYPES.") == 0) return;
  if (!varexists(doc, "TYPES.NTYPE")) setrealvarbyname(doc, "TYPES.NTYPE", 0.0f);
}
