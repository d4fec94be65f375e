// The TRACe, OPEn, CLOse and BYE verbs and the closing of every text
// channel of the engine at the end of work.
#include <cstring>

#include "core/func/handlers.h"
#include "core/lang/consoleline.h"
#include "core/lang/corefiles.h"
#include "core/lang/errorreport.h"
#include "core/lang/execloop.h"
#include "core/lang/handlers.h"
#include "core/lang/journalcmd.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/runsets.h"
#include "core/lang/tablecmds.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/filechannels.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/context.h"

namespace {

bool setempty(const uint32_t* set) {
  for (uint32_t i = 1; i <= set[0]; ++i)
    if (set[i] != 0) return false;
  return true;
}

// Closes a channel record and returns it to the pool; the close's code, if
// any, is handed back.
void closeandfree(zdevice** slot, char* code) {
  std::memcpy(code, "      ", 6);
  if (*slot == nullptr) return;
  closechannel(*slot, code);
  freedevice(slot);
  *slot = nullptr;
}

// The trace settings of TRACe; every path that fails resets them.
void settrace() {
  gtrace.tofile = haskey(KEY_CHECK) ? 1 : 0;
  std::memset(gtrace.verbset, 0, sizeof gtrace.verbset);
  buildverbset(!haskey(KEY_CHECK), gtrace.verbset);
  if (!msgok()) return;
  removefromset(gtrace.verbset, VERB_TRACE);
  gtrace.patternlen = 0;
  if (haskey(KEY_VARIABLE) && keyslot(KEY_VARIABLE).textcount > 0) {
    int16_t count = 0;
    static char pattern[kTracePatternSize + 1];
    getkeylongtext(KEY_VARIABLE, pattern, &count);
    if (!msgok()) return;
    const char* text = pattern;
    int length = count;
    unquotepattern(&text, &length);
    std::memcpy(gtrace.pattern, text, static_cast<size_t>(length));
    gtrace.patternlen = static_cast<int16_t>(length);
  }
  gtrace.step = haskey(KEY_STEP) ? 1 : 0;
  if (haskey(KEY_OFF)) {
    tracereset();
    return;
  }
  openlogfile(&gtrace.channel);
  if (!msgok()) return;
  gtrace.commands = setempty(gtrace.verbset) ? 0 : 1;
  gtrace.all = inset(VERB_BYE, gtrace.verbset) ? 1 : 0;
  if (gtrace.all != 0 && gtrace.channel != nullptr) gtrace.tofile = 1;
  gtrace.errors = gtrace.all;
  gtrace.variables = haskey(KEY_VARIABLE) || gtrace.all != 0 ? 1 : 0;
}

// OPEn EMBED / LAYOUT: another document of the current document's family
// becomes current, with its top section as the working section.
void switchdocument() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  zdoc_tag* target = nullptr;
  if (haskey(KEY_EMBED)) {
    char name[kChannelNameSize] = {};
    getkeypath(KEY_EMBED, name);
    if (!msgok()) return;
    target = igetdocdata1_impl(doc, name);
    if (target == nullptr) {
      setmsg("UFANEX");
      return;
    }
  } else {
    target = doc->docchaintop;
    if (target == nullptr) return;  // already the top document
  }
  if (target == doc) return;
  setcurdoc(target);
  resetdocworksection(target, getcurview());
}

// The console writes to the screen again with its start settings; a console
// output file still open is closed so that its record is not lost.
void resetconsoleoutput() {
  zwork_tag* w = gwork;
  flushconsole();
  if (w->outputopen != 0 && w->outputfile != nullptr) {
    zdevice* dev = static_cast<zdevice*>(w->outputfile);
    w->outputfile = nullptr;
    w->outputopen = 0;
    char code[6];
    closeandfree(&dev, code);
  }
  w->outputfile = nullptr;
  w->outputopen = 0;
  w->savedoutputfile = nullptr;
  w->savedoutputopen = 0;
  gconsole.outputkind = 0;
  gconsole.savedoutputkind = 0;
}

}  // namespace

void tracecmd() {
  tracereset();
  settrace();
  if (!msgok()) tracereset();
}

void opencmd() {
  if (haskey(KEY_OUTPUT) && haskey(KEY_APPEND)) {
    setmsg("UIKCON");
    return;
  }
  if (haskey(KEY_EMBED) || haskey(KEY_LAYOUT)) switchdocument();
  if (!msgok()) return;
  if (haskey(KEY_OUTPUT) || haskey(KEY_APPEND)) openoutputfile();
  if (!msgok()) return;
  if (haskey(KEY_GET)) openinputfile();
}

void closecmd() {
  if (haskey(KEY_OUTPUT) || haskey(KEY_APPEND)) closeoutputfile();
  if (!msgok() || !haskey(KEY_GET)) return;
  int slot = 0;
  checkfileslot(CHANNEL_INPUT, &slot);
  if (msgok()) closeinputfile(slot);
}

void byecmd() {
  const zdoc_tag* doc = getcurdoc();
  const bool loaded = doc != nullptr && (doc->loaded & 0xff) != 0;
  if (loaded && getguirunning() == 0) {
    setmsg("UWSCLE");
    return;
  }
  closeallfiles();
  gwork->quitrequest = 1;
}

void closeallfiles() {
  zwork_tag* w = gwork;
  if (w->execlevel > 0) endexeclevel(1, 0, 0);
  clearmsg();
  resetconsoleoutput();
  if (gjournal.channel != nullptr) {
    outline("Closing journal file.");
    char code[6];
    closeandfree(&gjournal.channel, code);
    gjournal.pending.clear();
    if (code[0] != ' ') setmsg("UIJCLO");
  }
  if (gtrace.channel != nullptr) {
    outline("Closing TRACE file.");
    // The file alone: the trace settings last until the next TRACe.
    char keep[6];
    std::memcpy(keep, w->messagecode, 6);
    closetracefile();
    std::memcpy(w->messagecode, keep, 6);
  }
  zdoc_tag* doc = getcurdoc();
  for (int slot = 1; slot <= kChannelCount; ++slot) {
    zchannel& c = w->channeltable[slot];
    if (c.mode == CHANNEL_CLOSED && c.device == nullptr) continue;
    clearmsg();
    if (c.mode == CHANNEL_INPUT) outline("Closing GET file.");
    if (c.mode == CHANNEL_OUTPUT) outline("Closing OUTPUT file.");
    char code[6];
    closeandfree(&c.device, code);
    c.mode = CHANNEL_CLOSED;
    if (code[0] != ' ') setmsg(code);
    if (doc != nullptr && doc->undo.logchannel == slot) doc->undo.logchannel = 0;
  }
  flushconsole();
  w->echo = 1;
}
