// LIBRARY and TLIBRARY: an expression calls a command file as a function.
//
// The call happens in the middle of an evaluation, so the whole evaluation
// state is set aside, the file runs at a new execution level with the
// call's arguments as its parameters (reals first, then texts), its result
// is what it last assigned to the variable RES (LIBRARY) or RES$
// (TLIBRARY): a statement leaves nothing on the value stacks (an assignment
// takes its value, and every statement's values are cleared after it), so
// the file names its result. Everything is put back as it was, on every path: the
// caller's own RES variable too. The result is 0 or the empty text when
// the file does not set it. The file is opened through the command-file opener, which
// never takes statements from the web ("UIFURL").
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/func/builtins.h"
#include "core/func/cmdfiles.h"
#include "core/func/execlevels.h"
#include "core/func/fnhelpers.h"
#include "core/func/handlers.h"
#include "core/func/valuestack.h"
#include "core/lang/consoleline.h"
#include "core/lang/controllevels.h"
#include "core/lang/dispatch.h"
#include "core/lang/execloop.h"
#include "core/lang/icode.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr int kLibraryNameSize = 260;

// The caller's evaluation state.
struct zcallerstate {
  zparsedcmd parsedcmd;
  std::vector<char> cmdtext, savedcmdtext, nextcmdtext;
  int16_t cmdtextlen, savedcmdlen, nextcmdlen;
  int16_t stmtlen, wordstart, wordend, wordlen, restpos, nextpos, stmtstart, scanpos, curlinenum;
  int16_t errorcolumn, execlevel, menulevel, procargcount, listvarcount, localnamecount;
  char localnames[kLocalNames][10];
  zcompilepos pos;
  int16_t compilepage, compileoffset, prevoffset;
  int32_t curopcode, icodeblock, icodeoffset;
  zexprnode* exprscan;
  char pendingcode[6];
};

void savecaller(zcallerstate* s) {
  const zwork_tag* w = gwork;
  s->parsedcmd = w->parsedcmd;
  s->cmdtext.assign(w->cmdtext, w->cmdtext + kCmdTextSize + 1);
  s->savedcmdtext.assign(w->savedcmdtext, w->savedcmdtext + kCmdTextSize + 1);
  s->nextcmdtext.assign(w->nextcmdtext, w->nextcmdtext + kPendingTextSize);
  s->cmdtextlen = w->cmdtextlen;
  s->savedcmdlen = w->savedcmdlen;
  s->nextcmdlen = w->nextcmdlen;
  s->stmtlen = w->stmtlen;
  s->wordstart = w->wordstart;
  s->wordend = w->wordend;
  s->wordlen = w->wordlen;
  s->restpos = w->restpos;
  s->nextpos = w->nextpos;
  s->stmtstart = w->stmtstart;
  s->scanpos = w->scanpos;
  s->curlinenum = w->curlinenum;
  s->errorcolumn = w->errorcolumn;
  s->execlevel = w->execlevel;
  s->menulevel = w->menulevel;
  s->procargcount = w->procargcount;
  s->listvarcount = w->listvarcount;
  s->localnamecount = w->localnamecount;
  std::memcpy(s->localnames, w->localnames, sizeof s->localnames);
  s->pos = savecompilepos();
  s->compilepage = w->compilepage;
  s->compileoffset = w->compileoffset;
  s->prevoffset = w->prevoffset;
  s->curopcode = w->curopcode;
  s->icodeblock = w->icodeblock;
  s->icodeoffset = w->icodeoffset;
  s->exprscan = w->exprscan;
  std::memcpy(s->pendingcode, w->pendingcode, 6);
}

void restorecaller(const zcallerstate& s) {
  zwork_tag* w = gwork;
  w->parsedcmd = s.parsedcmd;
  std::memcpy(w->cmdtext, s.cmdtext.data(), s.cmdtext.size());
  std::memcpy(w->savedcmdtext, s.savedcmdtext.data(), s.savedcmdtext.size());
  std::memcpy(w->nextcmdtext, s.nextcmdtext.data(), s.nextcmdtext.size());
  w->cmdtextlen = s.cmdtextlen;
  w->savedcmdlen = s.savedcmdlen;
  w->nextcmdlen = s.nextcmdlen;
  w->stmtlen = s.stmtlen;
  w->wordstart = s.wordstart;
  w->wordend = s.wordend;
  w->wordlen = s.wordlen;
  w->restpos = s.restpos;
  w->nextpos = s.nextpos;
  w->stmtstart = s.stmtstart;
  w->scanpos = s.scanpos;
  w->curlinenum = s.curlinenum;
  w->errorcolumn = s.errorcolumn;
  w->execlevel = s.execlevel;
  w->menulevel = s.menulevel;
  w->procargcount = s.procargcount;
  w->listvarcount = s.listvarcount;
  w->localnamecount = s.localnamecount;
  std::memcpy(w->localnames, s.localnames, sizeof s.localnames);
  restorecompilepos(s.pos);
  w->compilepage = s.compilepage;
  w->compileoffset = s.compileoffset;
  w->prevoffset = s.prevoffset;
  w->curopcode = s.curopcode;
  w->icodeblock = s.icodeblock;
  w->icodeoffset = s.icodeoffset;
  w->exprscan = s.exprscan;
  std::memcpy(w->pendingcode, s.pendingcode, 6);
}

// The caller's variable of the result's name, set aside for the call.
struct zresultvar {
  const char* name;
  bool had = false;
  float real = 0.0f;
  std::string text;
};

void setasideresult(zdoc_tag* doc, zresultvar* r) {
  r->had = varexists(doc, r->name);
  if (r->had) {
    if (r->name[std::strlen(r->name) - 1] == '$') {
      auto buf = std::make_unique<char[]>(kVarTextSize + 1);
      gettextvarbyname(doc, r->name, buf.get());
      r->text = buf.get();
    } else {
      getrealvarbyname(doc, r->name, &r->real);
    }
    deletevarbyname(doc, r->name);
  }
  clearmsg();
}

// Reads the called file's result and puts the caller's variable back.
void takeresult(zdoc_tag* doc, const zresultvar& r, float* real, std::string* text) {
  const bool istext = r.name[std::strlen(r.name) - 1] == '$';
  if (varexists(doc, r.name)) {
    if (istext) {
      auto buf = std::make_unique<char[]>(kVarTextSize + 1);
      gettextvarbyname(doc, r.name, buf.get());
      *text = buf.get();
    } else {
      getrealvarbyname(doc, r.name, real);
    }
    deletevarbyname(doc, r.name);
  }
  if (r.had) {
    if (istext) settextvarbyname(doc, r.name, r.text.c_str());
    else setrealvarbyname(doc, r.name, r.real);
  }
  clearmsg();
}

// Runs statements until the level falls back to `floor` or a failure that
// no trap of the called file's own levels catches; the levels above floor
// are ended on failure. The failing code is left set.
void runlevels(int floor) {
  zwork_tag* w = gwork;
  zdoc_tag* doc = getcurdoc();
  while (msgok() && w->execlevel > floor) {
    uint8_t replay = 0;
    nextcommand(&replay);
    if (stoprequested(w)) {
      setmsg("ZZSTOP");
      w->stopflag = 0;
    } else if (msgok() && w->curopcode != kOpEnd) {
      dispatchcommand();
    }
    if (msgok()) std::memcpy(w->messagecode, w->pendingcode, 6);
    std::memset(w->pendingcode, ' ', 6);
    if (msgok()) {
      if (doc != nullptr) recordcmdtext(doc);
      clearcmdstate();
      continue;
    }
    if (w->messagecode[0] == 'W') {
      clearmsg();
      clearcmdstate();
      continue;
    }
    // The traps of the called file's levels, innermost first.
    int caught = 0;
    if (w->messagecode[0] != 'Z')
      for (int level = w->execlevel; level > floor && caught == 0; --level)
        if (recoverfailure(level)) caught = level;
    if (caught == 0) break;
    const int16_t keep = gcontrol.count;
    while (w->execlevel > caught) {
      const int before = w->execlevel;
      endexeclevel(0, 0, 0);
      if (w->execlevel >= before) break;
    }
    if (gcontrol.count < keep) gcontrol.count = keep;
    clearmsg();
    clearcmdstate();
  }
  if (msgok()) return;
  char code[6];
  std::memcpy(code, w->messagecode, 6);
  clearmsg();
  while (w->execlevel > floor) {
    const int before = w->execlevel;
    endexeclevel(0, 0, 0);
    clearmsg();
    if (w->execlevel >= before) break;
  }
  std::memcpy(w->messagecode, code, 6);
}

}  // namespace

void libraryfunction(int index) {
  zwork_tag* w = gwork;
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (!needreals(2)) return;
  const int n = clampedint(std::trunc(realat(0) + 0.5f));
  const int nt = clampedint(std::trunc(realat(1) + 0.5f));
  const int nr = n - nt - 1;
  if (n < 1 || nt < 0 || nr < 0 || !needreals(nr + 2) || !needtexts(nt + 1)) {
    if (msgok()) setmsg("UIDMIS");
    return;
  }
  zparsedcmd& p = w->parsedcmd;
  int namelen = 0;
  const char* nametext = cmdtextslot(p.textcount - nt, &namelen);
  if (namelen > kLibraryNameSize) {
    setmsg("UIFLNG");
    return;
  }
  char name[kLibraryNameSize + 1] = {};
  if (namelen > 0) std::memcpy(name, nametext, static_cast<size_t>(namelen));

  // The arguments, and the caller's stacks without them.
  const int resultslot = p.valuecount - 1 - nr;
  std::vector<float> reals(static_cast<size_t>(nr));
  for (int i = 0; i < nr; ++i) reals[static_cast<size_t>(i)] = p.values[resultslot + i];
  std::vector<std::string> texts;
  for (int j = 1; j <= nt; ++j) {
    int len = 0;
    const char* t = cmdtextslot(p.textcount - nt + j, &len);
    texts.emplace_back(t != nullptr ? t : "", static_cast<size_t>(len > 0 ? len : 0));
  }
  for (int j = 0; j <= nt; ++j) popcmdtext();
  p.valuecount = static_cast<int16_t>(resultslot - 1);

  auto saved = std::make_unique<zcallerstate>();
  savecaller(saved.get());
  zresultvar result;
  result.name = index == FUNC_TLIBRARY ? "RES$" : "RES";
  setasideresult(doc, &result);
  // The temporary-items marker is the caller's: items the file adds clear it.
  const uint8_t tempitems = doc->tempitems;
  const int16_t before = w->execlevel;

  // The new level's arguments: reals, then texts.
  clearcmdstate();
  for (float v : reals) pushcmdvalue(v);
  for (const std::string& t : texts) pushcmdtext(t.data(), static_cast<int>(t.size()));
  w->procargcount = static_cast<int16_t>(nr);
  glibrarytextargs = static_cast<int16_t>(nt);
  w->exprscan = nullptr;
  if (msgok() && w->echo != 0 && w->tracelevel > 3 && (w->traceflags & 0x800) != 0) {
    outline((std::string("Execute library function ") + name).c_str());
  }
  int32_t position = 0;
  if (msgok()) execlevel(kLevelLibrary, nullptr, name, "", &position);
  glibrarytextargs = 0;
  clearcmdstate();
  w->procargcount = 0;

  if (msgok() && w->execlevel > before) runlevels(before);

  char code[6];
  std::memcpy(code, w->messagecode, 6);
  const bool failed = code[0] != ' ';
  restorecaller(*saved);
  if (zdoc_tag* now = getcurdoc()) now->tempitems = tempitems;
  float real = 0.0f;
  std::string text;
  takeresult(doc, result, &real, &text);
  if (index == FUNC_TLIBRARY) {
    if (failed) text.clear();
    pushcmdtext(text.data(), static_cast<int>(text.size()));
  } else {
    p.valuecount = static_cast<int16_t>(resultslot);
    p.values[resultslot] = failed ? 0.0f : real;
  }
  if (failed) std::memcpy(w->messagecode, code, 6);
}
