/*
 * Parses names, expressions and whole commands outside normal execution, to find or replace
 * variable references or to capture a command's parts. The parser works on the shared command text
 * in gwork, so zparsekeeper saves that state and puts it back when its scope ends. scanvarrefs
 * sets the mode in gvarscan, notevarref collects references while the mode is not 0, and
 * replacevarrefs then edits the text from the stored positions. Results and message codes must be
 * copied out before the keeper is destroyed.
 */
#include "core/lang/cmdscan.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/compilecmd.h"
#include "core/lang/compileentry.h"
#include "core/lang/exprparse.h"
#include "core/lang/exprtype.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/model/work.h"

// The references of the last scan stay here after scanvarrefs returns; replacevarrefs reads them.
zvarscan gvarscan;

namespace {

bool samepath(const zvarname& a, const zvarname& b) {
  if (a.count != b.count || a.relative != b.relative) return false;
  for (int i = 0; i < a.count && i < kMaxVarPathParts; ++i)
    if (a.parts[i] != b.parts[i]) return false;
  return true;
}

// Puts text into the command text buffer; false ("UITBUF") when it is longer
// than a command line may be.
bool loadtext(const char* text) {
  // A null text loads as an empty one. The text is copied unchanged, so positions in the command
  // text match those in the caller's string.
  const size_t n = text != nullptr ? std::strlen(text) : 0;
  if (n > static_cast<size_t>(kMaxExprText)) {
    setmsg("UITBUF");
    return false;
  }
  if (n > 0) std::memcpy(gwork->cmdtext, text, n);
  gwork->cmdtext[n] = '\0';
  gwork->cmdtextlen = static_cast<int16_t>(n);
  return true;
}

// Compiles the command text as a statement into the memory code pages,
// never to be run.
void compilecmdline() {
  zwork_tag* w = gwork;
  clearcmdstate();
  clearmsg();
  w->errorcolumn = kExprPosNotSet;
  nextword();
  lookupverb();
  // Finding no word without a message is not a failure; a scan then reports 0 references.
  if (!msgok() || w->wordlen <= 0) return;
  // Code pages of a file being compiled must not receive this statement, so a memory page is
  // started unless one is already in use.
  if (w->compilefilecode != 0 || w->compilepage < kCodePageFirst || w->compilepage > kCodePageLast)
    startmemorycode();
  int computed = 0, plain = 1;
  compilestatement(kStmtCommand, 1, &computed, &plain);
}

}  // namespace

// ---------------------------------------------------------------- keeping

struct zparsekeeper::saved {
  char code[6];
  std::vector<char> cmdtext;
  int16_t cmdtextlen, stmtlen, wordstart, wordend, wordlen, restpos, nextpos, scanpos, errorcolumn;
  zparsedcmd parsedcmd;
  zcompilepos pos;
  int16_t compilepage, compileoffset, prevoffset;
  zexprnode* exprscan;
  int16_t localnamecount;
  char localnames[kLocalNames][10];
  int16_t listvarcount;
  int16_t capturestate, capturecount;
  int32_t analysismode;
};

// Capture and analysis are switched off for the nested parse; capturecmdtext turns capture on
// again for itself. The capture table is not saved, only its count.
zparsekeeper::zparsekeeper() : s_(std::make_unique<saved>()) {
  zwork_tag* w = gwork;
  saved& s = *s_;
  std::memcpy(s.code, w->messagecode, 6);
  s.cmdtext.assign(w->cmdtext, w->cmdtext + kCmdTextSize + 1);
  s.cmdtextlen = w->cmdtextlen;
  s.stmtlen = w->stmtlen;
  s.wordstart = w->wordstart;
  s.wordend = w->wordend;
  s.wordlen = w->wordlen;
  s.restpos = w->restpos;
  s.nextpos = w->nextpos;
  s.scanpos = w->scanpos;
  s.errorcolumn = w->errorcolumn;
  s.parsedcmd = w->parsedcmd;
  s.pos = savecompilepos();
  s.compilepage = w->compilepage;
  s.compileoffset = w->compileoffset;
  s.prevoffset = w->prevoffset;
  // Trees parsed under the keeper are released on their own chain.
  s.exprscan = w->exprscan;
  w->exprscan = nullptr;
  s.localnamecount = w->localnamecount;
  std::memcpy(s.localnames, w->localnames, sizeof s.localnames);
  s.listvarcount = w->listvarcount;
  s.capturestate = w->capturestate;
  s.capturecount = w->capturecount;
  s.analysismode = w->analysismode;
  w->capturestate = 0;
  w->analysismode = 0;
}

zparsekeeper::~zparsekeeper() {
  zwork_tag* w = gwork;
  const saved& s = *s_;
  // Must run before exprscan is put back, or the caller's own trees would be released instead of
  // those parsed under the keeper.
  releasescan();
  w->exprscan = s.exprscan;
  std::memcpy(w->cmdtext, s.cmdtext.data(), kCmdTextSize + 1);
  w->cmdtextlen = s.cmdtextlen;
  w->stmtlen = s.stmtlen;
  w->wordstart = s.wordstart;
  w->wordend = s.wordend;
  w->wordlen = s.wordlen;
  w->restpos = s.restpos;
  w->nextpos = s.nextpos;
  w->scanpos = s.scanpos;
  w->errorcolumn = s.errorcolumn;
  w->parsedcmd = s.parsedcmd;
  restorecompilepos(s.pos);
  w->compilepage = s.compilepage;
  w->compileoffset = s.compileoffset;
  w->prevoffset = s.prevoffset;
  w->localnamecount = s.localnamecount;
  std::memcpy(w->localnames, s.localnames, sizeof s.localnames);
  w->listvarcount = s.listvarcount;
  w->capturestate = s.capturestate;
  w->capturecount = s.capturecount;
  w->analysismode = s.analysismode;
  // Restored last, so no code set by the steps above survives. A failure met under the keeper is
  // lost unless it was copied out beforehand.
  std::memcpy(w->messagecode, s.code, 6);
}

// ---------------------------------------------------------------- references

void notevarref(int start, int end, const zvarname& name) {
  zvarscan& v = gvarscan;
  if (v.mode == 0) return;
  // Mode 1 notes the target name only; other modes except 0 note every name.
  if (v.mode == 1 && !samepath(name, v.target)) return;
  // A leaf classified twice (a text tried, then a number) counts once.
  for (int i = 0; i < v.noted; ++i)
    if (v.refs[i].start == start) {
      v.refs[i].end = static_cast<int16_t>(end);
      v.refs[i].name = name;
      return;
    }
  if (v.noted < kVarScanRefs) {
    zvarref& r = v.refs[v.noted++];
    r.start = static_cast<int16_t>(start);
    r.end = static_cast<int16_t>(end);
    r.name = name;
  } else {
    // The count still rises once the table is full, so refs holds only the first kVarScanRefs
    // references and overflow says that positions are missing.
    v.overflow = 1;
  }
  ++v.count;
}

bool parsevarnametext(const char* name, zvarname* out) {
  std::memset(out, 0, sizeof *out);
  const size_t n = name != nullptr ? std::strlen(name) : 0;
  // The longest name accepted has 49 characters.
  if (n >= 50) {
    setmsg("UIVLNG");
    return false;
  }
  char code[6];
  zvarname path{};
  {
    zparsekeeper keep;
    for (size_t i = 0; i < n; ++i) {
      char c = name[i];
      // Names are parsed in upper case; characters outside a to z are left as they are.
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      gwork->cmdtext[i] = c;
    }
    gwork->cmdtextlen = static_cast<int16_t>(n);
    clearmsg();
    if (n == 0) setmsg("UIDMIS");
    else parsevarpath(1, static_cast<int>(n), &path);
    std::memcpy(code, gwork->messagecode, 6);
  }
  // The keeper put the caller's code back; the parse's own failure wins.
  if (code[0] != ' ') {
    std::memcpy(gwork->messagecode, code, 6);
    return false;
  }
  *out = path;
  return true;
}

// There is no keeper here: the command text and message code are overwritten, so callers that need
// them create one first. The tree stays on the scan chain until releasescan, and root may be set
// even when the result is false.
bool parseexprtext(const char* text, int expected, zexprnode** root) {
  *root = nullptr;
  clearmsg();
  if (!loadtext(text)) return false;
  gwork->errorcolumn = kExprPosNotSet;
  startexprbudget();
  parseexpr(1, gwork->cmdtextlen, root);
  if (msgok() && *root != nullptr) checkexpr(*root, expected);
  return msgok() && *root != nullptr;
}

int scanvarrefs(int mode, const zvarname* target, const char* text, bool command) {
  zvarscan& v = gvarscan;
  char code[6];
  int result = -1;
  {
    zparsekeeper keep;
    v = zvarscan{};
    v.mode = mode;
    if (target != nullptr) v.target = *target;
    if (command) {
      if (loadtext(text)) compilecmdline();
    } else {
      // An expression of any value type: a number first, then a text.
      zexprnode* root = nullptr;
      if (!parseexprtext(text, EXPR_NUM, &root)) {
        // References noted by the failed numeric try are dropped, or one that only it had met
        // would stay in the count.
        releasescan();
        v.count = 0;
        v.noted = 0;
        v.overflow = 0;
        parseexprtext(text, EXPR_TEXT, &root);
      }
      releasescan();
    }
    v.mode = 0;
    std::memcpy(code, gwork->messagecode, 6);
    // On failure the result stays -1, which sets it apart from a text with 0 references.
    if (code[0] == ' ') result = v.count;
  }
  if (code[0] != ' ') std::memcpy(gwork->messagecode, code, 6);
  return result;
}

// Returns 1 when the text was rewritten, also with no reference found, and 2 on failure, which
// leaves the text as it was. With keep 0 the failure's message is cleared.
int replacevarrefs(int keep, const char* oldname, const char* newname, char* text, int cap) {
  zvarname path{};
  int count = -1;
  if (parsevarnametext(oldname, &path)) count = scanvarrefs(1, &path, text, false);
  // An overflowed scan is refused, since only part of the references could be replaced.
  if (count < 0 || gvarscan.overflow != 0) {
    if (msgok()) setmsg("UIDINV");
    if (keep == 0) clearmsg();
    return 2;
  }
  const std::string fresh = newname != nullptr ? newname : "";
  std::string out = text;
  // From the last reference back, so the earlier positions stay valid.
  for (int i = gvarscan.noted - 1; i >= 0; --i) {
    // Positions count from 1 and the end is included. In "A+B" the reference B has start 3 and end
    // 3, so one character at index 2 is replaced; with "CC" the text becomes "A+CC".
    const zvarref& r = gvarscan.refs[i];
    out.replace(static_cast<size_t>(r.start - 1), static_cast<size_t>(r.end - r.start + 1), fresh);
  }
  // cap leaves out the terminator, so the buffer needs cap + 1 bytes.
  if (static_cast<int>(out.size()) > cap) {
    setmsg("UITBUF");
    if (keep == 0) clearmsg();
    return 2;
  }
  std::memcpy(text, out.c_str(), out.size() + 1);
  return 1;
}

bool capturecmdtext(const char* text, int state) {
  bool ok = false;
  int16_t count = 0;
  std::vector<zcaptureentry> table;
  {
    zparsekeeper keep;
    if (loadtext(text)) {
      // Set after the keeper was made, because its constructor turns capture off.
      gwork->capturecount = 0;
      gwork->capturestate = static_cast<int16_t>(state);
      compilecmdline();
      gwork->capturestate = 0;
      ok = msgok();
    }
    count = gwork->capturecount;
    table.assign(gwork->capturetable, gwork->capturetable + count);
  }
  // The capture table outlives the keeper.
  gwork->capturecount = count;
  std::copy(table.begin(), table.end(), gwork->capturetable);
  // Failure shows only in the result; a code the caller had before the call is cleared too.
  clearmsg();
  return ok;
}
