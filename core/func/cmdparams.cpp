#include "core/func/cmdparams.h"

#include "core/cmds/handlers.h"
#include "core/func/execlevels.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

int currentlevel() {
  int level = gwork->execlevel;
  if (level < 0) level = 0;
  if (level >= kExecLevels) level = kExecLevels - 1;
  return level;
}

}  // namespace

void bindparameter(const zvarname* name, uint16_t slot) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (name->count != 1 || name->relative != 0 || name->parts[0] <= 0) {
    setmsg("UIVTYP");
    return;
  }
  // Only the current level is searched: a parameter may shadow a caller's
  // variable of the same name.
  zvarnode** head = &gwork->varlevels[currentlevel()].chain;
  zvarnode* node = nullptr;
  int position = 0;
  uint16_t index = 0;
  searchkeynode(name->parts[0], *head, &node, &position, &index);
  if (index != 0) {
    reportundefvar(name, 1);
    setmsg("UIVDEF");
    return;
  }
  insertkeynode(name->parts[0], head, node, position, slot);
}

void releaseunboundparams(int level, int first) {
  if (level <= 0 || level >= kExecLevels) return;
  zlevelinfo& info = glevels.levels[level];
  zdoc_tag* doc = getcurdoc();
  if (doc != nullptr) {
    for (int i = first < 0 ? 0 : first; i < info.passedcount && i < 64; ++i) {
      // A caller's variable passed by name stays the caller's.
      if (((info.passedtexts >> i) & 1u) == 0 || !passedvalue(info, i)) continue;
      zvarslot* slot = varslotat(doc, passedslot(info, i));
      if (slot != nullptr) freelongstr(&slot->text);
    }
  }
  info.passedcount = 0;
  info.passedtexts = 0;
  info.passedrefs = 0;
  info.passedrecords = 0;
}

void cmdparameter() {
  zwork_tag* w = gwork;
  zparsedcmd& pc = w->parsedcmd;
  zlevelinfo& info = glevels.levels[currentlevel()];
  zdoc_tag* doc = getcurdoc();
  const int names = pc.varnamecount;
  const int passed = info.passedcount;
  if (names < passed) {
    setmsg("UIVNUM");
  } else if (doc == nullptr && names > 0) {
    setmsg("UWSCUR");
  }
  int bound = 0;
  // The i-th argument's slot is a level slot of its value or the slot of the
  // caller's variable it names (cmdfiles.cpp, bindpassedvalues); a record can
  // only be passed by its name.
  for (int i = 0; i < passed && msgok(); ++i) {
    const zvarname& name = pc.varnames[i];
    if (name.kind != passedkind(info, i)) {
      setmsg("UIVTYP");
      break;
    }
    bindparameter(&name, passedslot(info, i));
    if (msgok()) bound = i + 1;
  }
  // Names beyond the values passed are plain variables of this level.
  for (int i = passed; i < names && msgok(); ++i) {
    if (doc->levelvarcount >= kLastLevelVarIndex) {
      setmsg("UIVNUM");
      break;
    }
    const uint16_t slot = static_cast<uint16_t>(doc->levelvarcount + 1);
    if (!allocvarslot(doc, slot)) break;
    doc->levelvarcount = static_cast<int16_t>(slot);
    bindparameter(&pc.varnames[i], slot);
  }
  pc.varnamecount = 0;
  // A bound text now belongs to its variable; the texts no name took would
  // otherwise outlive the level.
  if (msgok()) {
    info.passedcount = 0;
    info.passedtexts = 0;
    info.passedrefs = 0;
    info.passedrecords = 0;
  } else {
    releaseunboundparams(currentlevel(), bound);
  }
  w->procargcount = 0;
}
