#include "core/lang/errorreport.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/execlevels.h"
#include "core/func/handlers.h"
#include "core/func/wildcard.h"
#include "core/lang/blockstore.h"
#include "core/lang/consoleline.h"
#include "core/lang/controllevels.h"
#include "core/lang/formrecords.h"
#include "core/lang/icode.h"
#include "core/lang/lexer.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/runsets.h"
#include "core/lang/unparser.h"
#include "core/lang/varstore.h"
#include "core/lang/vocab.h"
#include "core/model/doc.h"
#include "core/model/undo.h"
#include "core/model/varname.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/context.h"
#include "korvid/handlers.h"

ztracestate gtrace{};
zerrorlocation gerrorlocation{};
int16_t gstoplevel = 0;
int32_t greportedfailures = 0;

namespace {

// The console the report is laid out for: its width and height in
// characters as the console state keeps them (80 by 24 at start-up).
int consolewidth() { return promptarea.screenwidth > 0 ? promptarea.screenwidth : 80; }
int consoleheight() { return promptarea.screenlines > 0 ? promptarea.screenlines : 24; }

std::string gerrorfilename;
// The level noteendedlevel told of, kept for the report of the failure
// that was raised as it ended.
long gendedline = 0;
std::string gendedname;
bool gendedset = false;
char gendedcode[6];
zreportsink greportsink = nullptr;

void reportline(const std::string& line) {
  if (greportsink != nullptr) {
    greportsink(line.c_str());
    return;
  }
  outline(line.c_str());
}

std::string codetext(const char* code) {
  char text[kMsgTextSize + 1];
  int16_t n = 0;
  lookupmessage(code, text, &n);
  if (n < 0) n = 0;
  if (n > kMsgTextSize) n = kMsgTextSize;
  return std::string(text, static_cast<size_t>(n));
}

std::string padnumber(long value, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*ld", width, value);
  return buf;
}

const char* filenameof(uint8_t filecode) {
  zfilecode* entry = filecodeentry(filecode);
  return entry != nullptr ? entry->name : "";
}

int filetypeof(uint8_t filecode) {
  zfilecode* entry = filecodeentry(filecode);
  return entry != nullptr ? entry->type : kFileText;
}

// The nearest level at or below level that is not a list-variable run.
int namedlevel(int level) {
  while (level > 0 && gwork->execlevels[level].leveltype == 6) --level;
  return level;
}

bool isdimensionverb(int code) {
  return code == VERB_ANGLE || code == VERB_DIAMETER || code == VERB_DISTANCE || code == VERB_RADIUS;
}

// Output of the trace: switched to the trace file when there is one, else
// kept on the console with the trace colour.
void tracepush() {
  if (gtrace.switched != 0) return;
  flushoutline();
  if (gtrace.tofile != 0 && gtrace.channel != nullptr) {
    pushoutput(gtrace.channel, 3);
  } else {
    gtrace.consoleshown = 1;
    pushoutput(nullptr, 0);
    outchar(kConTraceColour);
  }
  gtrace.switched = 1;
}

void tracepop() {
  if (gtrace.switched == 0) return;
  flushoutline();
  popoutput();
  gtrace.switched = 0;
}

// Tracing must leave the message code as it found it: a failure being
// reported is traced before its report, and an output channel that cannot
// take the line must not make the command fail.
void traceline(const std::string& text) {
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  tracepush();
  outline(text.c_str());
  tracepop();
  std::memcpy(gwork->messagecode, keep, 6);
}

std::string unpackedname(int32_t key) {
  char buf[160];
  int end = 0;
  iunpackvname_impl(key, 1, &end, buf);
  if (end < 0) end = 0;
  if (end > 150) end = 150;
  return std::string(buf, static_cast<size_t>(end));
}

std::string pathname(const zvarpath* path) {
  char buf[160];
  int end = 0;
  formatvarname(path, 1, &end, buf);
  if (end < 0) end = 0;
  if (end > 150) end = 150;
  return std::string(buf, static_cast<size_t>(end));
}

void stepprompt() {
  if (gtrace.step != 0) traceprompt();
}

}  // namespace

void seterrorfilename(const char* name) { gerrorfilename = name != nullptr ? name : ""; }
void noteendedlevel(long line, const char* filename) {
  gendedline = line;
  gendedname = filename != nullptr ? filename : "";
  gendedset = true;
  std::memcpy(gendedcode, gwork->messagecode, 6);
}
const char* geterrorfilename() { return gerrorfilename.c_str(); }
void setreportsink(zreportsink sink) { greportsink = sink; }

// ---------------------------------------------------------------- the report

bool skipdimensionerror(const char* code) {
  zwork_tag* w = gwork;
  if (w->execlevel == 0) {
    // Typed at the top level a failed dimension is reported, unless a
    // command file waits inside a TRY body (the trap flag is then clear).
    if (getdoctrapflag(getcurdoc()) != 0) return false;
  } else {
    int mark = gcontrol.controlmark[w->execlevel];
    int n = gcontrol.count;
    if (n > mark && n >= 1 && n <= kControlLevels) {
      const zcontrollevel& inner = gcontrol.levels[n];
      if (inner.kind == kCtlTry && gcontrol.recovercount > inner.recovermark) return false;
    }
  }
  static const char* const kSkipped[] = {"UILNEX", "UIDZER", "UILARC", "UILSHT", "UINPLL"};
  bool skip = false;
  for (const char* s : kSkipped)
    if (std::memcmp(code, s, 6) == 0) skip = true;
  if (!skip) return false;
  int verb = w->parsedcmd.cmdcode;
  if (gtrace.commands != 0 && verb >= 0 && verb < kDrawCommand && inset(verb, gtrace.verbset))
    traceline("Dimension error skipped");
  return true;
}

void showmessage(const char* code) {
  std::string line;
  if (gconsole.bell != 0) line += static_cast<char>(kConBell);
  line += codetext(code);
  reportline(line);
}

void showcaret(int column) {
  zwork_tag* w = gwork;
  int len = w->cmdtextlen;
  if (len > kCmdTextSize) len = kCmdTextSize;
  int first = 1;
  while (first <= len && w->cmdtext[first - 1] == ' ') ++first;
  int last = len;
  while (last >= first && w->cmdtext[last - 1] == ' ') --last;
  if (last < first) return;
  int from = first;
  int to = last;
  const int width = consolewidth() - 2;
  if (to - from + 1 > width) {
    // A window of the console width around the column.
    int start = column - width / 2;
    if (start < first) start = first;
    if (start + width - 1 > last) start = last - width + 1;
    from = start;
    to = start + width - 1;
  }
  reportline(std::string(w->cmdtext + from - 1, static_cast<size_t>(to - from + 1)));
  if (column >= from && column <= to) reportline(std::string(static_cast<size_t>(column - from), ' ') + "^");
}

namespace {

std::string failureprefix(const char* code) {
  if (code[0] == ' ') return "          In";
  if (code[0] == 'Z') return "  Stopped in";
  return "    Error in";
}

// The traceback line of a level that has already ended; true when there
// was one, which the remaining levels called.
bool showendedlevel(const char* code, bool known) {
  if (!known) return false;
  reportline(failureprefix(code) + " line " + padnumber(gendedline, 2) + " in file " + gendedname);
  return true;
}

void tracebacklevels(const char* code, bool ended) {
  zwork_tag* w = gwork;
  int shown = consoleheight() - 4 - (ended ? 1 : 0);
  if (shown < 2) shown = 2;
  int current = w->execlevel;
  for (int level = current; level >= 1 && shown > 0; --level, --shown) {
    const zexeclevel& rec = w->execlevels[level];
    int type = rec.filecode != 0 ? filetypeof(rec.filecode) : 0;
    long line = rec.codepos;
    if (rec.filecode != 0 && type != kFileText) line = icodelinenumber(rec.filecode, rec.tocpos, rec.codepos);
    std::string text;
    text = level < current || ended ? " Called from" : failureprefix(code);
    text += " line " + padnumber(line, 2);
    if (rec.filecode == 0 || type == kFileText) {
      text += " in file ";
      text += rec.filecode != 0 ? filenameof(rec.filecode) : rec.filename;
    } else {
      text += " ";
      text += w->execlevels[namedlevel(level)].filename;
      text += " file ";
      text += filenameof(rec.filecode);
    }
    reportline(text);
  }
}

}  // namespace

void showtraceback(const char* code) { tracebacklevels(code, false); }

void reportcmderror(int16_t column, char* result, uint8_t replay) {
  zwork_tag* w = gwork;
  // 1. A deferred code is reported when nothing else failed.
  if (msgok()) std::memcpy(w->messagecode, w->pendingcode, 6);
  std::memset(w->pendingcode, ' ', 6);
  char code[7];
  std::memcpy(code, w->messagecode, 6);
  code[6] = '\0';
  // The note belongs to the failure it was made for, should that one have
  // been cleared unreported.
  const bool ended = gendedset && std::memcmp(gendedcode, code, 6) == 0;
  gendedset = false;
  // The front end's exit request outlives only the exit it asked for.
  if (std::memcmp(code, "ZZEXIT", 6) != 0) promptarea.exitstate = 0;
  if (code[0] == ' ') {
    clearcmdstate();
    return;
  }

  // 2. Traced failures.
  if (gtrace.errors != 0) {
    if (std::memcmp(code, "UIVUND", 6) == 0) {
      traceline("TRACE variable " + unpackedname(w->undefinedvar) + " undefined");
    } else if (std::memcmp(code, "UIVDEF", 6) == 0) {
      traceline("TRACE variable " + unpackedname(w->undefinedvar) + " already defined");
    } else {
      traceline(std::string("TRACE error ") + code);
    }
  }

  // 3. A warning is shown and forgotten.
  if (code[0] == 'W') {
    clearmsg();
    if (w->execlevel == 0) {
      w->scanpos = w->nextcmdlen;
      gcontrol.skip = kSkipNone;
    }
    if (result == nullptr) showmessage(code);
    w->cmdtextlen = 0;
    if (result != nullptr) std::memcpy(result, code, 6);
    clearcmdstate();
    w->errorcolumn = 4095;
    return;
  }

  // 4. Where it happened.
  if (w->execlevel == 0) {
    w->scanpos = kLineDone;  // the rest of the line is dropped
  } else {
    // Code run from memory is reported as part of the level that started it.
    if (w->execlevels[w->execlevel].filecode == 0 && w->execlevels[w->execlevel].leveltype == 6) --w->execlevel;
    if (isdimensionverb(w->parsedcmd.cmdcode) && skipdimensionerror(code)) {
      clearmsg();
      w->parsedcmd.cmdcode = kNoCommand;
    }
    if (!msgok()) {
      const zexeclevel& rec = w->execlevels[w->execlevel];
      gerrorlocation.filecode = rec.filecode;
      std::snprintf(gerrorlocation.levelname, sizeof gerrorlocation.levelname, "%s",
                    w->execlevels[namedlevel(w->execlevel)].filename);
      if (rec.filecode != 0 && filetypeof(rec.filecode) != kFileText) {
        gerrorlocation.tocpos = rec.tocpos;
        gerrorlocation.codepos = rec.codepos;
        gerrorlocation.line = 0;
      } else {
        gerrorlocation.tocpos = 0;
        gerrorlocation.codepos = 0;
        gerrorlocation.line = w->curlinenum;
      }
    }
  }

  // 5. The traps of the running levels, innermost first.
  bool caught = false;
  int caughtlevel = 0;
  if (!msgok()) {
    zdoc_tag* doc = getcurdoc();
    if (doc != nullptr && !(guirunning != 0 && replay != 0)) abandonundostep(doc);
    for (int level = w->execlevel; level >= 1; --level) {
      if (recoverfailure(level)) {
        caught = true;
        caughtlevel = level;
        break;
      }
      if (w->execlevels[level].leveltype == 6 && w->listrundepth > 0) --w->listrundepth;
      // A TRY the failure leaves gives the trap flag back.
      dropcontrolblocks(level);
    }
    if (zdoc_tag* now = getcurdoc()) now->undo.cmdopened = 0;
    // The trap search at the top level drops the rest of the line as well.
  } else {
    // A skipped dimension failure: nothing more to report.
    clearcmdstate();
    w->errorcolumn = 4095;
    return;
  }

  // 6. Caught: the levels above the catching one end.
  if (caught) {
    int16_t keep = gcontrol.count;
    // Ending a called level clears the skip state; a trap of the caller
    // keeps its own, or its body would go on as though nothing had failed.
    const int skip = gcontrol.skip;
    while (w->execlevel > caughtlevel) {
      int before = w->execlevel;
      endexeclevel(0, 0, 0);
      if (w->execlevel >= before) break;
    }
    if (gcontrol.count < keep) gcontrol.count = keep;
    gcontrol.skip = skip;
    // The name of a file that failed belongs to this failure alone: a later
    // one must not be reported with it.
    gerrorfilename.clear();
    clearmsg();
    clearcmdstate();
    w->errorcolumn = 4095;
    return;
  }

  // 7. Not caught.
  ++greportedfailures;
  clearmsg();
  std::memset(w->pendingcode, ' ', 6);
  if (code[0] == 'Z' && std::memcmp(code, "ZZSTOP", 6) != 0) {
    while (w->execlevel > gstoplevel && w->execlevel > 0) {
      int before = w->execlevel;
      endexeclevel(0, 0, 0);
      if (w->execlevel >= before) break;
    }
    clearmsg();
    gerrorfilename.clear();
    if (result != nullptr) {
      std::memcpy(result, code, 6);
    } else {
      showmessage("ZMEXIT");
    }
    clearcmdstate();
    w->errorcolumn = 4095;
    return;
  }
  if (code[0] != 'Z') {
    if (result == nullptr) {
      if (w->cmdtextlen > 0) showcaret(column);
      showmessage(code);
      if (!gerrorfilename.empty()) reportline("File " + gerrorfilename);
      if (w->execlevel == 0) showendedlevel(code, ended);
    }
    w->cmdtextlen = 0;
  }
  gerrorfilename.clear();

  // 8. Above the top level every level ends.
  if (w->execlevel > 0) {
    if (result == nullptr) tracebacklevels(code, showendedlevel(code, ended));
    endexeclevel(1, 0, 0);
    clearmsg();
  }

  // 9, 10.
  if (result != nullptr) std::memcpy(result, code, 6);
  clearcmdstate();
  w->errorcolumn = 4095;
}

// ---------------------------------------------------------------- tracing

void traceprompt() {
  zwork_tag* w = gwork;
  if (w->execlevel <= 0) return;
  std::string text = w->execlevels[w->execlevel].filename;
  text += " TRACE> ";
  outtext(text.c_str());
  flushconsole();
  // The reply is read from the typed input; it is not interpreted.
  char reply[kInputLineSize + 1];
  int16_t len = 0;
  prepareinput();
  readinputline(reply, &len);
  clearmsg();
}

void traceanswerline(const char* text, int length) {
  std::string line = "!";
  if (text != nullptr && length > 0) line.append(text, static_cast<size_t>(length));
  traceline(line);
}

void tracehelpline(const char* text, int length) {
  std::string line = "--- ";
  if (text != nullptr && length > 0) line.append(text, static_cast<size_t>(length));
  traceline(line);
}

void traceblankline() {
  outline("");
  if (gtrace.tofile != 0 && gtrace.channel != nullptr) writechannelnewline(gtrace.channel);
}

void closetracefile() {
  // Output switched to the file must come back before the file goes.
  if (gtrace.switched != 0) tracepop();
  if (gtrace.channel == nullptr) return;
  char status[7] = "      ";
  closechannel(gtrace.channel, status);
  freedevice(&gtrace.channel);
  gtrace.channel = nullptr;
}

void tracereset() {
  if (gtrace.switched != 0) tracepop();
  gtrace.variables = 0;
  gtrace.step = 0;
  gtrace.commands = 0;
  gtrace.all = 0;
  gtrace.errors = 0;
  gtrace.tofile = 0;
  closetracefile();
}

bool isvartraced(const zvarpath* path) {
  if (gtrace.commands != 0 && inset(VERB_SET, gtrace.verbset)) return true;
  if (gtrace.variables == 0) return false;
  if (gtrace.patternlen <= 0) return true;
  std::string name = pathname(path);
  return namepatternmatches('=', gtrace.pattern, gtrace.patternlen, name.c_str(),
                            static_cast<int>(name.size()));
}

void tracefilevar() {
  const char* f = gwork->parsedcmd.filevarname;
  if (f[0] == '\0') return;
  outtext("FILE ");
  outtext(f);
  outtext(" ");
}

namespace {

// The statement word of a traced assignment at a compiled level (or one
// with no file): a text file's own statement was traced already.
void outassignword(int kind) {
  zwork_tag* w = gwork;
  const zexeclevel& rec = w->execlevels[w->execlevel];
  const bool compiled = rec.filecode == 0 || filetypeof(rec.filecode) != kFileText;
  if (!compiled) return;
  if (kind == 0) {
    outtext("SET ");
  } else if (kind == 1) {
    outtext("DSET ");
  } else if (kind == 2) {
    outtext("ISET ");
  } else {
    // Entry k of the list-variable table of the list run in progress.
    std::string list = "ISET(";
    const int depth = w->listrundepth > 0 ? w->listrundepth - 1 : 0;
    const int entry = kind;
    if (depth < kExecLevels && entry >= 1 && entry <= 10) {
      std::string n(w->listrunnames[depth][entry - 1], 10);
      while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
      list += n;
    }
    list += ") ";
    outtext(list.c_str());
  }
}

// One traced assignment: word, name, "=", the file variable and the value,
// then the step prompt. The value is read back from the slot it went to.
void traceassignline(zdoc_tag* doc, const zvarname& name, int kind, const zvarslot* slot) {
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  tracepush();
  outassignword(kind);
  outvarrecord(&name);
  outtext("=");
  tracefilevar();
  if (name.kind == VARKIND_TEXT) {
    static char buf[kVarTextSize + 1];
    int length = 0;
    if (slot != nullptr) {
      if (slot->text != nullptr) {
        int16_t got = 0;
        if (longstrlen(slot->text) <= kVarTextSize) igettextstr_impl(slot->text, buf, &got);
        length = got;
      }
    } else {
      gettextvar(doc, &name, buf, &length);
    }
    if (length < 0) length = 0;
    outquotedtext(buf, length);
  } else {
    float v = slot != nullptr ? slot->real : 0.0f;
    if (slot == nullptr) getrealvar(&v, doc, &name);
    outreal(v, 0, doc != nullptr ? doc->unitscale : getdocunitscale());
  }
  outline("");
  tracepop();
  // Tracing never makes the assignment fail.
  std::memcpy(gwork->messagecode, keep, 6);
  stepprompt();
}

// The name of the variable in a slot of compiled code: among the level's
// own names, else (or when asked) the code variable whose slot it is, named
// by the file's variable tables.
bool slotvariablename(uint16_t slot, bool bycode, zvarname* name) {
  zwork_tag* w = gwork;
  const int level = w->execlevel >= 0 && w->execlevel < kExecLevels ? w->execlevel : 0;
  int32_t key = 0;
  bool found = false;
  if (!bycode) {
    for (const zvarnode* n = w->varlevels[level].chain; n != nullptr && !found; n = n->next) {
      for (int i = 0; i < n->count; ++i) {
        if (n->slots[i] != slot) continue;
        key = static_cast<int32_t>(n->keys[i]);
        found = true;
        break;
      }
    }
  }
  if (!found) {
    const uint16_t* vars = w->varlevels[level].icodevars;
    for (int v = 0; v < kIcodeVarBlocks * kIcodeVarBlockSize && !found; ++v) {
      if (vars[v] != slot) continue;
      found = codevariablekey(level, v + 1, &key);
    }
  }
  if (!found) return false;
  *name = zvarname{};
  name->parts[0] = key;
  name->count = 1;
  name->kind = varnamekind(key);
  return true;
}

}  // namespace

void traceassign(zdoc_tag* doc, const zvarname* name, int kind) {
  if (!msgok() || name == nullptr || !isvartraced(name)) return;
  traceassignline(doc, *name, kind, nullptr);
}

void traceslotassign(zdoc_tag* doc, uint16_t slot, int byname) {
  if (!msgok() || doc == nullptr) return;
  // Nothing is looked up unless assignments can be traced at all.
  if (gtrace.variables == 0 && !(gtrace.commands != 0 && inset(VERB_SET, gtrace.verbset))) return;
  zvarname name{};
  const bool named = slotvariablename(slot, byname != 0, &name);
  if (!msgok()) {
    // A variable table that cannot be read leaves the assignment untraced.
    clearmsg();
    return;
  }
  if (!named || !isvartraced(&name)) return;
  const zvarslot* value = varslotat(doc, slot);
  if (value == nullptr) return;
  traceassignline(doc, name, 0, value);
}

void tracerecordassign(const char* target, const char* source, int dset) {
  tracepush();
  outtext(dset != 0 ? "DSET " : "SET ");
  outtext(target);
  outtext("=");
  tracefilevar();
  outtext(source);
  outline("");
  tracepop();
  stepprompt();
}

void tracestatement() {
  zwork_tag* w = gwork;
  tracepush();
  if (w->execlevel > 0) {
    outtext((padnumber(w->curlinenum, 4) + ": ").c_str());
  }
  int n = w->cmdtextlen;
  if (n < 0) n = 0;
  outline(std::string(w->cmdtext, static_cast<size_t>(n)).c_str());
  tracepop();
  stepprompt();
}

void tracecompiledcommand() {
  zwork_tag* w = gwork;
  int verb = w->parsedcmd.cmdcode;
  if (verb < 0 || verb >= kDrawCommand || !inset(verb, gtrace.verbset)) return;
  static char text[kCmdTextSize + 1];
  int length = 0;
  commandtext(text, &length);
  tracepush();
  outlineprefix();
  outline(std::string(text, static_cast<size_t>(length)).c_str());
  tracepop();
  stepprompt();
}

void commandtext(char* buffer, int* length) {
  zwork_tag* w = gwork;
  std::string out;
  int verb = w->parsedcmd.cmdcode;
  if (verb >= 0 && verb < kDrawCommand) {
    std::string word(verbtable[verb].word, kVocabWordLen);
    while (!word.empty() && word.back() == ' ') word.pop_back();
    for (char& c : word)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    out = word;
  }
  // Each keyword's text form is written into the command text buffer by the
  // unparser; the statement there is no longer needed.
  const float unit = getdocunitscale();
  auto append = [&](int k) {
    unparsekeyword(k, unit);
    if (!msgok()) {
      clearmsg();
      return;
    }
    int n = w->cmdtextlen;
    int from = 0;
    while (from < n && w->cmdtext[from] == ' ') ++from;  // one blank between parts
    if (from >= n) return;
    if (!out.empty()) out += ' ';
    out.append(w->cmdtext + from, static_cast<size_t>(n - from));
  };
  if (haskey(kFreeValuesKey) || verb == VERB_DV || verb == VERB_MVARIABLE || verb == VERB_RECORD)
    append(kFreeValuesKey);
  std::vector<int> order;
  if (verb == VERB_CHANGE) {
    // ALL, FILe, INClude, SECtion and the plural keywords, then TO, then the rest.
    // The table holds TO twice (two forms of one word): both stand where
    // TO stands.
    std::vector<int> first, tos, rest;
    for (int k = 0; k < kFreeValuesKey; ++k) {
      if (!haskey(k)) continue;
      std::string word(keywordtable[k].word, kVocabWordLen);
      while (!word.empty() && word.back() == ' ') word.pop_back();
      std::string upper = word;
      for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (upper == "TO") {
        tos.push_back(k);
      } else if (upper == "ALL" || upper == "FILE" || upper == "INCLUDE" || upper == "SECTION" ||
                 (!word.empty() && word.back() == 's')) {
        first.push_back(k);
      } else {
        rest.push_back(k);
      }
    }
    order = first;
    order.insert(order.end(), tos.begin(), tos.end());
    order.insert(order.end(), rest.begin(), rest.end());
  } else {
    for (int k = 0; k < kFreeValuesKey; ++k)
      if (haskey(k)) order.push_back(k);
  }
  for (int k : order) append(k);
  if (out.size() > static_cast<size_t>(kCmdTextSize)) out.resize(kCmdTextSize);
  std::memcpy(buffer, out.data(), out.size());
  buffer[out.size()] = '\0';
  *length = static_cast<int>(out.size());
  w->cmdtextlen = 0;
}
