// DIMension and KERf: thin rewrites of the command around the copy engine.
#include "core/cmds/copyitems.h"
#include "core/cmds/handlers.h"
#include "core/fold/handlers.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/runsets.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/selfilter.h"
#include "korvid/context.h"
#include "core/model/work.h"

void cmddimension(zdoc_tag* doc) {
  if (doc == nullptr) doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  // The text keywords of the line shape the new dimensions only: the
  // document's defaults come back whatever the copy did.
  const zdrawdefaults saved = doc->drawdefaults;
  cmdbdefault();
  if (msgok()) cmdcopy();
  doc->drawdefaults = saved;
}

void cmdkerf() {
  zparsedcmd& p = gwork->parsedcmd;
  // OFFset takes BY's descriptor as it stands (empty when BY is absent), so
  // the transform reports a missing allowance itself. A slot of a keyword
  // not given may still hold an earlier command's values.
  p.keyslots[KEY_OFFSET] = keyslot(KEY_BY);
  removefromset(p.keyset, KEY_BY);
  addtoset(p.keyset, KEY_OFFSET);
  p.cmdcode = VERB_TRANSFORM;
  // The verb's leading values are item ranges already (TRAnsform's own
  // parse marks them for its point form): straight into the replacing copy.
  idelseldata_impl(&commandfilter);
  copyitems(false, false, true);
}
