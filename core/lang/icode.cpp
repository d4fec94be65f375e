#include "core/lang/icode.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/func/builtins.h"
#include "core/func/execlevels.h"
#include "core/func/procvars.h"
#include "core/lang/assign.h"
#include "core/lang/blockstore.h"
#include "core/lang/codegen.h"
#include "core/lang/compilecmd.h"
#include "core/lang/controllevels.h"
#include "core/lang/dictionaries.h"
#include "core/lang/errorreport.h"
#include "core/lang/evaluate.h"
#include "core/lang/execloop.h"
#include "core/lang/longstr.h"
#include "core/lang/formlevels.h"
#include "core/func/listvars.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "core/model/undo.h"
#include "core/model/varname.h"
#include "korvid/channels.h"
#include "korvid/context.h"

namespace {

constexpr int kMaxTextValue = 4095;

inline int32_t get16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }
inline int32_t get32(const uint8_t* p) {
  return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                              (static_cast<uint32_t>(p[2]) << 8) | p[3]);
}

// What the interpreter does after one instruction.
enum class step { next, jumped, stop };

bool popnumber(float* out) {
  zparsedcmd& pc = gwork->parsedcmd;
  if (pc.valuecount < 1) {
    setmsg("UIDMIS");
    return false;
  }
  *out = pc.values[pc.valuecount];
  popcmdvalue();
  return true;
}

// Copies the top text value out (at most 4,095 characters, else "UITBUF").
bool toptext(char* out, int* length) {
  zparsedcmd& pc = gwork->parsedcmd;
  if (pc.textcount < 1) {
    setmsg("UIDMIS");
    return false;
  }
  int len = 0;
  const char* t = cmdtextslot(pc.textcount, &len);
  if (len > kMaxTextValue) {
    setmsg("UITBUF");
    return false;
  }
  if (len > 0) std::memcpy(out, t, static_cast<size_t>(len));
  out[len] = '\0';
  *length = len;
  return true;
}

// Parses a variable path held in a text through the command text buffer,
// whose statement is put back afterwards.
bool parsenametext(const char* text, int length, zvarname* name) {
  zwork_tag* w = gwork;
  static char saved[kCmdTextSize + 1];
  int16_t savedlen = w->cmdtextlen;
  std::memcpy(saved, w->cmdtext, sizeof saved);
  if (length > kCmdTextSize) length = kCmdTextSize;
  std::memcpy(w->cmdtext, text, static_cast<size_t>(length));
  w->cmdtextlen = static_cast<int16_t>(length);
  *name = zvarname{};
  bool ok = length > 0 && parsevarpath(1, length, name) != 0 && msgok();
  if (length == 0 && msgok()) setmsg("UIDMIS");
  std::memcpy(w->cmdtext, saved, sizeof saved);
  w->cmdtextlen = savedlen;
  return ok;
}

void namefromref(int32_t ref, zvarname* name) {
  *name = zvarname{};
  name->parts[0] = ref;
  name->count = 1;
  name->kind = varnamekind(ref);
}

void appendname(const zvarname& name) {
  zparsedcmd& pc = gwork->parsedcmd;
  if (pc.varnamecount >= kMaxCmdVarNames) {
    setmsg("UIDSUR");
    return;
  }
  pc.varnames[pc.varnamecount++] = name;
}

// Pushes the value of a variable (text or number by its kind).
void pushvar(const zvarname& name) {
  zdoc_tag* doc = getcurdoc();
  if (name.kind == VARKIND_TEXT) {
    static char buf[kVarTextSize + 1];
    int len = 0;
    gettextvar(doc, &name, buf, &len);
    if (msgok()) pushcmdtext(buf, len);
  } else if (name.kind == VARKIND_REAL) {
    float v = 0;
    getrealvar(&v, doc, &name);
    if (msgok()) pushcmdvalue(v);
  } else {
    setmsg("UIVTYP");
  }
}

// Pops the value of its kind and assigns it.
void storevar(const zvarname& name, bool define) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (name.kind == VARKIND_TEXT) {
    static char buf[kMaxTextValue + 1];
    int len = 0;
    if (!toptext(buf, &len)) return;
    popcmdtext();
    settextvar(doc, &name, define ? 1 : 0, buf, len);
  } else if (name.kind == VARKIND_REAL) {
    float v = 0;
    if (!popnumber(&v)) return;
    setrealvar(doc, &name, define ? 1 : 0, v);
  } else {
    setmsg("UIVTYP");
  }
}

bool filevariableset() { return gwork->parsedcmd.filevarname[0] != '\0'; }

// Runs the top text value as a statement of the given kind at the current
// compile position. Returns true when the enclosing run must stop.
bool runtextstatement(int kind, bool clearstate, int* ranverb = nullptr) {
  zwork_tag* w = gwork;
  static char text[kMaxTextValue + 1];
  int len = 0;
  if (!toptext(text, &len)) return true;
  popcmdtext();
  if (len == 0) return false;
  std::memcpy(w->cmdtext, text, static_cast<size_t>(len));
  w->cmdtextlen = static_cast<int16_t>(len);
  expandmacros();
  if (!msgok()) return true;
  if (clearstate) clearcmdstate();
  uint8_t done = 0;
  compilecmd(kind, 0, &done);
  if (ranverb != nullptr) *ranverb = w->parsedcmd.cmdcode;
  // The statement's run leaves done clear when it reached its end without
  // a verb (the end opcode is already gone by then).
  const bool atverb = done != 0 && msgok();
  // A failure of the text is not looked for in the running file's code.
  if (done == 0 && msgok()) {
    w->curopcode = 0;
    w->parsedcmd.cmdcode = kNoCommand;
  } else {
    w->curopcode = kOpRunText;
  }
  if (!msgok()) return true;
  return kind == kKindStatement && atverb;
}

// After a verb instruction: the list variable of memory code, DEFine and the
// logged statement verbs.
void afterverb(int opcode, bool memory) {
  zwork_tag* w = gwork;
  int verb = w->parsedcmd.cmdcode;
  if (opcode == kOpListVarVerb && memory) {
    zparsedcmd& pc = w->parsedcmd;
    int depth = w->listrundepth;
    if (depth < 1 || depth > kExecLevels || pc.valuecount < 1 || pc.textcount < 1) {
      setmsg("KMVARN");
      return;
    }
    float v = pc.values[1];
    const float r = std::floor(v + 0.5f);
    int i = r >= 1.0f && r <= 10.0f ? static_cast<int>(r) : 0;
    if (i < 1 || i > w->listruncount[depth - 1] || i > 10) {
      setmsg("KMVARN");
      return;
    }
    const char* nm = w->listrunnames[depth - 1][i - 1];
    char clean[10];
    int n = 0;
    for (int k = 0; k < 10; ++k) {
      if (nm[k] != ' ' && nm[k] != '\0') clean[n++] = nm[k];
    }
    popcmdtext();
    pushcmdtext(clean, n);
    pc.values[pc.valuecount] = static_cast<float>(i);
    return;
  }
  if (verb == VERB_DEFINE) {
    zparsedcmd& pc = w->parsedcmd;
    for (int k = 0; k < pc.varnamecount && msgok(); ++k) definevariable(getcurdoc(), &pc.varnames[k]);
    pc.varnamecount = 0;
    if (msgok() && w->procargcount > 0) setmsg("UIPUND");
    // The names are defined: nothing is left for the dispatcher, which has
    // no handler for DEFine.
    if (msgok()) pc.cmdcode = kNoCommand;
    return;
  }
  if (verb == VERB_LOGGEOM || verb == VERB_LOGPREF) {
    // The logged text is the statement: the verb it reached (or none, 376,
    // when it ran to its end or was empty) is what the dispatcher carries
    // out. The logging verbs themselves have no handler.
    w->parsedcmd.cmdcode = kNoCommand;
    w->cmdtextlen = 0;
    int ranverb = kNoCommand;
    runtextstatement(kKindStatement, true, &ranverb);
    if (!msgok()) return;
    zdoc_tag* doc = getcurdoc();
    if (doc != nullptr && w->cmdtextlen > 0) {
      // The log keeps the statement under its own verb, also one that did
      // its work inside the code (SET) and leaves nothing to dispatch.
      const int32_t left = w->parsedcmd.cmdcode;
      w->parsedcmd.cmdcode = ranverb;
      addundocmd(doc, w->cmdtextlen);
      w->parsedcmd.cmdcode = left;
    }
  }
}

}  // namespace

// Jumps to the position of label n of the code's label table.
bool findicodelabel(uint8_t filecode, int32_t tocpos, int label, int32_t* target) {
  if (filecode == 0) return false;
  int32_t a = 0, b = 0;
  readicode(filecode, tocpos, 2, &a, &b);
  if (!msgok()) return false;
  for (int32_t pos = a; pos + 6 <= b;) {
    int32_t block = pos / kBlockSize;
    int off = pos % kBlockSize;
    if (off + 6 > kBlockSize) {
      pos = (block + 1) * kBlockSize;
      continue;
    }
    int16_t page = getblock(filecode, block);
    if (!msgok()) return false;
    const uint8_t* d = pagedata(page) + off;
    if (get16(d) == label) {
      *target = get32(d + 2);
      return true;
    }
    pos += 6;
  }
  return false;
}

namespace {

struct runstate {
  uint8_t filecode;
  int32_t tocpos;
  bool memory;
  int32_t next;   // position of the next instruction
  int32_t jump;   // new position after a jump
};

step execute(runstate& rs, int op, const uint8_t* d, int len) {
  zwork_tag* w = gwork;
  zparsedcmd& pc = w->parsedcmd;
  if (op >= 150 && op <= 153 && w->stopflag) {
    rs.next -= len;  // not executed: a resumed run starts with it
    setmsg("ZZSTOP");
    return step::stop;
  }
  switch (op) {
    case kOpNop: return step::next;
    case kOpEnd: return step::stop;
    case kOpEndMenu:
    case kOpMenuTitle: {
      // The menu block starts or ends at this instruction; its verb then
      // goes to the dispatcher.
      const int32_t at = rs.next - len;
      if (op == kOpMenuTitle) startmenuop(at);
      else endmenuop(at);
      return step::stop;
    }
    case kOpEvalText:
    case kOpEvalLogical:
      w->listvarcount = 0;
      return runtextstatement(op == kOpEvalText ? kKindText : kKindLogical, false) ? step::stop : step::next;
    case kOpRunText:
      return runtextstatement(kKindStatement, false) ? step::stop : step::next;
    case 7:
    case 8:
      runrecordcopy(op == 8);
      return msgok() ? step::next : step::stop;
    case kOpPush0: pushcmdvalue(0.0f); return step::next;
    case kOpPush1: pushcmdvalue(1.0f); return step::next;
    case kOpPush2: pushcmdvalue(2.0f); return step::next;
    case kOpPushHuge: pushcmdvalue(1e11f); return step::next;
    case kOpDupNumber:
      if (pc.valuecount < 1) {
        setmsg("UIDMIS");
      } else {
        pushcmdvalue(pc.values[pc.valuecount]);
      }
      return step::next;
    case kOpPushEmptyText: pushcmdtext("", 0); return step::next;
    case 56: case 57: case 58: case 59: {
      static char name[kMaxTextValue + 1];
      int nlen = 0;
      if (!toptext(name, &nlen)) return step::stop;
      popcmdtext();
      zvarname vn;
      if (!parsenametext(name, nlen, &vn)) return step::stop;
      if (op == 56) {
        pushvar(vn);
      } else if (op == 59) {
        if (vn.count > kMaxVarPathParts) {
          setmsg("UIVLNG");
        } else {
          appendname(vn);
        }
      } else {
        storevar(vn, op == 58);
        if (msgok()) traceassign(getcurdoc(), &vn, op == 58 ? 1 : 0);
      }
      return step::next;
    }
    case 132: pushcmdvalue(static_cast<float>(d[1])); return step::next;
    case 130:
    case 131:
      if (d[1] >= 1 && d[1] <= 200) {
        if (op == 130) {
          pvreal(d[1]);
        } else {
          pvtext(d[1]);
        }
        return msgok() ? step::next : step::stop;
      }
      {
        // A local "#" name: the value the list run in progress stored in its
        // slot (a place outside the run's slots is no variable).
        const int place = d[1] - 200;
        if (op == 130) {
          float value = 0.0f;
          if (listvarrealresult(place, &value)) pushcmdvalue(value);
          else setmsg("UIVUND");
        } else {
          std::string text;
          if (listvartextresult(place, &text)) pushcmdtext(text.data(), static_cast<int>(text.size()));
          else setmsg("UIVUND");
        }
      }
      return msgok() ? step::next : step::stop;
    case 135: case 136: case 137: case 138:
    case 139: case 140: case 141: case 142: {
      uint16_t index = 0;
      int n = get16(d + 1);
      if (op >= 139) {
        geticodevarindex(n, &index);
        if (msgok() && index == 0) {
          // Named after the file's variable tables, as the report shows it.
          int32_t key = 0;
          if (codevariablekey(w->execlevel, n, &key) && msgok()) reportundefkey(key);
          if (msgok()) setmsg("UIVUND");
        }
      } else {
        // Slots of the level's "&" variables follow the level counter as it
        // was when the level was entered.
        int base = w->varlevels[w->execlevel].savedlevelcount;
        if (n < 1 || base + n > kLastLevelVarIndex) {
          setmsg("UIVNUM");
        } else {
          index = static_cast<uint16_t>(base + n);
        }
      }
      if (!msgok()) return step::stop;
      zdoc_tag* doc = getcurdoc();
      int action = (op - 135) % 4;
      if (action == 0) {
        zvarslot v{};
        getslotvalue(doc, index, &v);
        if (msgok()) pushcmdvalue(v.real);
      } else if (action == 1) {
        static char buf[kVarTextSize + 1];
        int blen = 0;
        getslottextvalue(doc, index, buf, &blen);
        if (msgok()) pushcmdtext(buf, blen);
      } else if (action == 2) {
        float v = 0;
        if (popnumber(&v)) setslotreal(doc, index, v);
      } else {
        static char buf[kMaxTextValue + 1];
        int blen = 0;
        if (toptext(buf, &blen)) {
          popcmdtext();
          setslottext(doc, index, buf, blen);
        }
      }
      // A code variable is named by the file's tables, a level variable by
      // the level's names first.
      if (action >= 2 && msgok()) traceslotassign(doc, index, op >= 139 ? 1 : 0);
      return step::next;
    }
    case kOpPushHundredths: pushcmdvalue(static_cast<float>(get16(d + 1)) / 100.0f); return step::next;
    case kOpPushShort: pushcmdvalue(static_cast<float>(get16(d + 1))); return step::next;
    case kOpJump:
      rs.jump = rs.next + get32(d + 1);
      return step::jumped;
    case kOpJumpIfZero: {
      float v = 0;
      if (!popnumber(&v)) return step::stop;
      if (v == 0.0f) {
        rs.jump = rs.next + get32(d + 1);
        return step::jumped;
      }
      return step::next;
    }
    case kOpTry: {
      int32_t at = rs.next - len;
      opentrylevel(at, at + get32(d + 1));
      return msgok() ? step::next : step::stop;
    }
    case kOpJumpClose:
      rs.jump = rs.next + get32(d + 1);
      unwindcontrol(rs.jump);
      return step::jumped;
    case kOpRecover:
      addrecoverpattern(reinterpret_cast<const char*>(d + 1));
      return msgok() ? step::next : step::stop;
    case 154: case 155: case 156: case 157: case 158: case 159: {
      int32_t ref = get32(d + 1);
      zvarname vn;
      namefromref(ref, &vn);
      if (op == 159) {
        appendname(vn);
        return step::next;
      }
      if (filevariableset()) {
        if (op == 155 || op == 156) readfilevar(vn);
        else storefilevar(&vn, false);
        return msgok() ? step::next : step::stop;
      }
      if (op == 155 || op == 156) {
        pushvar(vn);
      } else {
        storevar(vn, false);
        if (msgok()) traceassign(getcurdoc(), &vn, 0);
      }
      return step::next;
    }
    case kOpPushFloat: {
      uint32_t bits = static_cast<uint32_t>(get32(d + 1));
      float f;
      std::memcpy(&f, &bits, sizeof f);
      pushcmdvalue(f);
      return step::next;
    }
    case kOpAppendText: appendcmdtext(reinterpret_cast<const char*>(d + 2), d[1]); return step::next;
    case kOpPushText:
    case kOpPushMenuText:
      pushcmdtext(reinterpret_cast<const char*>(d + 2), d[1]);
      // Texts of menus are phrases of the dictionaries.
      if (op == kOpPushMenuText && w->menulevel > 0 && msgok()) translatetextvalue();
      return step::next;
    case 172: {
      int n = d[1];
      if (n == 0) {
        // The name was computed: it is the top text.
        static char fname[kMaxTextValue + 1];
        int flen = 0;
        if (!toptext(fname, &flen)) return step::stop;
        popcmdtext();
        if (flen > kCmdFileNameSize) flen = kCmdFileNameSize;
        std::memcpy(pc.filevarname, fname, static_cast<size_t>(flen));
        pc.filevarname[flen] = '\0';
        return step::next;
      }
      if (n > kCmdFileNameSize) n = kCmdFileNameSize;
      std::memcpy(pc.filevarname, d + 2, static_cast<size_t>(n));
      pc.filevarname[n] = '\0';
      return step::next;
    }
    case 175: case 176: case 177: case 178: case 179: {
      zvarname vn;
      decodevarpath(d + 1, &vn);
      if (!msgok()) return step::stop;
      if (op == 178) {
        appendname(vn);
        return step::next;
      }
      if (filevariableset()) {
        if (op == 175) readfilevar(vn);
        else storefilevar(&vn, op == 177 || op == 179);
        return msgok() ? step::next : step::stop;
      }
      if (op == 175) {
        pushvar(vn);
        return step::next;
      }
      // A default assignment that keeps the value already there stores
      // nothing, so it leaves no trace line either.
      bool stored = true;
      int kind = op == 177 ? 1 : 0;
      if (op == 179) stored = assigndefaulttop(getcurdoc(), &vn, &kind);
      else storevar(vn, op == 177);
      if (msgok() && stored) traceassign(getcurdoc(), &vn, kind);
      return step::next;
    }
    case 171: case 173: case 174: {
      // Stores through a path of references, as 176.
      zvarname vn;
      decodevarpath(d + 1, &vn);
      if (!msgok()) return step::stop;
      if (filevariableset()) {
        storefilevar(&vn, false);
      } else {
        storevar(vn, false);
        if (msgok()) traceassign(getcurdoc(), &vn, 0);
      }
      return msgok() ? step::next : step::stop;
    }
    case 256: pc.filevarname[0] = '\0'; return step::next;
    case 257: {
      float v = 0;
      if (!popnumber(&v)) return step::stop;
      if (v > 32767.1f || v < -32768.0f) {
        setmsg("UIDVAL");
        return step::stop;
      }
      int label = static_cast<int>(std::floor(v + 0.5f));
      int32_t target = 0;
      if (!findicodelabel(rs.filecode, rs.tocpos, label, &target)) {
        if (msgok()) setmsg("ULBMIS");
        return step::stop;
      }
      rs.jump = target;
      unwindcontrol(target);
      return step::jumped;
    }
    default: break;
  }
  if ((op >= 16 && op <= 52) || (op >= 259 && op <= 499) || (op >= 1300 && op <= 1334)) {
    int f = functionofcode(op);
    if (f == kNoFunction) {
      setmsg("CICODE");
      return step::stop;
    }
    callbuiltin(f);
    return msgok() ? step::next : step::stop;
  }
  if ((op >= 60 && op <= 94) || (op >= 500 && op <= 696) || (op >= 1100 && op <= 1158)) {
    // The leading values are closed by the sentinel's own number; any other
    // number of these ranges that names no keyword is damage.
    int k = keywordofcode(op);
    if (k < 0 || k > kFreeValuesKey || (k == kFreeValuesKey && op != keywordtable[kFreeValuesKey].icode)) {
      setmsg("AICODE");
      return step::stop;
    }
    closekeyword(k);
    return step::next;
  }
  if ((op >= 100 && op <= 128) || (op >= 700 && op <= 1041)) {
    if (cmdvaluesopen()) closekeyword(kFreeValuesKey);
    int verb = verbofcode(op);
    if (!msgok()) return step::stop;
    pc.cmdcode = verb;
    afterverb(op, rs.memory);
    return step::stop;
  }
  setmsg("CICODE");
  return step::stop;
}

// Length of an instruction (first byte c, second byte next); 0 for no
// instruction. The same table as icodelength, inline for the interpreter.
inline int instructionlength(uint8_t c, uint8_t next) {
  if (c <= 129) return 1;
  if (c <= 134) return 2;
  if (c <= 149) return 3;
  if (c <= 160) return 5;
  if (c == 161) return 7;
  if (c <= 174) return next + 2;
  if (c <= 220) return next > 128 ? next + 2 - 128 : next + 2;
  if (c <= 225) return 2;
  return 0;
}

inline bool pushfast(zparsedcmd& pc, float value) {
  if (pc.valuecount >= kMaxCmdValues) return false;
  pc.values[++pc.valuecount] = value;
  return true;
}

inline void popfast(zparsedcmd& pc) {
  --pc.valuecount;
  if (pc.valuemark > pc.valuecount) pc.valuemark = pc.valuecount;
}

// The text variable of one plain key pushed as pushvar pushes it, when
// nothing can fail: false, with nothing done, otherwise.
inline bool pushtextvar(zparsedcmd& pc, int32_t key) {
  const zvarslot* slot = fasttextslot(getcurdoc(), key);
  if (slot == nullptr) return false;
  const int n = longstrlen(slot->text);
  if (n > kVarTextSize || pc.textcount >= kMaxCmdTexts || n > kCmdTextStoreSize - pc.textlen) return false;
  ++pc.textcount;
  pc.textstart[pc.textcount] = pc.textlen;
  int16_t got = 0;
  igettextstr_impl(slot->text, pc.textstore + pc.textlen, &got);
  pc.textlen = static_cast<int16_t>(pc.textlen + n);
  return true;
}

// The top text stored into the text variable of one plain key and popped,
// as storevar does, when nothing can fail: false, with nothing done,
// otherwise.
inline bool storetextvar(zparsedcmd& pc, int32_t key) {
  if (pc.textcount < 1) return false;
  const int start = pc.textstart[pc.textcount];
  const int n = pc.textlen - start;
  if (n > kMaxTextValue) return false;
  zvarslot* slot = fasttextslot(getcurdoc(), key);
  if (slot == nullptr) return false;
  setlongstr(&slot->text, pc.textstore + start, n);
  popcmdtext();
  return true;
}

// The instructions of plain arithmetic over real variables, carried out as
// execute would when nothing can fail: true when done. Anything else (a
// full stack, a variable not resolved, a file variable, a failure to
// report) goes through execute.
inline bool fastinstruction(int op, const uint8_t* d) {
  zparsedcmd& pc = gwork->parsedcmd;
  switch (op) {
    case kOpPush0: return pushfast(pc, 0.0f);
    case kOpPush1: return pushfast(pc, 1.0f);
    case kOpPush2: return pushfast(pc, 2.0f);
    case kOpPushByte: return pushfast(pc, static_cast<float>(d[1]));
    case kOpPushShort: return pushfast(pc, static_cast<float>(get16(d + 1)));
    case kOpPushFloat: {
      uint32_t bits = static_cast<uint32_t>(get32(d + 1));
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return pushfast(pc, f);
    }
    case 155:
    case kOpPathPush: {
      int32_t key = 0;
      if (op == 155) {
        key = get32(d + 1);
      } else {
        if (d[1] != 4) return false;  // a path or a relative name
        key = get32(d + 2);
      }
      if (pc.filevarname[0] != '\0' || pc.valuecount >= kMaxCmdValues) return false;
      float v = 0;
      if (!fastgetreal(getcurdoc(), key, &v)) return op == kOpPathPush && pushtextvar(pc, key);
      pc.values[++pc.valuecount] = v;
      return true;
    }
    case kOpVarText:
      return pc.filevarname[0] == '\0' && pushtextvar(pc, get32(d + 1));
    case 157:
    case kOpPathStore:
    case kOpPathDset: {
      if (assignmentsmaybetraced()) return false;
      int32_t key = 0;
      if (op == 157) {
        key = get32(d + 1);
      } else {
        if (d[1] != 4) return false;
        key = get32(d + 2);
        // Defining an "&" name looks no lower than the definition floor.
        if (op == kOpPathDset && key >= 0) return false;
      }
      if (pc.filevarname[0] != '\0') return false;
      // (A text key is never a real's, so a failed real store is tried as text.)
      if (pc.valuecount < 1 || !fastsetreal(getcurdoc(), key, pc.values[pc.valuecount])) {
        return op != 157 && storetextvar(pc, key);
      }
      popfast(pc);
      return true;
    }
    case kOpStoreText:
      return pc.filevarname[0] == '\0' && !assignmentsmaybetraced() && storetextvar(pc, get32(d + 1));
    default: break;
  }
  if (op < 16 || op > 52) return false;
  const int f = functionofcode(op);
  if (f == kNoFunction) return false;
  if ((f == OP_ADD || f == OP_SUB || f == OP_MULT) && pc.valuecount >= 2) {
    const float a = pc.values[pc.valuecount - 1];
    const float b = pc.values[pc.valuecount];
    pc.values[pc.valuecount - 1] = f == OP_ADD ? a + b : f == OP_SUB ? a - b : a * b;
    popfast(pc);
    return true;
  }
  callbuiltin(f);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- code area

zcompilepos savecompilepos() {
  const zwork_tag* w = gwork;
  return {w->compilefilecode, w->compileblock, w->compilepage, w->compileoffset,
          w->compilepos,      w->prevoffset,   w->prevpos};
}

void restorecompilepos(const zcompilepos& p) {
  zwork_tag* w = gwork;
  w->compilefilecode = p.filecode;
  w->compileblock = p.block;
  w->compilepage = p.page;
  w->compileoffset = p.offset;
  w->compilepos = p.pos;
  w->prevoffset = p.prevoffset;
  w->prevpos = p.prevpos;
}

void startmemorycode() {
  zwork_tag* w = gwork;
  w->compilefilecode = 0;
  w->compileblock = 1;
  w->compilepage = kCodePageFirst;
  w->compileoffset = 0;
  w->compilepos = kBlockSize;
  w->prevoffset = 0;
  w->prevpos = kBlockSize;
}

void allocicode(int n) {
  zwork_tag* w = gwork;
  if (n < 1 || n > kBlockSize) {
    setmsg("CICODE");
    return;
  }
  w->prevoffset = w->compileoffset;
  w->prevpos = w->compilepos;
  w->compileoffset = static_cast<int16_t>(w->compileoffset + n);
  w->compilepos += n;
  if (w->compilefilecode != 0) {
    // The page may have been reused since the last instruction.
    int16_t p = getblock(w->compilefilecode, w->compileblock);
    if (!msgok()) return;
    w->compilepage = p;
    markpagedirty(p);
  }
  if (w->compileoffset <= kBlockSize) return;
  if (w->compilefilecode == 0) {
    if (w->prevoffset < kBlockSize) {
      std::memset(pagedata(w->compilepage) + w->prevoffset, 0,
                  static_cast<size_t>(kBlockSize - w->prevoffset));
    }
    if (w->compilepage >= kCodePageLast) {
      setmsg("EXPLNG");
      return;
    }
    ++w->compilepage;
    w->prevoffset = 0;
    w->compileoffset = static_cast<int16_t>(n);
    w->prevpos = (w->prevpos / kBlockSize + 1) * kBlockSize;
    w->compilepos = w->prevpos + n;
  } else {
    ++w->compileblock;
    int16_t p = getblock(w->compilefilecode, w->compileblock);
    if (!msgok()) return;
    w->compilepage = p;
    w->prevoffset = 0;
    w->compileoffset = static_cast<int16_t>(n);
    w->prevpos = w->compileblock * kBlockSize;
    w->compilepos = w->prevpos + n;
    markpagedirty(p);
  }
}

uint8_t* icodeslot() {
  zwork_tag* w = gwork;
  if (w->compilepage < 1 || w->compilepage > kPageCount) return nullptr;
  return pagedata(w->compilepage) + w->prevoffset;
}

void emiticode(const uint8_t* bytes, int n) {
  if (!msgok()) return;
  allocicode(n);
  if (!msgok()) return;
  std::memcpy(icodeslot(), bytes, static_cast<size_t>(n));
}

void emitopcode(int opcode) {
  if (opcode > 255) {
    uint8_t b[2] = {static_cast<uint8_t>(220 + opcode / 256), static_cast<uint8_t>(opcode % 256)};
    emiticode(b, 2);
  } else {
    uint8_t b = static_cast<uint8_t>(opcode);
    emiticode(&b, 1);
  }
}

// ---------------------------------------------------------------- interpreter

void runicode(uint8_t filecode, int32_t tocpos, int32_t* codepos, int16_t mempage) {
  zwork_tag* w = gwork;
  runstate rs{};
  rs.filecode = filecode;
  rs.tocpos = tocpos;
  rs.memory = filecode == 0 && mempage > 0;
  if (*codepos == 0) {
    int32_t a = 0, b = 0;
    readicode(filecode, tocpos, 1, &a, &b);
    if (!msgok()) return;
    *codepos = a;
  }
  int32_t pos = *codepos;
  int32_t startblock = pos / kBlockSize;
  int32_t lastblock = -1;
  int16_t page = 0;
  // Memory code pages stay in place: the page of a block is looked up when
  // the code enters the block, not for each instruction.
  const uint8_t* base = nullptr;
  int32_t baseblock = -1;
  int lastop = 0;
  int32_t failpos = pos;
  while (msgok()) {
    int32_t block = pos / kBlockSize;
    int off = pos % kBlockSize;
    if (rs.memory) {
      if (block != baseblock) {
        int32_t p = mempage + (block - startblock);
        if (block < 1 || p < kCodePageFirst || p > kCodePageLast) {
          setmsg("CICODE");
          break;
        }
        page = static_cast<int16_t>(p);
        base = pagedata(page);
        baseblock = block;
      }
    } else {
      const zpagehead& h = w->store.heads[page];
      if (block != lastblock || page == 0 || h.filecode != filecode || h.block != block) {
        page = getblock(filecode, block);
        if (!msgok()) break;
        lastblock = block;
      }
      base = pagedata(page);
    }
    const uint8_t* d = base + off;
    uint8_t next = off + 1 < kBlockSize ? d[1] : 0;
    int len = instructionlength(d[0], next);
    int op = d[0];
    if (op >= 221 && op <= 225) op = (op - 220) * 256 + next;
    w->curopcode = op;
    lastop = op;
    failpos = pos;
    if (len == 0 || off + len > kBlockSize) {
      setmsg("CICODE");
      break;
    }
    rs.next = pos + len;
    if (fastinstruction(op, d)) {
      pos = rs.next;
      continue;
    }
    step s = execute(rs, op, d, len);
    if (s == step::jumped) {
      pos = rs.jump;
      if (!msgok()) break;
      continue;
    }
    pos = rs.next;
    if (s == step::stop) break;
  }
  *codepos = pos;
  // The error report names the failing command of the running level's
  // file; code of any other file has no place in that report.
  const int level = w->execlevel;
  const bool levelcode = level >= 0 && level < kExecLevels && w->execlevels[level].filecode == filecode;
  if (!msgok() && filecode > 0 && levelcode && tocpos > 0 && lastop != kOpRunText &&
      w->curopcode != kOpRunText) {
    locateicodefailure(filecode, failpos);
  }
}

namespace {

// The file whose code could not be read: its name goes with the failure's
// report, and stays remembered as the last file the channels were asked for.
void keepfailedfile(const char* name) {
  seterrorfilename(name);
  setmsgfilename(name);
}

}  // namespace

void readicode(uint8_t filecode, int32_t tocpos, int entry, int32_t* a, int32_t* b) {
  *a = 0;
  *b = 0;
  zfilecode* f = filecodeentry(filecode);
  if (f == nullptr || tocpos < kBlockSize) {
    setmsg("ATABLE");
    return;
  }
  int32_t block = tocpos / kBlockSize;
  int16_t page = getblock(filecode, block);
  if (!msgok()) {
    keepfailedfile(f->name);
    return;
  }
  if (block == 1) {
    const uint8_t* d = pagedata(page);
    if (std::memcmp(d, "I-code ", 7) != 0) {
      setmsg("NICODE");
      keepfailedfile(f->name);
      return;
    }
    int version = static_cast<uint16_t>(get16(d + 12));
    if (version / 1000 != 1) {
      setmsg("AICODE");
    } else if (version > 1100) {
      setmsg("UICODE");
    }
    if (!msgok()) {
      keepfailedfile(f->name);
      return;
    }
    f->oldtext = version <= 1003 ? 1 : 0;
  }
  int32_t pos = tocpos;
  for (;;) {
    int32_t blk = pos / kBlockSize;
    int off = pos % kBlockSize;
    if (off + 10 > kBlockSize) {
      setmsg("ATABLE");
      break;
    }
    if (blk != block) {
      page = getblock(filecode, blk);
      if (!msgok()) break;
      block = blk;
    }
    const uint8_t* d = pagedata(page) + off;
    int n = get16(d);
    if (n < 1 || n > 32) {
      setmsg("ATABLE");
      break;
    }
    if (n == entry) {
      *a = get32(d + 2);
      *b = get32(d + 6);
      return;
    }
    pos += 10;
  }
  keepfailedfile(f->name);
}

void locateicodefailure(uint8_t filecode, int32_t codepos) {
  zwork_tag* w = gwork;
  char saved[6];
  std::memcpy(saved, w->messagecode, 6);
  clearmsg();
  w->parsedcmd.cmdcode = kNoCommand;
  int32_t pos = codepos;
  int32_t lastblock = -1;
  int16_t page = 0;
  for (int guard = 0; guard < 1 << 20 && msgok(); ++guard) {
    int32_t block = pos / kBlockSize;
    int off = pos % kBlockSize;
    if (block != lastblock || w->store.heads[page].filecode != filecode || w->store.heads[page].block != block) {
      page = getblock(filecode, block);
      if (!msgok()) break;
      lastblock = block;
    }
    const uint8_t* d = pagedata(page) + off;
    uint8_t next = off + 1 < kBlockSize ? d[1] : 0;
    int len = icodelength(d[0], next);
    int op = d[0];
    if (op >= 221 && op <= 225) op = (op - 220) * 256 + next;
    if (len == 0 || off + len > kBlockSize) break;
    if ((op >= 100 && op <= 128) || (op >= 700 && op <= 1041)) {
      int verb = verbofcode(op);
      if (msgok()) w->parsedcmd.cmdcode = verb;
      break;
    }
    if (op == kOpEnd || op == kOpRunText || op == 137 || op == 138 || op == 141 || op == 142 ||
        op == 157 || op == 158 || (op >= 150 && op <= 153)) {
      break;
    }
    pos += len;
  }
  std::memcpy(w->messagecode, saved, 6);
}

int icodelinenumber(uint8_t filecode, int32_t tocpos, int32_t codepos) {
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  clearmsg();
  int32_t a = 0, b = 0;
  int line = 0;
  readicode(filecode, tocpos, 3, &a, &b);
  int32_t start = 0, end = 0;
  if (msgok()) readicode(filecode, tocpos, 1, &start, &end);
  if (msgok()) {
    beginrecords(filecode, 2, a);
    int32_t bytes = start;
    int lines = 0;
    while (msgok()) {
      nextrecord();
      if (!msgok() || gwork->store.reader.position >= b) break;
      int32_t rec = gwork->store.reader.value16;
      int32_t runlines, runbytes;
      if (rec >= 0) {
        runlines = rec / 2048;
        runbytes = rec % 2048;
      } else {
        runlines = -rec;
        nextrecord();
        if (!msgok()) break;
        runbytes = static_cast<uint16_t>(gwork->store.reader.value16);
      }
      if (bytes + runbytes > codepos) break;
      bytes += runbytes;
      lines += runlines;
    }
    line = lines;
  }
  std::memcpy(gwork->messagecode, saved, 6);
  return line;
}
