// TACK: tacks of a given width at a regular step along the referenced rules.
#include "core/cmds/handlers.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/style/tacks.h"

void cmdtack(zdoc_tag* doc) {
  if (doc == nullptr) return;
  zenviron env;
  getcmdsection(&env, 0);
  if (!msgok()) return;
  if (!haskey(KEY_STEP) || keyslot(KEY_STEP).valuecount < 1 || !haskey(KEY_WIDTH)) {
    setmsg("UIDMIS");
    releasedocref(&env);
    return;
  }
  ztackrequest req{};
  req.step = cmdvalue(keyslot(KEY_STEP).firstvalue) * getdocunitscale();
  getkeylength(KEY_WIDTH, getdocunitscale(), &req.width);
  if (msgok() && haskey(KEY_TACKTYPE)) getkeyinteger(KEY_TACKTYPE, &req.type);
  // LEFt wins over RIGht when both are written.
  req.side = haskey(KEY_LEFT) ? 1 : haskey(KEY_RIGHT) ? 2 : 0;
  if (msgok()) placetacks(doc, &env, &req);
  releasedocref(&env);
}
