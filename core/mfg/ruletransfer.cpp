#include "core/mfg/ruletransfer.h"

#include <cstdio>
#include <cstring>

#include "core/cmds/rulemapping.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/layout.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/work.h"
#include "core/style/ruletypes.h"
#include "core/style/typetables.h"
#include "core/style/typevars.h"
#include "korvid/context.h"

namespace {

bool samedefinition(const zruletype* a, const zruletype* b) {
  return a->gentype == b->gentype && a->rotary == b->rotary && a->land == b->land && a->blend == b->blend &&
         a->width == b->width && a->repeatlen == b->repeatlen && a->patternlen == b->patternlen &&
         a->burntype == b->burntype && a->slotwidth == b->slotwidth && a->ruleheight == b->ruleheight &&
         a->kind == b->kind && a->param1 == b->param1 && a->param2.word == b->param2.word &&
         a->param3.word == b->param3.word && a->param4 == b->param4 && a->param5.word == b->param5.word;
}

// The entry of the document's table that defines the code (the last of
// equal codes, as the table takes them); 0 when none.
int entryofcode(zdoc_tag* doc, int code) {
  const int n = typescount(doc);
  int found = 0;
  for (int i = 1; i <= n; ++i) {
    int16_t c = 0;
    if (ztypeentry(doc, "TP", i).rounded("TCODE", &c) && c == code) found = i;
  }
  clearmsg();
  return found;
}

// Copies the source's definition of the code into the target as its next
// entry n with the code n + 40; that code, or 0 when it cannot be copied.
int copyspecialrule(zdoc_tag* source, zdoc_tag* target, int code) {
  const int from = entryofcode(source, code);
  if (from == 0) return 0;
  const int n = typescount(target) + 1;
  if (n + 40 > kLastSpecialCode) return 0;
  char name[32], to[32];
  std::snprintf(name, sizeof name, "TP%d.", n);
  if (!definetypessubrecord(target, name)) {
    clearmsg();
    return 0;
  }
  std::snprintf(name, sizeof name, "TYPES.TP%d.", from);
  std::snprintf(to, sizeof to, "TYPES.TP%d.", n);
  icopyirecvar2doc_impl(source, target, name, to);
  if (!msgok()) {
    clearmsg();
    return 0;
  }
  ztypeentry(target, "TP", n).setreal("TCODE", static_cast<float>(n + 40));
  setrealvarbyname(target, "TYPES.NTYPE", static_cast<float>(n));
  clearmsg();
  // The table is read again on its next use.
  freeruletypes(target);
  return n + 40;
}

}  // namespace

bool findsamespecialrule(zdoc_tag* target, zdoc_tag* source, int code, int* found) {
  *found = -1;
  if (target == nullptr || source == nullptr) return false;
  const zruletype* rule = findruletype(source, code);
  clearmsg();
  if (rule == nullptr || rule->name[0] == '\0') return false;
  const int n = typescount(target);
  for (int j = 1; j <= n; ++j) {
    const ztypeentry e(target, "TP", j);
    std::string name;
    if (!e.text("NAME$", &name) || std::strncmp(name.c_str(), rule->name, kRuleNameSize) != 0) continue;
    int16_t c = 0;
    if (!e.rounded("TCODE", &c)) break;
    const zruletype* mine = findruletype(target, c);
    clearmsg();
    if (mine == nullptr || !samedefinition(rule, mine)) break;
    *found = c;
    return true;
  }
  clearmsg();
  return false;
}

void transferspecialrules(const zenviron* env, zitem* items) {
  if (env == nullptr || items == nullptr || env->depth <= 0 || !msgok()) return;
  zdoc_tag* here = getcurdoc();
  const int verb = gwork->parsedcmd.cmdcode;
  if (!(verb == VERB_COPYC || (verb == VERB_DUPLICATE && islayoutdoc(here)))) return;
  zdoc_tag* source = env->document;
  if (here == nullptr || source == nullptr || source == here) return;
  bool added = false;
  for (zitem* item = items; item != nullptr; item = item->next) {
    if (item->type != ITEM_LINE && item->type != ITEM_BEZIER) continue;
    int16_t& code = ashdr(item)->typecode;
    if (code <= 40 || code >= 80) continue;
    int same = -1;
    if (findsamespecialrule(here, source, code, &same)) {
      code = static_cast<int16_t>(same);
      continue;
    }
    const int copied = copyspecialrule(source, here, code);
    if (copied > 0) {
      code = static_cast<int16_t>(copied);
      added = true;
    }
  }
  if (added) uniqueruletypenames(here);
  clearmsg();
}

// The copy commands hand their items over one by one.
void mapspecialruletypes(const zenviron* env, zitem* item) {
  if (item == nullptr) return;
  zitem* next = item->next;
  item->next = nullptr;
  transferspecialrules(env, item);
  item->next = next;
}

// Special rules of copied items are looked up afresh each time: no map is
// kept with the document, so there is nothing to free.
void* idelmapspruledata_impl(zdoc_tag*) { return nullptr; }
