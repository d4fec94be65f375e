// The workspace verbs: CREate and REStore load a workspace into the empty
// current document, UNSave deletes a file, SCANDDES and SCANCFF2 read a
// file's header information into a record variable.
#include <cstring>

#include "core/cmds/exchange.h"
#include "core/lang/consoleline.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "core/ws/ddesfile.h"
#include "core/ws/handlers.h"
#include "core/ws/wscmds.h"
#include "core/ws/tempdocs.h"
#include "core/ws/wsrestore.h"
#include "korvid/channels.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"

namespace {

// Only the low byte of the field counts: a value of 0x100 reads as not loaded, 0x101 as loaded. A
// null document is not loaded either.
bool isloaded(const zdoc_tag* doc) { return doc != nullptr && (doc->loaded & 0xff) != 0; }

// The file name: the first word of the command.
bool filenameword(char* path) {
  getkeypath(kFreeValuesKey, path);
  if (!msgok()) return false;
  if (path[0] == '\0') {
    setmsg("UIDMIS");
    return false;
  }
  return true;
}

// The record variable of SCANDDES and SCANCFF2.
const zvarpath* recordvariable() {
  // The result points into the parsed command itself, so it holds only as long as that command
  // stays in the work area. Only the first name is checked and used; further names are ignored.
  const zparsedcmd& pc = gwork->parsedcmd;
  if (!haskey(KEY_VARIABLE) || pc.varnamecount < 1) {
    setmsg("UIDMIS");
    return nullptr;
  }
  if (pc.varnames[0].kind != VARKIND_RECORD) {
    setmsg("UIVTYP");
    return nullptr;
  }
  return &pc.varnames[0];
}

}  // namespace

// A blank first character is the mark for "nothing pending", so dropping a code means writing one
// space there. Codes are six characters compared and copied by length, without relying on a
// closing zero. `check` matters for "NICODW" alone.
void settlerestorepending(const char* filename, bool typed, bool check, bool layout) {
  zwork_tag* w = gwork;
  if (w->pendingcode[0] == ' ') return;
  if (std::memcmp(w->pendingcode, "NICODW", 6) == 0) {
    if (check || typed) setmsgfilename(filename);
    else w->pendingcode[0] = ' ';
    return;
  }
  const bool extents = std::memcmp(w->pendingcode, "UILEXT", 6) == 0;
  // For example, a pending "UILEXT" stays when typed and is blanked from a command file even with
  // LAYOUT; another code from a command file with LAYOUT ends as "UFAINC".
  if (typed) {
    if (!extents) std::memcpy(w->pendingcode, "UFAINC", 6);
  } else if (!layout || extents) {
    w->pendingcode[0] = ' ';
  } else {
    std::memcpy(w->pendingcode, "UFAINC", 6);
  }
}

void cmdcreate() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (isloaded(doc)) {
    setmsg("UWSCLE");
    return;
  }
  char path[kChannelNameSize];
  if (!filenameword(path)) return;
  if (inewdocument_impl(doc, path) && gwork->execlevel == 0) outline("  Workspace created.");
}

// Repeats the checks of the verb because it takes its document and path from the caller. Every
// refusal comes before newemptydoc, so a false from one of them leaves the document untouched.
bool inewdocument_impl(zdoc_tag* doc, const char* path) {
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return false;
  }
  if (isloaded(doc)) {
    setmsg("UWSCLE");
    return false;
  }
  if (path == nullptr || path[0] == '\0') {
    setmsg("UIDMIS");
    return false;
  }
  // A name as long as the field is refused too, since the closing zero needs the last place.
  if (std::strlen(path) >= kDocFileNameSize) {
    setmsg("UIFLNG");
    return false;
  }
  // An existing file blocks the name only when no GUI is running.
  if (getguirunning() == 0 && testfileexists(path)) {
    setmsgfilename(path);
    setmsg("UFAEXT");
    return false;
  }
  newemptydoc(doc, path);
  resetdocworksection(doc);
  return msgok();
}

void cmdrestore() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const bool keep = haskey(KEY_KEEP);
  char path[kChannelNameSize];
  if (!filenameword(path)) return;
  // With a document already loaded nothing is read: UPDATE just gives it the new file name, and
  // without UPDATE the verb is refused.
  if (isloaded(doc)) {
    if (haskey(KEY_UPDATE)) std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", path);
    else setmsg("UWSCLE");
    return;
  }
  int status = 0;
  int oldformat = 0;
  char text[kRestoreTextSize + 1] = {0};
  restorefile(doc, path, haskey(KEY_KMLAYOUT) ? 1 : 0, kRestoreInto, nullptr, nullptr, &oldformat, nullptr,
              keep ? 1 : 0, 0, 0, text, &status, nullptr);
  // A code starting with W does not count as a failure here and is cleared before the code is
  // saved below.
  if (gwork->messagecode[0] == 'W') clearmsg();
  // A restore can leave both a loaded document and a message code. The code is set aside so that
  // the reset starts without one, then put back over whatever the reset left, so the restore's own
  // result is what gets reported.
  if (isloaded(doc) && doc->rootsection != nullptr) {
    char code[6];
    std::memcpy(code, gwork->messagecode, 6);
    clearmsg();
    resetdocworksection(doc);
    std::memcpy(gwork->messagecode, code, 6);
  }
  // Execution level 0 is what counts as typed.
  settlerestorepending(path, gwork->execlevel == 0, haskey(KEY_CHECK), haskey(KEY_LAYOUT));
}

void cmdunsave() {
  // Replayed text (a redo list, a command log, a standard list) may come
  // from anywhere: it never deletes files.
  if (replayingcommands()) {
    setmsg("UIUNRP");
    return;
  }
  char path[kChannelNameSize];
  if (!filenameword(path)) return;
  // The name itself is removed: a link standing there goes, never the file
  // it points to.
  char code[6];
  deletefile(path, code);
  // A blank first character in the returned code means the file was deleted.
  if (code[0] != ' ') {
    std::memcpy(gwork->messagecode, code, 6);
    return;
  }
  if (gwork->execlevel == 0) outline("  File deleted.");
}

void cmdscanddes() {
  char path[kChannelNameSize];
  if (!filenameword(path)) return;
  // The variable is checked before the scan, so a missing or wrong one ends the verb with the file
  // unread.
  const zvarpath* record = recordvariable();
  if (record == nullptr) return;
  scanddesfile(getcurdoc(), path, nullptr, record, nullptr);
}

void cmdscancff2() {
  char path[kChannelNameSize];
  if (!filenameword(path)) return;
  const zvarpath* record = recordvariable();
  if (record == nullptr) return;
  scancff2(path, getcurdoc(), record, haskey(KEY_KMLAYOUT));
}
