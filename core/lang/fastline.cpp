#include "core/lang/fastline.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/func/procvars.h"
#include "core/lang/blockstore.h"
#include "core/lang/compilecmd.h"
#include "core/lang/controllevels.h"
#include "core/lang/icode.h"
#include "core/lang/linememory.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/stmtcache.h"
#include "core/lang/varstore.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/context.h"

namespace {

uint8_t gfastoff = 0;
long gfastcount = 0;

// The comparison tolerance of the relational operators, as the built-in
// operators use it.
constexpr float kTolerance = 0.0001f;

inline int32_t get16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }
inline int32_t get32(const uint8_t* p) {
  return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                              (static_cast<uint32_t>(p[2]) << 8) | p[3]);
}

bool samepos(const zcompilepos& a, const zcompilepos& b) {
  return a.filecode == b.filecode && a.block == b.block && a.page == b.page && a.offset == b.offset &&
         a.pos == b.pos && a.prevoffset == b.prevoffset && a.prevpos == b.prevpos;
}

inline bool isvalue(zfastopkind k) { return k == kFastPush || k == kFastLoad || k == kFastProcVar; }
inline bool isoperator(zfastopkind k) { return !isvalue(k) && k != kFastStore; }

// The length of the chain of f's operations (see zfastline), 0 when they
// are of another shape.
int16_t chainof(const zfastline& f, int results) {
  const std::vector<zfastop>& o = f.ops;
  size_t n = o.size();
  if (results == 0) {
    if (n < 2 || o[n - 1].kind != kFastStore) return 0;
    --n;
  } else if (results != 1) {
    return 0;
  }
  if (n == 0 || n % 2 == 0 || n > 255 || !isvalue(o[0].kind)) return 0;
  for (size_t i = 1; i < n; i += 2)
    if (!isvalue(o[i].kind) || !isoperator(o[i + 1].kind)) return 0;
  return static_cast<int16_t>(n);
}

// The code of a statement as fast operations: only what the interpreter
// runs inline (constants, plain real variables, + - * / and comparisons),
// every store after the last computation, ending in its end instruction.
bool decodecode(const std::string& code, int results, zfastline* f) {
  f->ops.clear();
  int depth = 0;
  int maxdepth = 0;
  bool stored = false;
  size_t i = 0;
  const auto* b = reinterpret_cast<const uint8_t*>(code.data());
  while (i < code.size()) {
    const uint8_t c = b[i];
    const uint8_t next = i + 1 < code.size() ? b[i + 1] : 0;
    const int len = icodelength(c, next);
    if (len <= 0 || i + static_cast<size_t>(len) > code.size()) return false;
    const uint8_t* d = b + i;
    int op = c;
    if (op >= 221 && op <= 225) op = (op - 220) * 256 + next;
    i += static_cast<size_t>(len);
    zfastop o{};
    if (op == kOpEnd) {
      if (i != code.size() || depth != results) return false;
      f->maxdepth = maxdepth;
      f->chainlength = chainof(*f, results);
      return !f->ops.empty();
    }
    switch (op) {
      case kOpPush0: o = zfastop{kFastPush, 0.0f, 0, {}}; break;
      case kOpPush1: o = zfastop{kFastPush, 1.0f, 0, {}}; break;
      case kOpPush2: o = zfastop{kFastPush, 2.0f, 0, {}}; break;
      case kOpPushByte: o = zfastop{kFastPush, static_cast<float>(d[1]), 0, {}}; break;
      case kOpPushShort: o = zfastop{kFastPush, static_cast<float>(get16(d + 1)), 0, {}}; break;
      case kOpPushFloat: {
        uint32_t bits = static_cast<uint32_t>(get32(d + 1));
        float v;
        std::memcpy(&v, &bits, sizeof v);
        o = zfastop{kFastPush, v, 0, {}};
        break;
      }
      case 155: o = zfastop{kFastLoad, 0.0f, get32(d + 1), {}}; break;
      case 175:
        if (d[1] != 4) return false;
        o = zfastop{kFastLoad, 0.0f, get32(d + 2), {}};
        break;
      case 157: o = zfastop{kFastStore, 0.0f, get32(d + 1), {}}; break;
      case 130:
        // A process variable read in place (runs that cannot give it go
        // the general path).
        if (d[1] < 1 || d[1] > kProcVarNumbers) return false;
        o = zfastop{kFastProcVar, 0.0f, d[1], {}};
        break;
      case 176:
      case 177:
        if (d[1] != 4) return false;
        o = zfastop{kFastStore, 0.0f, get32(d + 2), {}};
        if (op == 177 && o.key >= 0) return false;
        break;
      default: {
        if (op < 16 || op > 52) return false;
        switch (functionofcode(op)) {
          case OP_ADD: o.kind = kFastAdd; break;
          case OP_SUB: o.kind = kFastSub; break;
          case OP_MULT: o.kind = kFastMult; break;
          case OP_DIV: o.kind = kFastDiv; break;
          case OP_EQ: o.kind = kFastEq; break;
          case OP_NE: o.kind = kFastNe; break;
          case OP_LT: o.kind = kFastLt; break;
          case OP_LE: o.kind = kFastLe; break;
          case OP_GT: o.kind = kFastGt; break;
          case OP_GE: o.kind = kFastGe; break;
          default: return false;
        }
        break;
      }
    }
    if (o.kind == kFastStore) {
      if (depth < 1) return false;
      --depth;
      stored = true;
    } else if (stored) {
      return false;  // a store must not be undone by a later failure
    } else if (isvalue(o.kind)) {
      if (++depth > maxdepth) maxdepth = depth;
    } else {
      if (depth < 2) return false;
      --depth;
    }
    f->ops.push_back(o);
  }
  return false;
}

inline float* slotof(zfastop& o, zdoc_tag* doc, int16_t level) {
  zrealref& r = o.ref;
  const int16_t want = o.key < 0 ? static_cast<int16_t>(-1) : level;
  if (r.gen == gvarstoregen && r.doc == doc && r.level == want) return r.real;
  return resolverealref(&r, doc, o.key);
}

// The value of an operand; false when a process variable must be read the
// general way.
inline bool operandof(const zfastop& o, float* v) {
  if (o.kind == kFastProcVar) return pvrealvalue(o.key, v);
  *v = o.kind == kFastPush ? o.value : *o.ref.real;
  return true;
}

// One operator of the interpreter on a and b; false when it would fail
// (division beyond the range it allows).
inline bool apply(zfastopkind k, float a, float b, float* r) {
  switch (k) {
    case kFastAdd: *r = a + b; return true;
    case kFastSub: *r = a - b; return true;
    case kFastMult: *r = a * b; return true;
    case kFastDiv: {
      // The limit is formed in single precision, as the operator does.
      const float limit = std::fabs(b) * 1e10f;
      if (std::fabs(static_cast<double>(a)) >= static_cast<double>(limit)) return false;
      *r = a / b;
      return true;
    }
    default: break;
  }
  const double diff = std::fabs(static_cast<double>(b - a));
  bool t = false;
  switch (k) {
    case kFastEq: t = diff < kTolerance; break;
    case kFastNe: t = diff >= kTolerance; break;
    case kFastLt: t = a < b - kTolerance; break;
    case kFastLe: t = a <= b + kTolerance; break;
    case kFastGt: t = a > b + kTolerance; break;
    default: t = a >= b - kTolerance; break;
  }
  *r = t ? 1.0f : 0.0f;
  return true;
}

// Runs the operations on the value stack as the interpreter would; false,
// with no variable changed, when the interpreter would report a failure or
// take its general path (which then pushes the same values again).
bool runops(zfastline& f, zdoc_tag* doc, int16_t level) {
  zparsedcmd& pc = gwork->parsedcmd;
  if (pc.filevarname[0] != '\0' || pc.valuecount < 0 || pc.valuecount + f.maxdepth > kMaxCmdValues) return false;
  if (f.refgen != gvarstoregen || f.refdoc != doc || f.reflevel != level) {
    for (zfastop& o : f.ops)
      if ((o.kind == kFastLoad || o.kind == kFastStore) && slotof(o, doc, level) == nullptr) return false;
    f.refgen = gvarstoregen;
    f.refdoc = doc;
    f.reflevel = level;
  }
  const int16_t vc0 = pc.valuecount;
  float* v = pc.values;
  // No operation takes more values than were pushed before it, so the count
  // never falls below where it started: that is the lowest for the mark.
  if (f.chainlength > 0) {
    // A chain keeps one running value where the stack keeps it, and the
    // operand of its last operator above it.
    const zfastop* o = f.ops.data();
    const zfastop* end = o + f.chainlength;
    float acc = 0.0f;
    float last = 0.0f;
    if (!operandof(*o, &acc)) return false;
    for (++o; o < end; o += 2) {
      if (!operandof(o[0], &last) || !apply(o[1].kind, acc, last, &acc)) return false;
    }
    v[vc0 + 1] = acc;
    if (f.chainlength > 1) v[vc0 + 2] = last;
    if (end != f.ops.data() + f.ops.size()) {
      *end->ref.real = acc;
    } else {
      pc.valuecount = static_cast<int16_t>(vc0 + 1);
    }
  } else {
    int n = vc0;
    for (const zfastop& o : f.ops) {
      switch (o.kind) {
        case kFastPush: v[++n] = o.value; break;
        case kFastLoad: v[++n] = *o.ref.real; break;
        case kFastProcVar:
          if (!pvrealvalue(o.key, &v[++n])) return false;
          break;
        case kFastStore: *o.ref.real = v[n--]; break;
        default:
          if (!apply(o.kind, v[n - 1], v[n], &v[n - 1])) return false;  // stores come last
          --n;
          break;
      }
    }
    pc.valuecount = static_cast<int16_t>(n);
  }
  if (pc.valuemark > vc0) pc.valuemark = vc0;
  return true;
}

// Where compilecmd would compile a statement now: when the compile
// position is elsewhere it starts the memory code afresh (and puts the
// position back afterwards).
zcompilepos compilestartnow() {
  const zwork_tag* w = gwork;
  if (w->compilefilecode != 0 || w->compilepage < kCodePageFirst || w->compilepage > kCodePageLast) {
    zcompilepos p{};
    p.filecode = 0;
    p.block = 1;
    p.page = kCodePageFirst;
    p.offset = 0;
    p.pos = kBlockSize;
    p.prevoffset = 0;
    p.prevpos = kBlockSize;
    return p;
  }
  return savecompilepos();
}

// What compiling the statement left besides the lexer positions.
inline void putextras(const zfastline& f) {
  zwork_tag* w = gwork;
  w->errorcolumn = f.errorcolumn;
  w->localnamecount = f.localnamecount;
  w->listvarcount = f.listvarcount;
  w->exprcoordcount = f.exprcoordcount;
  w->handlespan[0] = f.handlespan[0];
  w->handlespan[1] = f.handlespan[1];
}

// The lexer and compile state the statement left.
void putafter(const zfastline& f) {
  zwork_tag* w = gwork;
  w->cmdtextlen = f.cmdtextlen;
  w->stmtlen = f.stmtlen;
  w->stmtstart = f.stmtstart;
  w->scanpos = f.scanpos;
  w->wordstart = f.wordstart;
  w->wordend = f.wordend;
  w->wordlen = f.wordlen;
  w->restpos = f.restpos;
  w->nextpos = f.nextpos;
  w->parsedcmd.cmdcode = f.cmdcode;
  putextras(f);
}

void takeafter(zfastline* f) {
  const zwork_tag* w = gwork;
  f->cmdtextlen = w->cmdtextlen;
  f->stmtlen = w->stmtlen;
  f->stmtstart = w->stmtstart;
  f->scanpos = w->scanpos;
  f->wordstart = w->wordstart;
  f->wordend = w->wordend;
  f->wordlen = w->wordlen;
  f->restpos = w->restpos;
  f->nextpos = w->nextpos;
  f->errorcolumn = w->errorcolumn;
  f->localnamecount = w->localnamecount;
  f->listvarcount = w->listvarcount;
  f->exprcoordcount = w->exprcoordcount;
  f->cmdcode = w->parsedcmd.cmdcode;
  f->handlespan[0] = w->handlespan[0];
  f->handlespan[1] = w->handlespan[1];
  const int n = w->stmtlen > w->cmdtextlen ? w->stmtlen : w->cmdtextlen;
  f->cmdtext.assign(w->cmdtext, static_cast<size_t>(n < 0 ? 0 : n));
}

// The statement text of a remembered line as the statement left it: IF
// blanks its verb before compiling its condition.
std::string textafter(const zlineentry& e, bool blankverb) {
  const zsplitstate& k = e.first;
  const int n = k.stmtlen > k.cmdtextlen ? k.stmtlen : k.cmdtextlen;
  std::string t = e.text.substr(0, static_cast<size_t>(n < 0 ? 0 : n));
  if (blankverb)
    for (int p = k.wordstart; p < k.wordend && p <= k.cmdtextlen; ++p)
      if (p >= 1 && static_cast<size_t>(p) <= t.size()) t[static_cast<size_t>(p - 1)] = ' ';
  return t;
}

// A number of one to four digits alone after the verb (LABel 10, GOTo 10).
bool plainnumber(const zlineentry& e, int16_t* n) {
  const zsplitstate& k = e.first;
  int p = k.restpos;
  int end = k.cmdtextlen;
  if (p < 1 || end > static_cast<int>(e.text.size())) return false;
  while (end >= p && e.text[static_cast<size_t>(end - 1)] == ' ') --end;
  if (end < p || end - p >= 4) return false;
  int v = 0;
  for (int i = p; i <= end; ++i) {
    const char c = e.text[static_cast<size_t>(i - 1)];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *n = static_cast<int16_t>(v);
  return true;
}

}  // namespace

void setfastlines(uint8_t on) { gfastoff = on ? 0 : 1; }
long fastlinecount() { return gfastcount; }

void beginslowline() {
  stmtcachebegin();
  glastread.index = -1;
}

void noteslowline(uint8_t filecode, bool ran) {
  const zlastread r = glastread;
  if (r.index < 0 || r.filecode != filecode || filecode == 0) return;
  zlineimage& img = glineimages[filecode];
  if (img.fillgen != r.fillgen || static_cast<size_t>(r.index) >= img.lines.size()) return;
  zlineentry& e = img.lines[static_cast<size_t>(r.index)];
  zfastline& f = e.fast;
  if (f.kind != kFastUnknown) return;
  const zsplitstate& k = e.first;
  if (!k.known || e.lines != 1 || k.stmtstart != 1 || k.scanpos < static_cast<int>(e.text.size())) return;
  const zwork_tag* w = gwork;
  f.kind = kFastNever;
  f.line = w->curlinenum;
  f.execlevel = w->execlevel;
  f.doc = getcurdoc();
  zfilecode* fc = filecodeentry(filecode);
  const int slot = fc != nullptr ? fc->slot : 0;
  if (slot < 1 || slot > kIoSlots) return;
  f.channel = w->store.slots[slot].channel;
  switch (k.cmdcode) {
    case VERB_SET:
    case VERB_IF: {
      if (!ran) {
        f.kind = kFastUnknown;  // known once it runs
        return;
      }
      const bool isif = k.cmdcode == VERB_IF;
      std::string code;
      if (!stmtcachelast(isif ? kStmtLogical : kStmtCommand, isif ? 0 : 1, &code, &f.start)) return;
      if (!decodecode(code, isif ? 1 : 0, &f)) return;
      takeafter(&f);
      if (f.cmdtext != textafter(e, isif) || f.stmtstart != k.stmtstart || f.stmtlen != k.stmtlen ||
          f.scanpos != k.scanpos)
        return;
      if (isif && k.restpos <= 0) return;
      f.kind = isif ? kFastIf : kFastSet;
      return;
    }
    case VERB_LABEL:
    case VERB_GOTO:
      if (plainnumber(e, &f.label)) {
        f.haslabel = 1;
        f.kind = kFastBlock;
      }
      return;
    case VERB_ENDIF:
      if (k.restpos == 0) f.kind = kFastBlock;
      return;
    default:
      return;
  }
}

namespace {

// Takes the remembered line e as readfilestatement would (line counters,
// slot text, the file code made current), except the channel, which the
// caller moves past the line before anything reads it, and the statement's
// split, which the caller takes.
inline void takeline(zwork_tag* w, uint8_t filecode, zioslot* slot, zexeclevel* lv, const zlineentry& e) {
  zblockstore& s = w->store;
  s.curfilecode = filecode;
  slot->stamp = ++s.usecounter;
  const int16_t line = static_cast<int16_t>(slot->linecounter + 1);
  slot->linecounter = line;
  slot->stmtline = line;
  w->curlinenum = line;
  lv->codepos = line;
  const size_t n = e.text.size();
  copyshort(slot->text, e.text.data(), n);
  slot->textlen = static_cast<int16_t>(n);
}

// The remembered line the channel od delivers next (-1: none).
inline int32_t lineatchannel(const zlineimage& img, const zopendevice* od) {
  if (!channelmarkable(od) || od->fillgen != img.fillgen) return -1;
  const int32_t r = od->readindex;
  if (r < 0 || static_cast<size_t>(r) >= img.byindex.size()) return -1;
  const int32_t i = img.byindex[static_cast<size_t>(r)] - 1;
  if (i < 0 || !channelatmark(od, img.lines[static_cast<size_t>(i)].start)) return -1;
  return i;
}

// The remembered line that starts where e ends, linked on first use.
inline int32_t lineafter(uint8_t filecode, zlineentry& e) {
  if (e.next == 0) {
    const int32_t i = rememberedlineat(filecode, e.end);
    if (i < 0) return -1;
    e.next = i + 1;
  }
  return e.next - 1;
}

}  // namespace

bool runfastline(uint8_t filecode, uint8_t* done) {
  zwork_tag* w = gwork;
  if (gfastoff != 0 || !msgok()) return false;
  zfilecode* fc = filecodeentry(filecode);
  if (fc == nullptr || fc->type != kFileText || fc->slot < 1 || fc->slot > kIoSlots) return false;
  zioslot* slot = &w->store.slots[fc->slot];
  zdevice* chan = slot->channel;
  if (slot->owner != filecode || chan == nullptr || w->scanpos < slot->textlen) return false;
  zlineentry* e = nextrememberedline(filecode, slot);
  if (e == nullptr) return false;
  // From here on only these statements run, one after the other: nothing
  // else reads or moves the channel, changes a mode, the document or the
  // execution level, or compiles. So the modes, the compile position and
  // the document are looked at once, the next line is followed by its link
  // (all lines of the image are of the channel's buffer, as its fill
  // generation proves), the channel is moved past the line taken last only
  // before a jump and at the end, and the lexer state a SET or IF leaves is
  // put only where a block verb or the caller can see it.
  zlineimage& img = glineimages[filecode];
  zopendevice* od = chan->open;
  zdoc_tag* const doc = getcurdoc();
  zexeclevel* lv = &w->execlevels[w->execlevel];
  int quiet = -1;  // not looked at yet
  bool havestart = false;
  zcompilepos start{};
  const zlineentry* last = nullptr;   // the line taken last
  bool behind = false;                // the channel is not yet past last
  const zfastline* pending = nullptr; // SET or IF whose lexer state is not put yet
  long hits = 0;
  long count = 0;
  for (;;) {
    zfastline& f = e->fast;
    // (A line gets a fast kind only when it is one whole line with a known split.)
    if (f.kind < kFastSet || f.line != slot->linecounter + 1 || f.channel != chan) break;
    if (f.kind == kFastBlock) {
      // Only a jump can make a run endless: a break request ends the run
      // before it, and the step reports it.
      if (e->first.cmdcode == VERB_GOTO && stoprequested(w)) break;
      // The block verbs take their split as readcommand leaves it and run
      // as nextcommand runs them.
      if (pending != nullptr) {
        putextras(*pending);
        pending = nullptr;
      }
      takeline(w, filecode, slot, lv, *e);
      takesplit(e->first, slot->text);
      last = e;
      behind = true;
      *done = 0;
      ++count;
      const int32_t verb = e->first.cmdcode;
      if (verb == VERB_GOTO) {
        if (!skipping()) {
          movetochannelmark(od, e->end);
          behind = false;
          rungotonumber(f.label);
          if (!msgok()) break;
          // The jump moved the channel (or left it for a label search).
          const int32_t i = lineatchannel(img, od);
          if (i < 0) break;
          e = &img.lines[static_cast<size_t>(i)];
          continue;
        }
      } else if (verb == VERB_LABEL) {
        runlabelnumber(f.label);
      } else {
        runblockverb(done);
        lv = &w->execlevels[w->execlevel];
      }
      if (*done != 0 || !msgok()) break;
    } else {
      if (skipping() || doc == nullptr || f.doc != doc || f.execlevel != w->execlevel) break;
      if (quiet < 0) quiet = stmtcachequiet() ? 1 : 0;
      if (quiet == 0) break;
      if (!havestart) {
        start = compilestartnow();
        havestart = true;
      }
      if (!samepos(start, f.start)) break;
      if (f.kind == kFastIf && gcontrol.count >= kControlLevels) break;
      int level = w->execlevel;
      if (level < 0) level = 0;
      if (level >= kExecLevels) level = kExecLevels - 1;
      if (!runops(f, doc, static_cast<int16_t>(level))) break;
      takeline(w, filecode, slot, lv, *e);
      last = e;
      behind = true;
      pending = &f;
      if (f.kind == kFastIf) {
        w->parsedcmd.cmdcode = e->first.cmdcode;
        pushcontrol();
        // The condition was compiled with the verb blanked out.
        copyshort(w->cmdtext, f.cmdtext.data(), f.cmdtext.size());
        zparsedcmd& pc = w->parsedcmd;
        const float v = pc.values[pc.valuecount];
        popcmdvalue();
        if (v == 0.0f) gcontrol.skip = kSkipToElse;
      } else {
        const int16_t n = e->first.stmtlen;
        if (n > 0) copyshort(w->cmdtext, slot->text, static_cast<size_t>(n));
      }
      if (f.localnamecount != 0) {
        // Names the statement left declared make the next one compile
        // differently: the modes are looked at again.
        putextras(f);
        quiet = -1;
      }
      w->curopcode = 0;
      *done = 0;
      ++hits;
      ++count;
    }
    const int32_t i = lineafter(filecode, *e);
    if (i < 0) break;
    e = &img.lines[static_cast<size_t>(i)];
  }
  if (pending != nullptr) putafter(*pending);
  if (behind) movetochannelmark(od, last->end);
  stmtcachenotehits(hits);
  gfastcount += count;
  return last != nullptr;
}
