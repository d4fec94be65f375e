#include "core/lang/docrelease.h"

#include "core/style/ruletypes.h"

#include <cstring>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/handlers.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "core/style/dimdraw.h"

void releasedoccontents(zdoc_tag* doc) {
  if (doc == nullptr) return;
  // Releasing never fails: what a step reports is not the caller's.
  char code[6];
  std::memcpy(code, gwork->messagecode, sizeof code);
  idelitemlist_impl(&doc->templist);
  doc->tempchanged = 0;
  if (doc->congruencecount > 0) cmdendcong(doc);
  std::memcpy(gwork->messagecode, code, sizeof code);
  freedimlines(doc);

  freeundolist(doc, &doc->undo.undolist);
  freeundolist(doc, &doc->undo.redolist);
  doc->undo.undolist = nullptr;
  doc->undo.redolist = nullptr;
  doc->undo.undocount = 0;
  doc->undo.redocount = 0;
  freedocnodes(doc);

  if ((doc->loaded & 0xff) != 0) {
    doc->loaded = 0;
    freedocvars(doc);
    // The rule type table is built again from the variables on its next use.
    freeruletypes(doc);
  }

  --doc->usecount;
  zenviron& env = doc->workenv;
  env = zenviron{};
  env.document = doc;
  env.transform = ztransform_tag{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
}
