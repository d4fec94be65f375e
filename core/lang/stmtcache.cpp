#include "core/lang/stmtcache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/codegen.h"
#include "core/lang/compilecmd.h"
#include "core/lang/errorreport.h"
#include "core/lang/icode.h"
#include "core/lang/message.h"
#include "core/lang/vocabids.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// What compiling leaves besides the code: the lexer positions it moved,
// the failure column and the compile position after the code.
struct zcompilestate {
  int16_t cmdtextlen, wordstart, wordend, wordlen, restpos, nextpos, errorcolumn;
  int16_t localnamecount, listvarcount, exprcoordcount;
  int32_t cmdcode;
  int32_t handlespan[2];
  zcompilepos after;
};

struct zstmtentry {
  bool used = false;
  uint8_t filecode = 0;
  const void* channel = nullptr;
  const void* doc = nullptr;
  int16_t line = 0, stmtstart = 0;
  int kind = 0;
  uint8_t assign = 0;
  zcompilepos start{};
  std::string text;
  std::string code;
  zcompilestate state{};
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

void putstate(const zcompilestate& s) {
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

bool quietstate(bool listvars) {
  const zwork_tag* w = gwork;
  if (w->macros != nullptr || gvarbinding.on != 0 || gvarusage.mode != 0 || gtranslatetexts != 0) return false;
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
    if (w->parsedcmd.cmdcode != VERB_SET) return false;
  } else if (kind != kStmtLogical && kind != kStmtNumber) {
    return false;
  }
  if (!quietstate(true)) return false;
  if (w->compilefilecode != 0 || w->cmdtextlen <= 0 || w->cmdtextlen > kCmdTextSize) return false;
  return true;
}

// Code that only computes: constants, variables by name or slot, process
// variables, functions and operators, jumps inside the statement, its end.
bool plaincode(const std::string& code) {
  size_t i = 0;
  while (i < code.size()) {
    uint8_t c = static_cast<uint8_t>(code[i]);
    uint8_t next = i + 1 < code.size() ? static_cast<uint8_t>(code[i + 1]) : 0;
    int len = icodelength(c, next);
    if (len <= 0 || i + static_cast<size_t>(len) > code.size()) return false;
    int op = c;
    if (op >= 221 && op <= 225) op = (op - 220) * 256 + next;
    bool ok = (op >= 9 && op <= 14) || op == 132 || op == 143 || op == 144 || op == 160 || op == 168 ||
              op == 169 || (op >= 135 && op <= 138) || (op >= 154 && op <= 158) || (op >= 175 && op <= 177) ||
              op == 179 || op == 150 || op == 151 || (op >= 16 && op <= 52) || (op >= 259 && op <= 499) ||
              (op >= 1300 && op <= 1334) ||
              // Process variables: their values are read when the code runs.
              (op == 130 && next >= 1 && next <= 195) || (op == 131 && next >= 1 && next <= 56);
    if (op == kOpEnd) return i + 1 == code.size();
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

zstmtentry* lookup(int kind, uint8_t assign, const zcompilepos& start, bool create) {
  const zwork_tag* w = gwork;
  uint8_t filecode = 0;
  const void* channel = nullptr;
  if (!currentfile(&filecode, &channel)) return nullptr;
  if (gentries.empty()) gentries.resize(kSlots);
  zstmtentry& e = gentries[slotof(filecode, w->curlinenum, w->stmtstart, kind)];
  const void* doc = getcurdoc();
  const size_t n = static_cast<size_t>(w->cmdtextlen);
  bool same = e.used && e.filecode == filecode && e.channel == channel && e.doc == doc &&
              e.line == w->curlinenum && e.stmtstart == w->stmtstart && e.kind == kind && e.assign == assign &&
              samepos(e.start, start) && e.text.size() == n && std::memcmp(e.text.data(), w->cmdtext, n) == 0;
  if (same) return &e;
  if (!create) return nullptr;
  e = zstmtentry{};
  e.filecode = filecode;
  e.channel = channel;
  e.doc = doc;
  e.line = w->curlinenum;
  e.stmtstart = w->stmtstart;
  e.kind = kind;
  e.assign = assign;
  e.start = start;
  e.text.assign(w->cmdtext, n);
  return &e;
}

}  // namespace

void stmtcacheenter() { ++gdepth; }
void stmtcacheleave() { --gdepth; }

bool stmtcachefetch(int kind, uint8_t assign, const zcompilepos& start) {
  if (!compileisplain(kind)) return false;
  zstmtentry* e = lookup(kind, assign, start, false);
  if (e == nullptr) return false;
  ++ghits;
  if (gcheck != 0) {
    // Compiled again by the caller; stmtcachestore compares.
    return false;
  }
  std::memcpy(pagedata(start.page) + start.offset, e->code.data(), e->code.size());
  putstate(e->state);
  glast = e;
  return true;
}

void stmtcachestore(int kind, uint8_t assign, const zcompilepos& start) {
  if (!msgok() || !compileisplain(kind)) return;
  const zwork_tag* w = gwork;
  // Code that crossed into another page is compiled each time.
  if (w->compilepage != start.page || w->compilepos <= start.pos) return;
  std::string code(reinterpret_cast<const char*>(pagedata(start.page) + start.offset),
                   static_cast<size_t>(w->compilepos - start.pos));
  if (!plaincode(code)) return;
  zcompilestate state = takestate();
  if (gcheck != 0) {
    if (zstmtentry* old = lookup(kind, assign, start, false)) {
      if (old->code != code || !samestate(old->state, state)) {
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
  zstmtentry* e = lookup(kind, assign, start, true);
  if (e == nullptr) return;
  e->code = std::move(code);
  e->state = state;
  e->used = true;
  glast = e;
}

void stmtcachebegin() { glast = nullptr; }

bool stmtcachelast(int kind, uint8_t assign, std::string* code, zcompilepos* start) {
  if (glast == nullptr || glast->kind != kind || glast->assign != assign) return false;
  *code = glast->code;
  *start = glast->start;
  return true;
}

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
