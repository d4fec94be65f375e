#include "core/lang/compilecmd.h"

#include "core/lang/exprparse.h"

#include "core/func/handlers.h"
#include "core/lang/blockstore.h"
#include "core/lang/compileentry.h"
#include "core/lang/icode.h"
#include "core/lang/message.h"
#include "core/lang/stmtcache.h"
#include "core/lang/vocab.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {
// Statements compiled while another one's code runs (computed statements)
// are never taken from the statement cache.
struct znesting {
  znesting() { stmtcacheenter(); }
  ~znesting() { stmtcacheleave(); }
  znesting(const znesting&) = delete;
  znesting& operator=(const znesting&) = delete;
};
}  // namespace

void compilecmd(int kind, uint8_t assign, uint8_t* done) {
  znesting nesting;
  zwork_tag* w = gwork;
  *done = 0;
  startexprbudget();
  zcompilepos saved = savecompilepos();
  int code = w->parsedcmd.cmdcode;
  // Path texts of these verbs may hold "[" that is no computed name.
  if ((code == VERB_DO || code == VERB_DIRECTORY || code == VERB_SEARCH) && w->compileoffset > 0) assign = 0;

  // Statements are compiled into the memory code pages.
  if (w->compilefilecode != 0 || w->compilepage < kCodePageFirst || w->compilepage > kCodePageLast)
    startmemorycode();
  const int16_t startpage = w->compilepage;
  const int32_t startpos = w->compilepos;
  w->listvarcount = 0;

  int computed = 0;
  int plain = 1;
  *done = 1;
  const zcompilepos start = savecompilepos();
  if (!stmtcachefetch(kind, assign, start)) {
    compilestatement(kind, assign, &computed, &plain);
    if (msgok()) emitopcode(kOpEnd);
    stmtcachestore(kind, assign, start);
  }
  if (!msgok()) {
    *done = 0;
    restorecompilepos(saved);
    return;
  }

  if (w->listvarcount > 0) {
    // A statement over list variables runs once per list element through a
    // level of its own; its code stays in the pages.
    if ((guirunning != 0 && guirunning != 2) || getcurdoc() == nullptr) {
      setmsg("UIDINV");
      return;
    }
    if (kind != kStmtCommand) {
      setmsg("KMVARI");
      return;
    }
    int depth = w->listrundepth;
    if (depth < 0 || depth >= kExecLevels) {
      setmsg("AEXLEV");
      return;
    }
    w->listruncount[depth] = w->listvarcount;
    for (int i = 0; i < w->listvarcount && i < 10; ++i)
      for (int k = 0; k < 10; ++k) w->listrunnames[depth][i][k] = w->listvarnames[i][k];
    startexeclevel(6, "KMVAR", startpos);
    *done = 1;
    w->curopcode = 0;
    w->parsedcmd.cmdcode = kNoVerb;
    return;
  }

  int32_t pos = startpos;
  runicode(0, 0, &pos, startpage);
  // Code that ran to its end held no verb (SET and its family do their work
  // inside the code): nothing is left for the dispatcher.
  if (w->curopcode == kOpEnd && msgok()) {
    w->curopcode = 0;
    *done = 0;
  }
  restorecompilepos(saved);
}
