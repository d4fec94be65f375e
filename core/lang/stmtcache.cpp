#include "core/lang/stmtcache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/codegen.h"
#include "core/lang/compilecmd.h"
#include "core/lang/dictionaries.h"
#include "core/lang/errorreport.h"
#include "core/lang/icode.h"
#include "core/lang/message.h"
#include "core/lang/vocabids.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

struct zstmtentry {
  bool used = false;
  uint8_t filecode = 0;
  const void* channel = nullptr;
  const void* doc = nullptr;
  int16_t line = 0, stmtstart = 0;
  zkeptstatement kept;
};

constexpr int kSlots = 4096;
std::vector<zstmtentry> gentries;
uint8_t gcacheon = 1;
// QB_STMTCACHE_CHECK in the environment starts the check mode and makes a
// difference fatal, so that whole test runs can be made with it.
const bool genvcheck = std::getenv("QB_STMTCACHE_CHECK") != nullptr;
uint8_t gcheck = genvcheck ? 1 : 0;
int gdepth = 0;
long gmismatches = 0;
long ghits = 0;

bool samepos(const zcompilepos& a, const zcompilepos& b) {
  return a.filecode == b.filecode && a.block == b.block && a.page == b.page && a.offset == b.offset &&
         a.pos == b.pos && a.prevoffset == b.prevoffset && a.prevpos == b.prevpos;
}

zcompilestate takestate() {
  const zwork_tag* w = gwork;
  zcompilestate s{};
  s.cmdtextlen = w->cmdtextlen;
  s.wordstart = w->wordstart;
  s.wordend = w->wordend;
  s.wordlen = w->wordlen;
  s.restpos = w->restpos;
  s.nextpos = w->nextpos;
  s.errorcolumn = w->errorcolumn;
  s.localnamecount = w->localnamecount;
  s.listvarcount = w->listvarcount;
  s.exprcoordcount = w->exprcoordcount;
  s.cmdcode = w->parsedcmd.cmdcode;
  s.handlespan[0] = w->handlespan[0];
  s.handlespan[1] = w->handlespan[1];
  s.after = savecompilepos();
  return s;
}

void putstate(const zcompilestate& s, const std::string& text) {
  zwork_tag* w = gwork;
  w->cmdtextlen = s.cmdtextlen;
  w->wordstart = s.wordstart;
  w->wordend = s.wordend;
  w->wordlen = s.wordlen;
  w->restpos = s.restpos;
  w->nextpos = s.nextpos;
  w->errorcolumn = s.errorcolumn;
  w->localnamecount = s.localnamecount;
  w->listvarcount = s.listvarcount;
  w->exprcoordcount = s.exprcoordcount;
  w->parsedcmd.cmdcode = s.cmdcode;
  w->handlespan[0] = s.handlespan[0];
  w->handlespan[1] = s.handlespan[1];
  restorecompilepos(s.after);
  std::memcpy(w->cmdtext, text.data(), text.size());
}

bool samestate(const zcompilestate& a, const zcompilestate& b) {
  return a.cmdtextlen == b.cmdtextlen && a.wordstart == b.wordstart && a.wordend == b.wordend &&
         a.wordlen == b.wordlen && a.restpos == b.restpos && a.nextpos == b.nextpos &&
         a.errorcolumn == b.errorcolumn && a.localnamecount == b.localnamecount &&
         a.listvarcount == b.listvarcount && a.exprcoordcount == b.exprcoordcount && a.cmdcode == b.cmdcode &&
         a.handlespan[0] == b.handlespan[0] && a.handlespan[1] == b.handlespan[1] &&
         samepos(a.after, b.after);
}

// The command file whose statement is compiled: its file code and channel,
// or false when the statement comes from anywhere else.
bool currentfile(uint8_t* filecode, const void** channel) {
  const zwork_tag* w = gwork;
  if (w->execlevel <= 0 || w->execlevel >= kExecLevels) return false;
  uint8_t fc = w->execlevels[w->execlevel].filecode;
  if (fc == 0) return false;
  zfilecode* f = filecodeentry(fc);
  if (f == nullptr || f->type != kFileText) return false;
  *filecode = fc;
  *channel = nullptr;
  int slot = f->slot;
  if (slot >= 1 && slot <= kIoSlots && w->store.slots[slot].owner == fc) *channel = w->store.slots[slot].channel;
  return *channel != nullptr;
}

// The statement fetched or kept last at the outer depth.
const zstmtentry* glast = nullptr;
// The text of the statement looked up last, before compiling changed it:
// the key it is kept by.
std::string gkey;
bool gkeyvalid = false;

bool quietstate(bool listvars) {
  const zwork_tag* w = gwork;
  if (w->macros != nullptr || gvarbinding.on != 0 || gvarusage.mode != 0 || gtranslatetexts != 0) return false;
  // Translated phrases are written into the code while translation is on.
  if (gdictionary.translate != 0) return false;
  if (w->dictswitch != 0 || w->analysismode != 0 || w->capturestate != 0 || w->recordliteral != 0) return false;
  if (w->localnamecount != 0 || (listvars && w->listvarcount != 0)) return false;
  if (gtrace.variables != 0 || gtrace.commands != 0 || gtrace.all != 0 || gtrace.step != 0) return false;
  return true;
}

// State the compiler reads besides the statement text.
bool compileisplain(int kind) {
  const zwork_tag* w = gwork;
  if (gcacheon == 0 || gdepth != 1) return false;
  if (kind == kStmtCommand) {
    // Compiling DICTIONARY may switch text translation on or off.
    if (w->parsedcmd.cmdcode == VERB_DICTIONARY) return false;
  } else if (kind != kStmtLogical && kind != kStmtNumber) {
    return false;
  }
  if (!quietstate(true)) return false;
  if (w->compilefilecode != 0 || w->cmdtextlen <= 0 || w->cmdtextlen > kCmdTextSize) return false;
  return true;
}

// Code that only computes and gathers values: constants, variables by name
// or path, functions and operators, jumps inside the statement, keyword
// closings, and (a command statement) one verb as its last instruction
// before the end. Nothing in it compiles again, reads a binding table or
// opens a block.
bool plaincode(const std::string& code, int kind) {
  size_t i = 0;
  bool verb = false;
  while (i < code.size()) {
    uint8_t c = static_cast<uint8_t>(code[i]);
    uint8_t next = i + 1 < code.size() ? static_cast<uint8_t>(code[i + 1]) : 0;
    int len = icodelength(c, next);
    if (len <= 0 || i + static_cast<size_t>(len) > code.size()) return false;
    int op = c;
    if (op >= 221 && op <= 225) op = (op - 220) * 256 + next;
    if (op == kOpEnd) return i + 1 == code.size();
    if (verb) return false;  // the verb must come last
    bool ok = (op >= 9 && op <= 14) || op == 132 || op == 143 || op == 144 || op == 160 || op == 168 ||
              op == 169 || (op >= 135 && op <= 138) || (op >= 154 && op <= 159) || (op >= 175 && op <= 179) ||
              op == 150 || op == 151 || (op >= 16 && op <= 52) || (op >= 259 && op <= 499) ||
              (op >= 1300 && op <= 1334) || (op >= 56 && op <= 59) || op == 130 || op == 131 || op == 172 ||
              op == 256;
    if (!ok && kind == kStmtCommand) {
      if ((op >= 60 && op <= 94) || (op >= 500 && op <= 696) || (op >= 1100 && op <= 1158)) {
        ok = true;
      } else if (((op >= 100 && op <= 128) || (op >= 700 && op <= 1041)) && op != kOpListVarVerb) {
        ok = verb = true;
      }
    }
    if (!ok) return false;
    i += static_cast<size_t>(len);
  }
  return false;
}

size_t slotof(uint8_t filecode, int line, int stmtstart, int kind) {
  uint32_t h = filecode * 2654435761u ^ static_cast<uint32_t>(line) * 40503u ^
               static_cast<uint32_t>(stmtstart) * 97u ^ static_cast<uint32_t>(kind);
  return (h ^ (h >> 13)) % kSlots;
}

// The entry of the statement text key (its text before compiling) at the
// current line and statement start.
zstmtentry* lookup(int kind, uint8_t assign, const zcompilepos& start, const std::string& key, bool create) {
  const zwork_tag* w = gwork;
  uint8_t filecode = 0;
  const void* channel = nullptr;
  if (!currentfile(&filecode, &channel)) return nullptr;
  if (gentries.empty()) gentries.resize(kSlots);
  zstmtentry& e = gentries[slotof(filecode, w->curlinenum, w->stmtstart, kind)];
  const void* doc = getcurdoc();
  const size_t n = key.size();
  bool same = e.used && e.filecode == filecode && e.channel == channel && e.doc == doc &&
              e.line == w->curlinenum && e.stmtstart == w->stmtstart && e.kept.kind == kind &&
              e.kept.assign == assign && samepos(e.kept.start, start) && e.kept.key.size() == n &&
              std::memcmp(e.kept.key.data(), key.data(), n) == 0;
  if (same) return &e;
  if (!create) return nullptr;
  e = zstmtentry{};
  e.filecode = filecode;
  e.channel = channel;
  e.doc = doc;
  e.line = w->curlinenum;
  e.stmtstart = w->stmtstart;
  e.kept.kind = kind;
  e.kept.assign = assign;
  e.kept.start = start;
  e.kept.key = key;
  return &e;
}

// The command text as compiling left it: every byte it may have written.
// A command statement's keywords are compiled over the line with a blank
// and an end put after its last character; an expression is compiled in
// place.
std::string textafter(int kind, size_t before) {
  const zwork_tag* w = gwork;
  size_t n = before;
  if (kind == kStmtCommand) {
    const size_t len = w->cmdtextlen > 0 ? static_cast<size_t>(w->cmdtextlen) : 0;
    if (len + 2 > n) n = len + 2;
  }
  if (n > sizeof w->cmdtext) n = sizeof w->cmdtext;
  return std::string(w->cmdtext, n);
}

}  // namespace

void stmtcacheenter() { ++gdepth; }
void stmtcacheleave() { --gdepth; }

bool stmtcachefetch(int kind, uint8_t assign, const zcompilepos& start) {
  if (gdepth != 1) return false;
  gkeyvalid = false;
  if (!compileisplain(kind)) return false;
  const zwork_tag* w = gwork;
  gkey.assign(w->cmdtext, static_cast<size_t>(w->cmdtextlen));
  gkeyvalid = true;
  zstmtentry* e = lookup(kind, assign, start, gkey, false);
  if (e == nullptr) return false;
  ++ghits;
  if (gcheck != 0) {
    // Compiled again by the caller; stmtcachestore compares.
    return false;
  }
  const std::string& code = e->kept.code;
  std::memcpy(pagedata(start.page) + start.offset, code.data(), code.size());
  putstate(e->kept.state, e->kept.text);
  glast = e;
  return true;
}

void stmtcachestore(int kind, uint8_t assign, const zcompilepos& start) {
  if (!gkeyvalid || !msgok() || !compileisplain(kind)) return;
  gkeyvalid = false;
  const zwork_tag* w = gwork;
  // Code that crossed into another page is compiled each time; a statement
  // over list variables runs through a level of its own; local names
  // declared are read by the next compile, and a hit would not declare them.
  if (w->compilepage != start.page || w->compilepos <= start.pos || w->listvarcount != 0 ||
      w->localnamecount != 0)
    return;
  std::string code(reinterpret_cast<const char*>(pagedata(start.page) + start.offset),
                   static_cast<size_t>(w->compilepos - start.pos));
  if (!plaincode(code, kind)) return;
  zcompilestate state = takestate();
  if (gcheck != 0) {
    if (zstmtentry* old = lookup(kind, assign, start, gkey, false)) {
      if (old->kept.code != code || !samestate(old->kept.state, state) ||
          old->kept.text != textafter(kind, old->kept.key.size())) {
        ++gmismatches;
        if (genvcheck) {
          std::fprintf(stderr, "statement cache mismatch at line %d: %.*s\n", w->curlinenum,
                       static_cast<int>(w->cmdtextlen), w->cmdtext);
          std::abort();
        }
      }
      return;
    }
  }
  zstmtentry* e = lookup(kind, assign, start, gkey, true);
  if (e == nullptr) return;
  e->kept.code = std::move(code);
  e->kept.state = state;
  e->kept.text = textafter(kind, e->kept.key.size());
  e->used = true;
  glast = e;
}

void stmtcachebegin() { glast = nullptr; }

const zkeptstatement* stmtcachelast(int kind) {
  if (glast == nullptr || glast->kept.kind != kind) return nullptr;
  return &glast->kept;
}

void putcompilestate(const zkeptstatement& k) { putstate(k.state, k.text); }

bool stmtcachequiet() { return gcacheon != 0 && gcheck == 0 && gdepth == 0 && quietstate(false); }

void stmtcachenotehits(long n) { ghits += n; }

void clearstmtcache() {
  glast = nullptr;
  gentries.clear();
  ghits = 0;
}

void setstmtcache(uint8_t on) {
  gcacheon = on ? 1 : 0;
  clearstmtcache();
}

void setstmtcachecheck(uint8_t on) {
  gcheck = on ? 1 : 0;
  gmismatches = 0;
  clearstmtcache();
}

long stmtcachemismatches() { return gmismatches; }
long stmtcachehits() { return ghits; }
