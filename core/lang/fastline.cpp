#include "core/lang/fastline.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/func/builtins.h"
#include "core/func/procvars.h"
#include "core/lang/blockstore.h"
#include "core/lang/compilecmd.h"
#include "core/lang/controllevels.h"
#include "core/lang/icode.h"
#include "core/lang/linememory.h"
#include "core/lang/longstr.h"
#include "core/lang/longstrnodes.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/stmtcache.h"
#include "core/lang/varstore.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "core/model/varname.h"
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
inline bool isoperator(zfastopkind k) { return k >= kFastAdd && k <= kFastGe; }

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

inline bool istextvalue(zfastopkind k) { return k == kFastPushText || k == kFastLoadText; }

// Whether f's operations are one joined text stored (see zfastline).
bool textchainof(const zfastline& f, int results) {
  const std::vector<zfastop>& o = f.ops;
  const size_t n = o.size();
  if (results != 0 || n < 2 || !istextvalue(o[0].kind) || o[n - 1].kind != kFastStoreText) return false;
  for (size_t i = 1; i + 1 < n; ++i) {
    if (o[i].kind == kFastAppendText) continue;
    if (!istextvalue(o[i].kind) || i + 2 >= n || o[i + 1].kind != kFastJoin) return false;
    ++i;
  }
  return true;
}

// The operator of a built-in operator's function, or the call of a function
// that works on the value stacks alone; false for any other function.
bool functionop(int function, zfastop* o) {
  switch (function) {
    case OP_ADD: o->kind = kFastAdd; return true;
    case OP_SUB: o->kind = kFastSub; return true;
    case OP_MULT: o->kind = kFastMult; return true;
    case OP_DIV: o->kind = kFastDiv; return true;
    case OP_EQ: o->kind = kFastEq; return true;
    case OP_NE: o->kind = kFastNe; return true;
    case OP_LT: o->kind = kFastLt; return true;
    case OP_LE: o->kind = kFastLe; return true;
    case OP_GT: o->kind = kFastGt; return true;
    case OP_GE: o->kind = kFastGe; return true;
    case OP_TCONCAT: o->kind = kFastJoin; return true;
    default: break;
  }
  if (function == kNoFunction || !builtinonvalues(function)) return false;
  o->kind = kFastCall;
  o->key = function;
  return true;
}

// The code of a statement as fast operations: only what the interpreter
// runs on the value stacks (constants, texts, real and text variables of
// one key, operators, functions that work on the values alone), at most one
// store as the last operation, ending in its end instruction. results: the
// values an IF's condition leaves (1), none for a SET (0).
bool decodecode(const std::string& code, int results, zfastline* f) {
  f->ops.clear();
  f->texts.clear();
  f->procvars = 0;
  f->textchain = 0;
  int depth = 0;  // values pushed, while only reals are pushed and combined
  int maxdepth = 0;
  bool plain = true;  // reals and operators only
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
      if (i != code.size() || f->ops.empty()) return false;
      if (plain && depth != results) return false;
      f->maxdepth = plain ? maxdepth : 0;
      f->chainlength = plain ? chainof(*f, results) : 0;
      f->textchain = textchainof(*f, results) ? 1 : 0;
      f->binary = f->chainlength == 3 && f->procvars == 0 ? 1 : 0;
      if (f->binary != 0) f->binop = f->ops[2].kind;
      return true;
    }
    if (stored) return false;  // a store must not be undone by a later failure
    int32_t key = 0;
    switch (op) {
      case kOpPush0: o.kind = kFastPush; o.value = 0.0f; break;
      case kOpPush1: o.kind = kFastPush; o.value = 1.0f; break;
      case kOpPush2: o.kind = kFastPush; o.value = 2.0f; break;
      case kOpPushHuge: o.kind = kFastPush; o.value = 1e11f; break;
      case kOpPushByte: o.kind = kFastPush; o.value = static_cast<float>(d[1]); break;
      case kOpPushShort: o.kind = kFastPush; o.value = static_cast<float>(get16(d + 1)); break;
      case kOpPushHundredths:
        o.kind = kFastPush;
        o.value = static_cast<float>(get16(d + 1)) / 100.0f;
        break;
      case kOpPushFloat: {
        uint32_t bits = static_cast<uint32_t>(get32(d + 1));
        float v;
        std::memcpy(&v, &bits, sizeof v);
        o.kind = kFastPush;
        o.value = v;
        break;
      }
      case kOpPushEmptyText:
      case kOpPushText:
      case kOpAppendText: {
        const int n = op == kOpPushEmptyText ? 0 : d[1];
        o.kind = op == kOpAppendText ? kFastAppendText : kFastPushText;
        o.key = static_cast<int32_t>(f->texts.size());
        o.length = static_cast<int16_t>(n);
        f->texts.append(reinterpret_cast<const char*>(d + 2), static_cast<size_t>(n));
        break;
      }
      case 130:
        // A real process variable is read when the operations run; one
        // that has no value there (it may fail or read a device) sends the
        // statement to its code.
        if (d[1] < 1 || d[1] > kProcVarNumbers) return false;
        o.kind = kFastProcVar;
        o.key = d[1];
        f->procvars = 1;
        break;
      case 155: o.kind = kFastLoad; o.key = get32(d + 1); break;
      case 156: o.kind = kFastLoadText; o.key = get32(d + 1); break;
      case 157: o.kind = kFastStore; o.key = get32(d + 1); break;
      case 158: o.kind = kFastStoreText; o.key = get32(d + 1); break;
      case 175:
      case 176:
      case 177: {
        if (d[1] != 4) return false;  // a path or a relative name
        key = get32(d + 2);
        // Defining an "&" name looks no lower than the definition floor.
        if (op == 177 && key >= 0) return false;
        const int32_t kind = varnamekind(key);
        if (kind != VARKIND_REAL && kind != VARKIND_TEXT) return false;
        const bool text = kind == VARKIND_TEXT;
        if (op == 175) o.kind = text ? kFastLoadText : kFastLoad;
        else o.kind = text ? kFastStoreText : kFastStore;
        o.key = key;
        break;
      }
      default:
        if (!((op >= 16 && op <= 52) || (op >= 259 && op <= 499) || (op >= 1300 && op <= 1334))) return false;
        if (!functionop(functionofcode(op), &o)) return false;
        break;
    }
    if (o.kind == kFastLoad || o.kind == kFastStore) {
      if (varnamekind(o.key) != VARKIND_REAL) return false;
    } else if (o.kind == kFastLoadText || o.kind == kFastStoreText) {
      if (varnamekind(o.key) != VARKIND_TEXT) return false;
    }
    if (o.kind == kFastStore || o.kind == kFastStoreText) {
      stored = true;
      if (o.kind == kFastStoreText) plain = false;
      else if (plain && --depth < 0) return false;
    } else if (isvalue(o.kind)) {
      if (plain && ++depth > maxdepth) maxdepth = depth;
    } else if (isoperator(o.kind)) {
      if (plain && --depth < 1) return false;
    } else {
      plain = false;
    }
    f->ops.push_back(o);
  }
  return false;
}

inline zvarslot* slotof(zfastop& o, zdoc_tag* doc, int16_t level) {
  zslotref& r = o.ref;
  const int16_t want = o.key < 0 ? static_cast<int16_t>(-1) : level;
  if (r.gen == gvarstoregen && r.doc == doc && r.level == want) return r.slot;
  return resolveslotref(&r, doc, o.key,
                        o.kind == kFastLoadText || o.kind == kFastStoreText ? VARKIND_TEXT : VARKIND_REAL);
}

inline float operandof(const zfastop& o) { return o.kind == kFastPush ? o.value : o.ref.slot->real; }

// The value of any operand, a process variable read in place; false when
// that one has no value that can be read so.
inline bool readoperand(const zfastop& o, float* v) {
  if (o.kind != kFastProcVar) {
    *v = operandof(o);
    return true;
  }
  float value = 0.0f;
  if (!pvrealvalue(o.key, &value)) return false;
  *v = value;
  return true;
}

// One operator of the interpreter on a and b; false when it would fail
// (division beyond the range it allows).
[[gnu::always_inline]] inline bool apply(zfastopkind k, float a, float b, float* r) {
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

// The operations on the value stacks, for any code decodecode takes: each
// step as the interpreter takes it. False, with the stacks, the message and
// every variable as they were, when a step would fail or is not one that
// cannot fail here (the statement then runs its code and meets the failure
// there).
bool runstack(zfastline& f, const std::string& texts, int results) {
  zwork_tag* w = gwork;
  zparsedcmd& pc = w->parsedcmd;
  const int16_t vc0 = pc.valuecount;
  const int16_t tc0 = pc.textcount;
  const int16_t tl0 = pc.textlen;
  const int16_t tm0 = pc.textmark;
  const int16_t vm0 = pc.valuemark;
  float* v = pc.values;
  int n = vc0;
  bool ok = true;
  for (zfastop& o : f.ops) {
    switch (o.kind) {
      case kFastPush:
      case kFastLoad:
        if (n >= kMaxCmdValues) {
          ok = false;
          break;
        }
        v[++n] = o.kind == kFastPush ? o.value : o.ref.slot->real;
        break;
      case kFastProcVar: {
        float value = 0.0f;
        if (n >= kMaxCmdValues || !readoperand(o, &value)) {
          ok = false;
          break;
        }
        v[++n] = value;
        break;
      }
      case kFastStore:
        // The one store comes last: its value must be the statement's own.
        if (n <= vc0) {
          ok = false;
          break;
        }
        o.ref.slot->real = v[n--];
        break;
      case kFastPushText:
      case kFastAppendText: {
        const char* t = texts.data() + o.key;
        const int len = o.length;
        if (o.kind == kFastAppendText && pc.textcount > 0) {
          if (len > kCmdTextStoreSize - pc.textlen) {
            ok = false;
            break;
          }
          copyshort(pc.textstore + pc.textlen, t, static_cast<size_t>(len));
          pc.textlen = static_cast<int16_t>(pc.textlen + len);
          break;
        }
        if (pc.textcount >= kMaxCmdTexts || len > kCmdTextStoreSize - pc.textlen) {
          ok = false;
          break;
        }
        ++pc.textcount;
        pc.textstart[pc.textcount] = pc.textlen;
        copyshort(pc.textstore + pc.textlen, t, static_cast<size_t>(len));
        pc.textlen = static_cast<int16_t>(pc.textlen + len);
        break;
      }
      case kFastLoadText: {
        const int room = kCmdTextStoreSize - pc.textlen;
        const int len = pc.textcount < kMaxCmdTexts
                            ? copylongtext(o.ref.slot->text, pc.textstore + pc.textlen,
                                           room < kVarTextSize ? room : kVarTextSize)
                            : -1;
        if (len < 0) {
          ok = false;
          break;
        }
        ++pc.textcount;
        pc.textstart[pc.textcount] = pc.textlen;
        pc.textlen = static_cast<int16_t>(pc.textlen + len);
        break;
      }
      case kFastStoreText: {
        if (pc.textcount <= tc0) {
          ok = false;
          break;
        }
        const int start = pc.textstart[pc.textcount];
        const int len = pc.textlen - start;
        if (len > 4095) {
          ok = false;
          break;
        }
        setlongstr(&o.ref.slot->text, pc.textstore + start, len);
        pc.textlen = static_cast<int16_t>(start);
        --pc.textcount;
        if (pc.textmark > pc.textcount) pc.textmark = pc.textcount;
        break;
      }
      case kFastJoin:
        // The lower text runs on to the end of the top one.
        if (pc.textcount <= tc0 + 1) {
          ok = false;
          break;
        }
        --pc.textcount;
        break;
      case kFastCall: {
        pc.valuecount = static_cast<int16_t>(n);
        char code[6];
        std::memcpy(code, w->messagecode, sizeof code);
        callbuiltin(o.key);
        if (!msgok()) {
          std::memcpy(w->messagecode, code, sizeof code);
          ok = false;
          break;
        }
        n = pc.valuecount;
        break;
      }
      default:
        if (n < vc0 + 2 || !apply(o.kind, v[n - 1], v[n], &v[n - 1])) {
          ok = false;
          break;
        }
        --n;
        break;
    }
    if (!ok) break;
  }
  if (ok && results > 0 && n < vc0 + results) ok = false;
  if (!ok) {
    pc.valuecount = vc0;
    pc.textcount = tc0;
    pc.textlen = tl0;
    pc.textmark = tm0;
    pc.valuemark = vm0;
    return false;
  }
  pc.valuecount = static_cast<int16_t>(n);
  // Values popped by the statement never fall below those it found.
  if (pc.valuemark > vc0) pc.valuemark = vc0;
  return true;
}

// runstack for a text chain: the texts joined where the stack would join
// them, the store, the stacks left as the statement leaves them. Anything
// the stack would refuse (too many texts, no room, a text too long to
// store) runs the stack, which meets it step by step.
[[gnu::noinline]] bool runtextchain(zfastline& f) {
  zparsedcmd& pc = gwork->parsedcmd;
  const int16_t tc0 = pc.textcount;
  if (tc0 + 2 > kMaxCmdTexts) return runstack(f, f.texts, 0);
  char* const base = pc.textstore + pc.textlen;
  const int room = kCmdTextStoreSize - pc.textlen;
  int len = 0;
  const zfastop* o = f.ops.data();
  const zfastop* const store = o + f.ops.size() - 1;
  for (; o < store; ++o) {
    if (o->kind == kFastJoin) continue;
    int n;
    if (o->kind == kFastLoadText) {
      const int left = room - len;
      n = copylongtextnow(o->ref.slot->text, base + len, left < kVarTextSize ? left : kVarTextSize);
      if (n < 0) return runstack(f, f.texts, 0);
    } else {
      n = o->length;
      if (n > room - len) return runstack(f, f.texts, 0);
      copyshort(base + len, f.texts.data() + o->key, static_cast<size_t>(n));
    }
    len += n;
  }
  if (len > 4095) return runstack(f, f.texts, 0);
  zlongstring** text = &store->ref.slot->text;
  if (!setlongstrinplace(*text, base, len)) setlongstr(text, base, len);
  if (pc.textmark > tc0) pc.textmark = tc0;
  if (pc.valuemark > pc.valuecount) pc.valuemark = pc.valuecount;
  return true;
}

// The running value of a chain that reads process variables, and the
// operand of its last operator; false when one has no value read in place.
bool readchain(const zfastop* o, const zfastop* end, float* result, float* lastoperand) {
  float acc = 0.0f;
  float last = 0.0f;
  if (!readoperand(*o, &acc)) return false;
  for (++o; o < end; o += 2)
    if (!readoperand(o[0], &last) || !apply(o[1].kind, acc, last, &acc)) return false;
  *result = acc;
  *lastoperand = last;
  return true;
}

// runops for operations whose refs were found good in this run.
[[gnu::always_inline]] inline bool runfound(zfastline& f, int results) {
  zparsedcmd& pc = gwork->parsedcmd;
  if (pc.valuecount + f.maxdepth > kMaxCmdValues) return false;
  if (f.binary != 0) {
    // One operator on two values, the commonest chain: the running value
    // and the operand above it where the stack leaves them.
    const int16_t vc0 = pc.valuecount;
    const float b = *f.operand[1];
    float acc = 0.0f;
    if (!apply(f.binop, *f.operand[0], b, &acc)) return false;
    pc.values[vc0 + 1] = acc;
    pc.values[vc0 + 2] = b;
    if (results == 0) {
      *f.result = acc;
    } else {
      pc.valuecount = static_cast<int16_t>(vc0 + 1);
    }
    if (pc.valuemark > vc0) pc.valuemark = vc0;
    return true;
  }
  if (f.chainlength == 0) return f.textchain != 0 ? runtextchain(f) : runstack(f, f.texts, results);
  const int16_t vc0 = pc.valuecount;
  float* v = pc.values;
  // No operation takes more values than were pushed before it, so the count
  // never falls below where it started: that is the lowest for the mark.
  // A chain keeps one running value where the stack keeps it, and the
  // operand of its last operator above it.
  const zfastop* o = f.ops.data();
  const zfastop* end = o + f.chainlength;
  float acc = 0.0f;
  float last = 0.0f;
  if (f.procvars == 0) {
    // (One operator on two values runs above, from its operands' places.)
    acc = operandof(*o);
    for (++o; o < end; o += 2) {
      last = operandof(o[0]);
      if (!apply(o[1].kind, acc, last, &acc)) return false;
    }
  } else if (!readchain(o, end, &acc, &last)) {
    return false;
  }
  v[vc0 + 1] = acc;
  if (f.chainlength > 1) v[vc0 + 2] = last;
  // A SET's chain is followed by its store, an IF's condition is the chain.
  if (results == 0) {
    end->ref.slot->real = acc;
  } else {
    pc.valuecount = static_cast<int16_t>(vc0 + 1);
  }
  if (pc.valuemark > vc0) pc.valuemark = vc0;
  return true;
}

// Runs the operations on the value stacks as the interpreter would; false,
// with no variable changed, when the interpreter would report a failure or
// take its general path (which then pushes the same values again).
bool runops(zfastline& f, zdoc_tag* doc, int16_t level, int results, uint32_t serial) {
  // Within one run the variable store changes only through code that runs
  // (which starts the run's looks again): refs found good once stay good.
  if (f.refrun != serial) {
    if (f.refgen != gvarstoregen || f.refdoc != doc || f.reflevel != level) {
      for (zfastop& o : f.ops)
        if ((o.kind == kFastLoad || o.kind == kFastStore || o.kind == kFastLoadText || o.kind == kFastStoreText) &&
            slotof(o, doc, level) == nullptr)
          return false;
      f.refgen = gvarstoregen;
      f.refdoc = doc;
      f.reflevel = level;
      // The slots change only here: the operands' places follow them.
      if (f.binary != 0) {
        for (int i = 0; i < 2; ++i) {
          zfastop& o = f.ops[static_cast<size_t>(i)];
          f.operand[i] = o.kind == kFastPush ? &o.value : &o.ref.slot->real;
        }
        f.result = results == 0 ? &f.ops[3].ref.slot->real : nullptr;
      }
    }
    f.refrun = serial;
  }
  return runfound(f, results);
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
inline void putextras(const zcompilestate& s) {
  zwork_tag* w = gwork;
  w->errorcolumn = s.errorcolumn;
  w->localnamecount = s.localnamecount;
  w->listvarcount = s.listvarcount;
  w->exprcoordcount = s.exprcoordcount;
  w->handlespan[0] = s.handlespan[0];
  w->handlespan[1] = s.handlespan[1];
}

// The statement's place in its line, as readcommand split it.
inline void putplace(const zsplitstate& k) {
  zwork_tag* w = gwork;
  w->stmtlen = k.stmtlen;
  w->stmtstart = k.stmtstart;
  w->scanpos = k.scanpos;
}

// The command text, lexer and compile state a statement left whose kept
// code ran as operations.
void putafter(const zfastline& f, const zsplitstate& k) {
  const zcompilestate& s = f.kept.state;
  zwork_tag* w = gwork;
  copyshort(w->cmdtext, f.kept.text.data(), f.kept.text.size());
  w->cmdtextlen = s.cmdtextlen;
  w->wordstart = s.wordstart;
  w->wordend = s.wordend;
  w->wordlen = s.wordlen;
  w->restpos = s.restpos;
  w->nextpos = s.nextpos;
  w->parsedcmd.cmdcode = s.cmdcode;
  putextras(s);
  putplace(k);
}

// Runs a statement's kept code as compilecmd runs a statement it compiled
// (or found in the cache): the code put where it was compiled, the state
// compiling left, the run, *done as compilecmd leaves it, the compile
// position put back. False when the run failed.
bool runkept(const zkeptstatement& k, uint8_t* done) {
  zwork_tag* w = gwork;
  const zcompilepos saved = savecompilepos();
  std::memcpy(pagedata(k.start.page) + k.start.offset, k.code.data(), k.code.size());
  putcompilestate(k);
  *done = 1;
  stmtcacheenter();
  int32_t pos = k.start.pos;
  runicode(0, 0, &pos, k.start.page);
  stmtcacheleave();
  if (w->curopcode == kOpEnd && msgok()) {
    w->curopcode = 0;
    *done = 0;
  }
  restorecompilepos(saved);
  return msgok();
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

// One whole statement on one line, split and its verb found.
inline bool wholeline(const zlineentry& e) {
  const zsplitstate& k = e.first;
  return k.known && e.lines == 1 && k.stmtstart == 1 && k.scanpos >= static_cast<int>(e.text.size());
}

// The block verbs that run from their split alone (IF while a skip is in
// progress, else its condition runs first).
inline bool splitblockverb(int32_t verb) {
  switch (verb) {
    case VERB_IF: case VERB_ELSE: case VERB_ENDIF: case VERB_TRY: case VERB_RECOVER: case VERB_ENDTRY:
    case VERB_LABEL: case VERB_GOTO:
      return true;
    default:
      return false;
  }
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
  if (!wholeline(e)) return;
  const zsplitstate& k = e.first;
  // The other block verbs run from their split; a statement passed over by
  // a skip is known once it runs.
  const bool isif = k.cmdcode == VERB_IF;
  if ((!isif && isblockverb(k.cmdcode)) || !ran) return;
  const zwork_tag* w = gwork;
  zfilecode* fc = filecodeentry(filecode);
  const int slot = fc != nullptr ? fc->slot : 0;
  if (slot < 1 || slot > kIoSlots) return;
  const void* channel = w->store.slots[slot].channel;
  const void* doc = getcurdoc();
  const zkeptstatement* kept = stmtcachelast(isif ? kStmtLogical : kStmtCommand);
  zfastline& f = e.fast;
  if (f.kind != kFastUnknown && f.line == w->curlinenum && f.execlevel == w->execlevel && f.doc == doc &&
      f.channel == channel) {
    // Kept for this document, level and place already: taken again only
    // when the statement now compiled elsewhere, or compiled now where it
    // could not be kept before.
    if (kept == nullptr || (f.kind != kFastNever && samepos(kept->start, f.kept.start))) return;
  }
  f = zfastline{};
  f.kind = kFastNever;
  f.line = w->curlinenum;
  f.execlevel = w->execlevel;
  f.doc = doc;
  f.channel = channel;
  if ((isif && k.restpos <= 0) || kept == nullptr) return;
  // The statement compiled is the line's own: its text as the reader split
  // it (an IF's verb blanked out before its condition compiles).
  std::string text = e.text.substr(0, static_cast<size_t>(k.cmdtextlen > 0 ? k.cmdtextlen : 0));
  if (isif)
    for (int p = k.wordstart; p < k.wordend && p <= k.cmdtextlen; ++p)
      if (p >= 1) text[static_cast<size_t>(p - 1)] = ' ';
  if (kept->key != text) return;
  f.kept = *kept;
  if (isif || k.cmdcode == VERB_SET) f.decoded = decodecode(f.kept.code, isif ? 1 : 0, &f) ? 1 : 0;
  f.kind = isif ? kFastIf : f.decoded != 0 ? kFastSet : kFastCode;
}

namespace {

// What a line does in a run, from its split (zlineentry::use).
enum : uint8_t { kUseUnknown = 0, kUseBlank, kUseStatement, kUseBlock, kUseIf, kUseNone };

uint8_t lineuse(zlineentry& e) {
  const zsplitstate& k = e.first;
  uint8_t use = kUseNone;
  if (k.blank) {
    use = kUseBlank;
  } else if (!wholeline(e)) {
    return kUseUnknown;  // its split may become known later
  } else if (k.cmdcode == VERB_IF) {
    use = kUseIf;
  } else if (splitblockverb(k.cmdcode)) {
    use = kUseBlock;
  } else if (!isblockverb(k.cmdcode)) {
    use = kUseStatement;
  }
  e.use = use;
  return use;
}

// What the state of the statement taken last comes from (zrun::state).
enum : uint8_t { kStateCompiled = 1, kStateSplit, kStateBlank };

// A run of fast lines and what it puts only where it can be seen: the line
// counters, the slot's text and use stamp (for the lines taken since they
// were put), the channel (past the line taken last), a statement's text
// and lexer state.
struct zrun {
  zwork_tag* w;
  uint8_t filecode;
  zioslot* slot;
  zopendevice* od;
  zexeclevel* lv;
  int16_t line;                      // the line taken last
  int16_t putline;                   // the line the counters were put for (line: nothing to put)
  int16_t codepos = 0;               // line of the last statement taken, when not put yet
  const zlineentry* slotline = nullptr;  // the line whose text the slot holds (null: not known)
  // Lines taken since the slot's stamp was put: those taken since the run
  // stood at stampline, and stampextra for those before it last moved the
  // line counter by a jump or a restart (taking a line then costs nothing
  // but the line's own count).
  int16_t stampline = 0;
  int stampextra = 0;
  // The line taken last; null after a jump or a verb's code, when the
  // slot's text and the channel are where that left them (took: lines
  // were taken before).
  const zlineentry* last = nullptr;
  bool took = false;
  // The channel stands past chanline (last: nothing to put), or at a jump's
  // line when jumpmark is set.
  const zlineentry* chanline = nullptr;
  const zchanmark* jumpmark = nullptr;
  // The state of the statement taken last, when not put yet: the extras
  // of the last statement that compiled, and the line of the last
  // statement, whose text and lexer state are its split, with what
  // compiling left when it compiled (statekind).
  const zcompilestate* extras = nullptr;
  const zlineentry* state = nullptr;
  uint8_t statekind = 0;
  // Statements taken from the statement cache, and the other lines run;
  // kept here with the rest of the run's state rather than in registers the
  // loop needs for its lines.
  long hits = 0;
  long count = 0;
};

// Takes the remembered line e as readfilestatement would: the line counters,
// the slot's text and stamp and the channel when put (putlines, putslot,
// putchannel). statement: the line holds one (the level's code position
// becomes the line); a line without one is passed over by the reader.
[[gnu::always_inline]] inline void takeline(zrun& r, bool statement, const zlineentry& e) {
  ++r.line;
  if (statement) r.codepos = r.line;
  r.last = &e;
}

// The line counters as reading the lines taken left them.
[[gnu::always_inline]] inline void putlines(zrun& r) {
  if (r.line == r.putline) return;
  r.slot->linecounter = r.line;
  r.slot->stmtline = r.line;
  r.w->curlinenum = r.line;
  if (r.codepos != 0) r.lv->codepos = r.codepos;
  r.codepos = 0;
  r.putline = r.line;
}

// The slot as reading the lines taken left it: the counters, its text, the
// file code made current and used once per line.
[[gnu::always_inline]] inline void putslot(zrun& r) {
  putlines(r);
  if (r.last != r.slotline) {
    const size_t n = r.last->text.size();
    copyshort(r.slot->text, r.last->text.data(), n);
    r.slot->textlen = static_cast<int16_t>(n);
    r.slotline = r.last;
  }
  // Line numbers wrap as the counters do: the lines taken are the
  // difference modulo the counter's range.
  const int stamps = r.stampextra + static_cast<uint16_t>(r.line - r.stampline);
  if (stamps > 0) {
    zblockstore& s = r.w->store;
    s.curfilecode = r.filecode;
    s.usecounter += static_cast<uint32_t>(stamps);
    r.slot->stamp = s.usecounter;
    r.stampextra = 0;
    r.stampline = r.line;
  }
}

[[gnu::always_inline]] inline void putchannel(zrun& r) {
  if (r.last != r.chanline) {
    movetochannelmark(r.od, r.last->end);
    r.chanline = r.last;
    r.jumpmark = nullptr;
  } else if (r.jumpmark != nullptr) {
    movetochannelmark(r.od, *r.jumpmark);
    r.jumpmark = nullptr;
  }
}

// The run goes on from line after code or a verb that the counters and
// the slot were put for left the counters there: the channel is put (no
// verb reads it), and what the slot and the channel hold is no longer that
// of a line the run knows, so the next line taken, even one taken before,
// puts its own.
[[gnu::always_inline]] inline void restartat(zrun& r, int16_t line) {
  putchannel(r);
  r.stampextra += static_cast<uint16_t>(r.line - r.stampline);
  r.line = line;
  r.stampline = line;
  r.putline = line;
  r.took = true;
  r.last = nullptr;
  r.slotline = nullptr;
  r.chanline = nullptr;
}

// The command text and lexer state as the statements taken left them.
[[gnu::always_inline]] inline void putstate(zrun& r) {
  if (r.extras != nullptr) {
    putextras(*r.extras);
    r.extras = nullptr;
  }
  const zlineentry* e = r.state;
  if (e == nullptr) return;
  if (r.statekind == kStateCompiled) {
    putafter(e->fast, e->first);
  } else {
    zwork_tag* w = r.w;
    const int32_t code = w->parsedcmd.cmdcode;
    takesplit(e->first, e->text.data());
    if (r.statekind == kStateBlank) w->parsedcmd.cmdcode = code;
  }
  r.state = nullptr;
}

// A line whose statement (or lack of one) sets the lexer state by its split
// alone; the verb looked up is current at once.
[[gnu::always_inline]] inline void notesplit(zrun& r, const zlineentry& e, bool blank) {
  r.state = &e;
  r.statekind = blank ? kStateBlank : kStateSplit;
  if (!blank) {
    r.w->parsedcmd.cmdcode = e.first.cmdcode;
    r.w->restpos = e.first.restpos;
  }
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

// The remembered line that starts where e ends, linked on first use (null:
// none).
[[gnu::noinline]] zlineentry* linkafter(uint8_t filecode, zlineentry& e) {
  const int32_t i = rememberedlineat(filecode, e.end);
  if (i < 0) return nullptr;
  zlineentry* n = glineimages[filecode].lines.data() + i;
  e.next = static_cast<int32_t>(reinterpret_cast<char*>(n) - reinterpret_cast<char*>(&e));
  return n;
}

// The line after e, by its link: false when there is none.
[[gnu::always_inline]] inline bool nextline(uint8_t filecode, zlineentry*& e) {
  if (e->next != 0) {
    e = reinterpret_cast<zlineentry*>(reinterpret_cast<char*>(e) + e->next);
    return true;
  }
  zlineentry* n = linkafter(filecode, *e);
  if (n == nullptr) return false;
  e = n;
  return true;
}

// A statement of e whose operations ran: taken as its compile would leave
// it, an IF's condition deciding the branch.
[[gnu::always_inline]] inline void tookops(zrun& r, const zlineentry& e, bool isif) {
  zwork_tag* w = r.w;
  const zfastline& f = e.fast;
  ++r.hits;
  takeline(r, true, e);
  r.extras = &f.kept.state;
  r.state = &e;
  r.statekind = kStateCompiled;
  w->parsedcmd.cmdcode = f.kept.state.cmdcode;
  if (isif) {
    pushcontrolof(f.kept.state.cmdcode, r.line);
    zparsedcmd& pc = w->parsedcmd;
    const float v = pc.values[pc.valuecount];
    // What popcmdvalue does, on the command already in hand.
    if (pc.valuecount > 0) --pc.valuecount;
    if (pc.valuemark > pc.valuecount) pc.valuemark = pc.valuecount;
    if (v == 0.0f) gcontrol.skip = kSkipToElse;
  }
  w->curopcode = 0;
}

uint32_t grunserial = 0;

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
  *done = 0;
  // From here on only these statements run, one after the other: nothing
  // else reads or moves the channel, changes a mode, the document or the
  // execution level. So the modes, the compile position and the document
  // are looked at once per statement and run (again after code that might
  // change them), the next line is followed by its link (all lines of the
  // image are of the channel's buffer, as its fill generation proves), and
  // what only the next reader sees (the slot's text and stamp, the channel,
  // a statement's lexer state) is put only before a verb or code that may
  // read it and at the run's end.
  zlineimage& img = glineimages[filecode];
  const int16_t execlevel = w->execlevel;
  zrun r{w, filecode, slot, chan->open, &w->execlevels[execlevel], slot->linecounter, slot->linecounter};
  r.stampline = r.line;
  zdoc_tag* doc = getcurdoc();
  const int16_t varlevel = execlevel < 0 ? 0 : execlevel >= kExecLevels ? kExecLevels - 1 : execlevel;
  const int ctllevel = execlevel < 0 ? 0 : execlevel > kExecLevels ? kExecLevels : execlevel;
  uint32_t serial = ++grunserial;
  int quiet = -1;  // not looked at yet
  bool havestart = false;
  zcompilepos start{};
  // Decoded statements read no file variable: one named by the command
  // (which only code that runs puts there) makes them run their code.
  bool novarfile = w->parsedcmd.filevarname[0] == '\0';
  for (;;) {
    zfastline& f = e->fast;
    // Within one run the command names a file variable only until a jump
    // clears it (code that might name one starts the run's looks again), so
    // a statement made ready in the run was made so without one.
    if (f.readyrun == serial && !skipping() && f.line == r.line + 1) {
      // A statement run as operations before in this run, its looks done.
      const bool isif = e->use == kUseIf;
      if (isif && gcontrol.count >= kControlLevels) break;
      if (!runfound(f, isif ? 1 : 0)) break;
      tookops(r, *e, isif);
      if (!nextline(filecode, e)) break;
      continue;
    }
    const zsplitstate& k = e->first;
    const uint8_t use = e->use != kUseUnknown ? e->use : lineuse(*e);
    const bool skip = skipping();
    if ((use == kUseStatement || use == kUseIf) && !skip) {
      // A statement that compiles: SET and every other verb, or an IF's
      // condition.
      if (f.checkedrun != serial) {
        if (f.kind < kFastSet || f.channel != chan || doc == nullptr || f.doc != doc || f.execlevel != execlevel)
          break;
        if (quiet < 0) quiet = stmtcachequiet() ? 1 : 0;
        if (quiet == 0) break;
        if (!havestart) {
          start = compilestartnow();
          havestart = true;
        }
        if (!samepos(start, f.kept.start)) break;
        f.checkedrun = serial;
      }
      if (f.line != r.line + 1) break;
      const bool isif = use == kUseIf;
      if (isif && gcontrol.count >= kControlLevels) break;
      if (f.decoded != 0 && novarfile) {
        // Counted once it ran: a count taken back on failure keeps both
        // values of each counter alive through the operations.
        if (!runops(f, doc, varlevel, isif ? 1 : 0, serial)) break;
        tookops(r, *e, isif);
        if (f.kept.state.localnamecount != 0) {
          // Names the statement left declared make the next one compile
          // differently: the modes are looked at again.
          putextras(f.kept.state);
          quiet = -1;
          serial = ++grunserial;
        } else {
          // Every look above holds for the rest of the run.
          f.readyrun = serial;
        }
      } else {
        // The kept code runs as the statement's compile would run it, with
        // the line read and its state put.
        ++r.hits;
        r.extras = nullptr;
        r.state = nullptr;
        takeline(r, true, *e);
        putslot(r);
        putchannel(r);
        putplace(k);
        w->parsedcmd.cmdcode = k.cmdcode;
        if (isif) {
          pushcontrol();
          if (!runkept(f.kept, done)) break;
          zparsedcmd& pc = w->parsedcmd;
          if (pc.valuecount < 1) {
            setmsg("UIDMIS");
            break;
          }
          const float v = pc.values[pc.valuecount];
          popcmdvalue();
          if (v == 0.0f) gcontrol.skip = kSkipToElse;
          *done = 0;
        } else if (!runkept(f.kept, done)) {
          break;
        }
        // A verb goes on to the dispatcher; code may have changed what the
        // run looked at once.
        if (*done != 0 || w->execlevel != execlevel) break;
        if (slot->owner != filecode || slot->channel != chan || chan->open != r.od) break;
        restartat(r, slot->linecounter);
        doc = getcurdoc();
        novarfile = w->parsedcmd.filevarname[0] == '\0';
        quiet = -1;
        havestart = false;
        serial = ++grunserial;
      }
    } else if (use == kUseStatement) {
      // Passed over inside a block that does not run.
      takeline(r, true, *e);
      notesplit(r, *e, false);
      ++r.count;
    } else if (use == kUseBlock || use == kUseIf) {
      const int32_t verb = k.cmdcode;
      // Only a jump can make a run endless: a break request ends the run
      // before it, and the step reports it.
      if (verb == VERB_GOTO && stoprequested(w)) break;
      if (f.haslabel == 0 && (verb == VERB_GOTO || verb == VERB_LABEL)) f.haslabel = plainnumber(*e, &f.label) ? 1 : 2;
      // The block verbs take their split as readcommand leaves it and run
      // as nextcommand runs them. Those of a number or no argument read
      // only the verb, the argument's start and the line number; the others
      // read the statement.
      takeline(r, true, *e);
      notesplit(r, *e, false);
      ++r.count;
      if (verb == VERB_LABEL) {
        if (f.haslabel == 1) {
          if (!labelnumberat(f.label, r.line)) {
            putlines(r);
            runlabelnumber(f.label);
          }
        } else {
          putslot(r);
          putstate(r);
          runlabelstatement();
          restartat(r, slot->linecounter);
        }
        if (!msgok()) break;
      } else if (verb == VERB_GOTO) {
        if (!skip) {
          int16_t to = 0;
          bool found = false;
          if (f.haslabel == 1) {
            // As rungotonumber: reads only the line counter.
            putlines(r);
            clearcmdstate();
            gcontrol.gototarget = f.label;
            found = startjump(&to);
            if (found && to == f.jumpline && f.jumprun == serial && f.jumpwrites == channelwritecount() &&
                r.od->fillgen == img.fillgen) {
              // The same jump as before in this run over the same buffer:
              // what repositioning inside the buffer does, the channel put
              // at the label's line when it is next seen.
              e = &img.lines[static_cast<size_t>(f.jumpindex)];
              // The slot and the channel hold no line's text or end now.
              r.took = true;
              r.last = nullptr;
              r.slotline = nullptr;
              slot->textlen = 0;
              w->scanpos = 0;
              r.stampextra += static_cast<uint16_t>(r.line - r.stampline) + 1;
              r.line = static_cast<int16_t>(to - 1);
              r.stampline = r.line;
              r.putline = r.line;
              slot->linecounter = r.line;
              r.chanline = nullptr;
              r.jumpmark = &e->start;
              novarfile = true;
              continue;
            }
            putslot(r);
            putchannel(r);
            if (found) jumptoline(to);
          } else {
            putslot(r);
            putchannel(r);
            putstate(r);
            rungotostatement();
          }
          if (!msgok()) break;
          restartat(r, slot->linecounter);
          novarfile = true;  // the jump cleared the command
          // The jump moved the channel (or left it for a label search).
          const int32_t i = lineatchannel(img, r.od);
          if (i < 0) break;
          if (found) {
            f.jumprun = serial;
            f.jumpwrites = channelwritecount();
            f.jumpline = to;
            f.jumpindex = i;
          }
          e = &img.lines[static_cast<size_t>(i)];
          continue;
        }
      } else if (verb == VERB_TRY && !skip) {
        putslot(r);
        putstate(r);
        runblockverb(done);
        if (*done != 0 || !msgok() || w->execlevel != execlevel) break;
        restartat(r, slot->linecounter);
      } else if (verb == VERB_ELSE || verb == VERB_ENDIF) {
        // Neither goes on to the dispatcher or leaves the level; only a
        // mismatch, which reports, needs the line counters put.
        if (k.restpos > 0 || !closeifbranch(ctllevel, verb == VERB_ELSE)) {
          putlines(r);
          if (verb == VERB_ELSE) {
            runelse();
          } else {
            runendif();
          }
          if (!msgok()) break;
        }
      } else {
        putlines(r);
        runblockverb(done);
        if (*done != 0 || !msgok() || w->execlevel != execlevel) break;
      }
    } else if (use == kUseBlank) {
      // No statement: the reader passes over the line to the next one,
      // which comes from memory too or is read after the run.
      takeline(r, false, *e);
      notesplit(r, *e, true);
    } else {
      break;
    }
    if (!nextline(filecode, e)) break;
  }
  putstate(r);
  putslot(r);
  putchannel(r);
  stmtcachenotehits(r.hits);
  gfastcount += r.hits + r.count;
  return r.took || r.last != nullptr;
}
