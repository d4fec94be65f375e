#include "core/lang/controllevels.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/func/handlers.h"
#include "core/lang/blockstore.h"
#include "core/lang/compilecmd.h"
#include "core/lang/consoleline.h"
#include "core/lang/formlevels.h"
#include "core/lang/formrecords.h"
#include "core/lang/formruntime.h"
#include "core/lang/handlers.h"
#include "core/lang/keygetters.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/runsets.h"
#include "core/lang/sellist.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/plothints.h"
#include "core/model/sectionpath.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/context.h"

zcontrolstate gcontrol{};

namespace {

// Entry marks of the execution levels that are not in zcontrolstate's
// fixed arrays (kept beside them for the recover list).
int16_t grecoverentry[kExecLevels + 1];

// Byte positions of the line starts of a text command file (entry i: line
// i + 1), valid while the same channel reads the same unchanged file.
struct zlinemarks {
  const zdevice* channel = nullptr;  // null: nothing remembered
  uint64_t stamp[4] = {};
  // The channel's buffer and the count of channel writes when the stamp was
  // last compared: while both stay, a jump inside the buffer reads nothing
  // from the file and the file cannot have been written by this process.
  zchanmark checked{};
  uint32_t writecount = 0;
  std::vector<int32_t> offsets;
};
zlinemarks glinemarks[256];

int curlevel() {
  int l = gwork->execlevel;
  return l < 0 ? 0 : (l > kExecLevels ? kExecLevels : l);
}

int levelmark() { return gcontrol.controlmark[curlevel()]; }

zcontrollevel* innermost() {
  return gcontrol.count > levelmark() ? &gcontrol.levels[gcontrol.count] : nullptr;
}

bool hasargument() { return gwork->restpos > 0; }

// Compiled code runs the current level: memory code (file code 0) or a
// compiled file; a text command file is read line by line.
bool levelcompiled(int level) {
  const zexeclevel& l = gwork->execlevels[level];
  if (l.filecode == 0) return true;
  zfilecode* f = filecodeentry(l.filecode);
  return f == nullptr || f->type != kFileText;
}

// Evaluates the arguments of the block statement (its verb word blanked out)
// as an expression of the given kind and pops the number it leaves.
bool evalargument(int kind, float* value) {
  zwork_tag* w = gwork;
  for (int p = w->wordstart; p < w->wordend && p <= w->cmdtextlen; ++p)
    if (p >= 1) w->cmdtext[p - 1] = ' ';
  uint8_t done = 0;
  compilecmd(kind, 0, &done);
  if (!msgok()) return false;
  zparsedcmd& pc = w->parsedcmd;
  if (pc.valuecount < 1) {
    setmsg("UIDMIS");
    return false;
  }
  *value = pc.values[pc.valuecount];
  popcmdvalue();
  return true;
}

// A GOTo whose argument is a plain label number (digits between blanks)
// needs no compile: the number is its value.
bool literallabel(float* value) {
  const zwork_tag* w = gwork;
  int p = w->restpos;
  int end = w->cmdtextlen;
  if (p < 1 || end > static_cast<int>(sizeof w->cmdtext)) return false;
  while (end >= p && w->cmdtext[end - 1] == ' ') --end;
  if (end < p || end - p >= 5) return false;
  int n = 0;
  for (int i = p; i <= end; ++i) {
    char c = w->cmdtext[i - 1];
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *value = static_cast<float>(n);
  return true;
}

// Opens a level during a skip: it only nests, so that its end is matched.
void nestskipped() {
  pushcontrol();
  if (msgok() && gcontrol.skip != kSkipToLabel) gcontrol.skip = kSkipToEnd;
}

// Closes the innermost level, restoring the recover list and the trap flag.
void closelevel() {
  if (gcontrol.count <= 0) return;
  --gcontrol.count;
}

// The recover patterns that a level added: from its mark up to the mark of
// the level above it (or the end of the list).
void patternrange(int i, int* first, int* last) {
  *first = gcontrol.levels[i].recovermark + 1;
  *last = i < gcontrol.count ? gcontrol.levels[i + 1].recovermark : gcontrol.recovercount;
  if (*last > gcontrol.recovercount) *last = gcontrol.recovercount;
}

const char* mismatchcode(int32_t expected) {
  switch (gwork->parsedcmd.cmdcode) {
    case VERB_ELSE: return "AAELSE";
    case VERB_ENDIF: case VERB_IF: return "AENDIF";
    case VERB_ENDTRY: case VERB_TRY: return "AENDTR";
    case VERB_RECOVER: return "ARECOV";
    default: break;
  }
  (void)expected;
  return "AMTITL";
}

const char* missingcode(int32_t expected) {
  switch (expected) {
    case kCtlIf: return "AENDIF";
    case kCtlTry: return "AENDTR";
    case kCtlRecover: return "ARECOV";
    default: return "AMTITL";
  }
}

void blockend(int32_t expected, uint8_t* done) {
  zwork_tag* w = gwork;
  if (!popcontrolcheck(expected)) {
    // The end verb of a body that runs as its own level (a subroutine, an
    // action): with no block open it ends the level.
    if (expected != kCtlIf && innermost() == nullptr && w->execlevel > 0 && !hasargument()) {
      clearmsg();
      dropcontrollevels(w->execlevel);
      endexeclevel(0, 0, 0);
      w->parsedcmd.cmdcode = kNoCommand;  // nothing is left for the dispatcher
      *done = 1;
    }
    return;
  }
  endcontrolblock(expected != kCtlIf);
}

// ACTion, ASSist, MINIt, PREACTION, DEFSUBrout: a body, or a one-line action.
void bodyverb(uint8_t* done) {
  zwork_tag* w = gwork;
  zparsedcmd& pc = w->parsedcmd;
  int code = pc.cmdcode;
  bool arg = hasargument();
  if (arg) {
    int first = w->restpos;
    int e = first;
    while (e <= w->cmdtextlen && w->cmdtext[e - 1] != ' ' && w->cmdtext[e - 1] != ',') ++e;
    int k = -1;
    findkeywordat(first, e - 1, &k);
    clearmsg();
    if (k == KEY_REPRINT || k == KEY_UPDATE || k == KEY_PULLDOWN) {
      std::memset(pc.keyset, 0, sizeof pc.keyset);
      addtoset(pc.keyset, k);
      // The word only says how the form is shown again: a body follows.
      int rest = e;
      while (rest <= w->cmdtextlen && w->cmdtext[rest - 1] == ' ') ++rest;
      if (rest > w->cmdtextlen) arg = false;
    }
  }
  // A subroutine's name and arguments never make a one-line body: in a
  // block passed over it only nests, so that its ENDSUBrout is matched.
  if (code == VERB_DEFSUBROUT && skipping()) arg = false;
  if (code == VERB_DEFSUBROUT && !skipping()) {
    uint8_t d = 0;
    compilecmd(kStmtCommand, 0, &d);
    if (!msgok()) return;  // the failure is reported; no body is opened
    pc.cmdcode = code;
    arg = false;  // its name is no one-line body
  }
  if (!arg) {
    if (skipping()) {
      nestskipped();
      return;
    }
    pushcontrol();
    if (!msgok()) return;
    *done = 1;  // the handler records the body
    gcontrol.skip = kSkipToElse;
    return;
  }
  if (!skipping()) *done = 1;
}

void tryverb() {
  bool wasskipping = skipping();
  pushcontrol();
  if (!msgok()) return;
  gcontrol.trapflag = 0;
  if (wasskipping) {
    if (gcontrol.skip != kSkipToLabel) gcontrol.skip = kSkipToEnd;
    return;
  }
  readrecoverlist();
  if (!msgok()) {
    gcontrol.recovercount = gcontrol.levels[gcontrol.count].recovermark;
    gcontrol.trapflag = static_cast<uint8_t>(gcontrol.levels[gcontrol.count].trapflag);
    closelevel();
  }
}

void ifverb() {
  if (skipping()) {
    nestskipped();
    return;
  }
  pushcontrol();
  if (!msgok()) return;
  if (!hasargument()) {
    setmsg("UIDMIS");
    return;
  }
  float v = 0;
  if (!evalargument(kStmtLogical, &v)) return;
  if (v == 0.0f) gcontrol.skip = kSkipToElse;
}

void menutitleverb(uint8_t* done) {
  zwork_tag* w = gwork;
  if (menudepth() > 0) {
    zcontrollevel* lv = innermost();
    // A menu read from a REAd level is taken over by the title as it stands.
    if (lv != nullptr && (lv->kind == kCtlMenuTitle || lv->kind == VERB_READ || lv->kind == kCtlMenuAction)) {
      if (lv->kind == kCtlMenuTitle && lv->start != w->curlinenum * 256) {
        setmsg("AENDME");
        return;
      }
      if (!skipping()) compilecmd(kStmtCommand, 0, done);
      return;
    }
    // A level entered from a shown menu may not begin a menu while a menu
    // definition of an outer level is still open.
    if (lv == nullptr) {
      for (int i = 1; i <= gcontrol.count; ++i) {
        if (gcontrol.levels[i].kind == kCtlMenuTitle) {
          setmsg("AENDME");
          return;
        }
      }
    }
  }
  bool wasskipping = skipping();
  pushcontrol();
  if (!msgok()) return;
  zcontrollevel& lv = gcontrol.levels[gcontrol.count];
  lv.start = w->curlinenum * 256;
  lv.end = kMenuDefinitionEnd;
  if (wasskipping) {
    if (gcontrol.skip != kSkipToLabel) gcontrol.skip = kSkipToEnd;
    return;
  }
  // The title statement is compiled for its handler, which starts the
  // definition on a new form level.
  compilecmd(kStmtCommand, 0, done);
  if (msgok()) pushformlevel();
  if (!msgok()) {
    *done = 0;
    closelevel();
  }
}

}  // namespace

// ---------------------------------------------------------------- state

void resetcontrollevels() {
  gcontrol = zcontrolstate{};
  for (zlinemarks& m : glinemarks) {
    m.channel = nullptr;
    m.offsets.clear();
  }
  std::memset(grecoverentry, 0, sizeof grecoverentry);
}

void markcontrollevel() {
  int l = curlevel();
  gcontrol.controlmark[l] = gcontrol.count;
  gcontrol.labelmark[l] = gcontrol.labelcount;
  grecoverentry[l] = gcontrol.recovercount;
}

namespace {

inline bool repositioninbuffer(uint8_t filecode, int line);

inline void droplevelsto(int l) {
  int16_t mark = gcontrol.controlmark[l];
  // A block left open by the level gives the trap flag back as it was.
  if (gcontrol.count > mark && mark + 1 <= kControlLevels)
    gcontrol.trapflag = static_cast<uint8_t>(gcontrol.levels[mark + 1].trapflag);
  if (gcontrol.count > mark) gcontrol.count = mark;
  if (gcontrol.labelcount > gcontrol.labelmark[l]) gcontrol.labelcount = gcontrol.labelmark[l];
  if (gcontrol.recovercount > grecoverentry[l]) gcontrol.recovercount = grecoverentry[l];
  // The caller's statement that entered the level ran: nothing was skipped.
  gcontrol.skip = kSkipNone;
}

}  // namespace

void dropcontrollevels(int execlevel) {
  droplevelsto(execlevel < 0 ? 0 : (execlevel > kExecLevels ? kExecLevels : execlevel));
}

void dropcontrolblocks(int execlevel) {
  const int l = execlevel < 0 ? 0 : (execlevel >= kExecLevels ? kExecLevels - 1 : execlevel);
  const int16_t mark = gcontrol.controlmark[l];
  if (gcontrol.count <= mark) return;
  if (mark + 1 <= kControlLevels) gcontrol.trapflag = static_cast<uint8_t>(gcontrol.levels[mark + 1].trapflag);
  gcontrol.count = mark;
}

uint8_t getdoctrapflag(zdoc_tag* /*doc*/) { return gcontrol.trapflag; }
void setdoctrapflag(zdoc_tag* /*doc*/, uint8_t flag) { gcontrol.trapflag = flag; }

// ---------------------------------------------------------------- levels

void pushcontrol() {
  if (gcontrol.count >= kControlLevels) {
    setmsg("ACTLEV");
    return;
  }
  pushcontrolof(gwork->parsedcmd.cmdcode, gwork->curlinenum);
}

bool popcontrolcheck(int32_t expected) {
  zcontrollevel* lv = innermost();
  if (lv == nullptr) {
    setmsg(missingcode(expected));
    return false;
  }
  int32_t kind = lv->kind == kCtlPreaction ? kCtlAction : lv->kind;
  if (kind != expected) {
    setmsg(mismatchcode(expected));
    return false;
  }
  if (hasargument()) {
    setmsg("UIDSUR");
    return false;
  }
  gcontrol.labelcount = lv->labelmark;
  return true;
}

void definelabel() {
  int16_t n = 0;
  getsingleint(&n);
  if (!msgok()) return;
  definelabelnumber(n);
}

void definelabelnumber(int16_t n) {
  if (gcontrol.labelcount >= kLabels) {
    setmsg("ALBLEV");
    return;
  }
  ++gcontrol.labelcount;
  gcontrol.labels[gcontrol.labelcount] = zlabelentry{n, gwork->curlinenum};
}

void runlabelstatement() {
  zcontrolstate& c = gcontrol;
  if (c.skip != kSkipNone && c.skip != kSkipToLabel && c.skip != kSkipFindLabel) return;
  definelabel();
  if (!msgok()) return;
  matchlabel();
}

void runlabelnumber(int16_t n) {
  zcontrolstate& c = gcontrol;
  if (c.skip != kSkipNone && c.skip != kSkipToLabel && c.skip != kSkipFindLabel) return;
  definelabelnumber(n);
  if (msgok()) matchlabel();
}

void matchlabel() { matchlabelnow(); }

void rungotostatement() {
  if (!hasargument()) {
    setmsg("UIDMIS");
    return;
  }
  float v = 0;
  bool ok = literallabel(&v) || evalargument(kStmtNumber, &v);
  clearcmdstate();
  if (!ok) return;
  if (!(v <= 32767.1f) || v < -32768.0f) {
    setmsg("UIDVAL");
    return;
  }
  gcontrol.gototarget = static_cast<int16_t>(std::lround(v));
  gotolabel();
}

void rungotonumber(int16_t n) {
  clearcmdstate();
  gcontrol.gototarget = n;
  gotolabel();
}

bool startjump(int16_t* line) {
  zcontrolstate& c = gcontrol;
  int l = curlevel();
  for (int i = c.labelcount; i > c.labelmark[l]; --i) {
    if (c.labels[i].number != c.gototarget) continue;
    *line = c.labels[i].line;
    droplevelsto(l);
    c.labels[0].line = *line;
    c.skip = kSkipToLabel;
    return true;
  }
  c.labels[0].line = gwork->curlinenum;
  c.skip = kSkipFindLabel;
  return false;
}

void jumptoline(int16_t line) {
  const uint8_t filecode = gwork->execlevels[curlevel()].filecode;
  if (!repositioninbuffer(filecode, line)) repositioncmdfile(filecode, line);
}

void gotolabel() {
  int16_t line = 0;
  if (startjump(&line)) jumptoline(line);
}

void readrecoverlist() {
  zwork_tag* w = gwork;
  int p = w->restpos;
  if (p <= 0) return;
  int len = w->cmdtextlen;
  while (p <= len) {
    char ch = w->cmdtext[p - 1];
    if (ch == ' ' || ch == ',') {
      ++p;
      continue;
    }
    int e = p;
    while (e <= len && w->cmdtext[e - 1] != ' ' && w->cmdtext[e - 1] != ',') ++e;
    if (e - p != 6) {
      setmsgat("UIEINV", p);
      return;
    }
    char pattern[6];
    for (int k = 0; k < 6; ++k) {
      char c = w->cmdtext[p - 1 + k];
      pattern[k] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    checkcodepattern(pattern);
    if (!msgok()) {
      w->errorcolumn = static_cast<int16_t>(p);
      return;
    }
    addrecoverpattern(pattern);
    if (!msgok()) return;
    p = e;
  }
}

bool codematchespattern(const char* code, const char* pattern) {
  for (int i = 0; i < 6; ++i)
    if (pattern[i] != '?' && pattern[i] != code[i]) return false;
  return true;
}

void addrecoverpattern(const char* pattern) {
  zcontrolstate& c = gcontrol;
  if (c.recovercount >= kRecoverPatterns) {
    setmsg("AERLEV");
    return;
  }
  ++c.recovercount;
  std::memcpy(c.recover[c.recovercount], pattern, 6);
}

void opentrylevel(int32_t start, int32_t end) {
  int saved = gwork->parsedcmd.cmdcode;
  gwork->parsedcmd.cmdcode = kCtlTry;
  pushcontrol();
  gwork->parsedcmd.cmdcode = saved;
  if (!msgok()) return;
  zcontrollevel& lv = gcontrol.levels[gcontrol.count];
  lv.start = start;
  lv.end = end;
  gcontrol.trapflag = 0;
}

void unwindcontrol(int32_t position) {
  zcontrolstate& c = gcontrol;
  int mark = levelmark();
  while (c.count > mark) {
    zcontrollevel& lv = c.levels[c.count];
    if (position > lv.start && position < lv.end) break;
    if (lv.kind == kCtlTry || lv.kind == kCtlRecover) c.trapflag = static_cast<uint8_t>(lv.trapflag);
    if ((lv.kind == kCtlMenuTitle || lv.kind == kCtlMenuAction || lv.kind == kCtlMenuClosed) && menudepth() > 0)
      closeform();
    c.recovercount = lv.recovermark;
    --c.count;
  }
  if (c.count < mark) {
    outline("Internal error CTRLEV");
    c.count = static_cast<int16_t>(mark);
  }
}

bool recoverfailure(int execlevel) {
  zwork_tag* w = gwork;
  zcontrolstate& c = gcontrol;
  int l = execlevel < 0 ? 0 : (execlevel > kExecLevels ? kExecLevels : execlevel);
  const char* code = w->messagecode;
  if (code[0] == ' ' || code[0] == 'A') return false;  // A codes are never caught
  int mark = c.controlmark[l];
  if (c.count <= mark) return false;
  if (c.levels[c.count].skipmark == kSkipToEnd) return false;
  for (int i = c.count; i > mark; --i) {
    zcontrollevel& lv = c.levels[i];
    bool caught = false;
    switch (lv.kind) {
      case kCtlAction:
        caught = std::memcmp(code, "ZZSTOP", 6) != 0;
        break;
      case kCtlTry: case kCtlAssist: case kCtlDefSub: case kCtlPreaction: {
        int first = 0, last = 0;
        patternrange(i, &first, &last);
        if (last < first) {
          caught = code[0] != 'Z';
        } else {
          for (int k = first; k <= last && !caught; ++k) caught = codematchespattern(code, c.recover[k]);
        }
        break;
      }
      case kCtlMenuTitle: case kCtlMenuAction:
        // A failure never passes a menu: the menu is closed (not while the
        // statement was one a skip passed over).
        if (c.skip == kSkipNone || levelcompiled(l)) {
          if (menudepth() == 0) {
            outline("**Menu recovery error");
          } else {
            char failure[6];
            std::memcpy(failure, code, 6);
            closeform();
            std::memcpy(w->messagecode, failure, 6);
          }
        }
        return false;
      default:
        continue;  // IF, RECover and MINIt levels are passed
    }
    if (!caught) continue;
    std::memcpy(c.caughtcode, code, 6);
    // A failure of an action is the message of its form.
    if (lv.kind == kCtlAction && menudepth() > 0) {
      std::memcpy(promptarea.formmessage, code, 6);
      // A typed command that failed: the form is shown again as after an
      // action.
      zform* f = currentform();
      if (f != nullptr && f->state == 5) f->state = kFormWaiting;
    }
    clearmsg();
    if (lv.kind == kCtlAction) {
      c.skip = kSkipNone;
      c.recovercount = lv.recovermark;
      lv.kind = kCtlMenuAction;
      if (c.menutry.level > 0 && c.menutry.level <= i) menurecovercmd();
      return true;
    }
    if (levelcompiled(l)) {
      c.recovercount = lv.recovermark;
      w->execlevels[l].codepos = lv.end;
      c.trapflag = static_cast<uint8_t>(lv.trapflag);
      c.count = static_cast<int16_t>(i - 1);
      return true;
    }
    if (i == c.count) {
      c.skip = kSkipToElse;  // statements are passed over up to RECover
    } else {
      c.levels[i + 1].skipmark = kSkipToElse;
      for (int k = i + 2; k <= c.count; ++k) c.levels[k].skipmark = kSkipToEnd;
      c.skip = kSkipToEnd;
    }
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- block verbs

bool isblockverb(int code) {
  switch (code) {
    case VERB_ACTION: case VERB_ASSIST: case VERB_DEFSUBROUT: case VERB_ELSE:
    case VERB_ENDACTION: case VERB_ENDASSIST: case VERB_ENDIF: case VERB_ENDINIT:
    case VERB_ENDMENU: case VERB_ENDSUBROUT: case VERB_ENDTRY: case VERB_GOTO:
    case VERB_IF: case VERB_LABEL: case VERB_MINIT: case VERB_MTITLE:
    case VERB_PREACTION: case VERB_RECOVER: case VERB_RETURN: case VERB_TRY:
      return true;
    default:
      return false;
  }
}

void runelse() {
  if (!popcontrolcheck(kCtlIf)) return;
  zcontrollevel* lv = &gcontrol.levels[gcontrol.count];
  gcontrol.recovercount = lv->recovermark;
  switchbranch(lv);
}

void runendif() {
  // What blockend does for an IF: an ENDIf never ends a level of its own.
  if (popcontrolcheck(kCtlIf)) endcontrolblock(false);
}

void runblockverb(uint8_t* done) {
  zwork_tag* w = gwork;
  *done = 0;
  int code = w->parsedcmd.cmdcode;
  switch (code) {
    case VERB_IF: ifverb(); break;
    case VERB_ACTION: case VERB_ASSIST: case VERB_MINIT: case VERB_PREACTION:
    case VERB_DEFSUBROUT:
      bodyverb(done);
      break;
    case VERB_TRY: tryverb(); break;
    case VERB_ELSE: runelse(); break;
    case VERB_RECOVER:
      if (popcontrolcheck(kCtlTry)) {
        zcontrollevel* lv = &gcontrol.levels[gcontrol.count];
        lv->kind = kCtlRecover;
        gcontrol.recovercount = lv->recovermark;
        if (gcontrol.skip == kSkipToElse) {
          gcontrol.skip = kSkipNone;
          gcontrol.trapflag = static_cast<uint8_t>(lv->trapflag);
        } else {
          switchbranch(lv);
        }
      }
      break;
    case VERB_ENDIF: runendif(); break;
    case VERB_ENDACTION: blockend(kCtlAction, done); break;
    case VERB_ENDASSIST: blockend(kCtlAssist, done); break;
    case VERB_ENDSUBROUT: blockend(kCtlDefSub, done); break;
    case VERB_ENDINIT: blockend(kCtlMinit, done); break;
    case VERB_ENDTRY: {
      zcontrollevel* lv = innermost();
      int32_t expected = lv != nullptr && lv->kind == kCtlRecover ? kCtlRecover : kCtlTry;
      if (popcontrolcheck(expected)) {
        // Past its end no TRY body runs, also when a skip goes on (a TRY
        // passed over, a label searched beyond it).
        const uint8_t outside = static_cast<uint8_t>(lv->trapflag);
        endcontrolblock(true);
        gcontrol.trapflag = outside;
      }
      break;
    }
    case VERB_MTITLE: menutitleverb(done); break;
    case VERB_ENDMENU:
      if (!skipping()) endmenudefinition(done);
      break;
    case VERB_LABEL: runlabelstatement(); break;
    case VERB_GOTO:
      if (!skipping()) rungotostatement();
      break;
    default:
      setmsg("UICCOD");
      break;
  }
}

// ---------------------------------------------------------------- compiled GOTo

void gotocmd() {
  zwork_tag* w = gwork;
  zparsedcmd& pc = w->parsedcmd;
  if (pc.valuecount < 1) {
    setmsg("UIDMIS");
    return;
  }
  float v = pc.values[1];
  if (!(v <= 32767.1f) || v < -32768.0f) {
    setmsg("UIDVAL");
    return;
  }
  int l = curlevel();
  zexeclevel& level = w->execlevels[l];
  int32_t target = 0;
  if (l == 0 || !findicodelabel(level.filecode, level.tocpos, static_cast<int>(std::lround(v)), &target)) {
    if (msgok()) setmsg("ULBMIS");
    return;
  }
  level.codepos = target;
  unwindcontrol(target);
}

// ---------------------------------------------------------------- menu try

void menutrycmd() {
  zcontrolstate& c = gcontrol;
  zmenutry& t = c.menutry;
  if (t.level > 0) {
    if (t.level < c.count) {
      setmsg("UICCON");
      return;
    }
    menurecovercmd();
    if (!msgok()) return;
  }
  t = zmenutry{};
  t.level = c.count > 0 ? c.count : 1;
  t.selection = haskey(KEY_SELECTION) ? 1 : 0;
  if (haskey(KEY_SNAMES)) {
    int16_t n = 0;
    getkeylongtext(KEY_SNAMES, t.names, &n);
    if (!msgok()) return;
    t.nameslen = n;
  }
  const zdoc_tag* doc = getcurdoc();
  const zview_tag* view = getcurview();
  if (doc != nullptr && view != nullptr && (doc->loaded & 0xff) != 0 && (haskey(KEY_SN) || haskey(KEY_LN))) {
    getenvironpath(&view->workenv, t.section, sizeof t.section);
    t.sectionlen = static_cast<int16_t>(std::strlen(t.section));
    t.hassection = 1;
    t.haswindow = haskey(KEY_LN) ? 1 : 0;
    if (t.haswindow != 0) t.window = view->disptrans1;
  }
}

void menurecovercmd() {
  // The recovery is marked in the trace colour; the append rule ends a line
  // that grows past 80 bytes.
  outchar(kConTraceColour);
  zmenutry& t = gcontrol.menutry;
  if (t.level <= 0) {
    hintredrawall();
    return;
  }
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (t.selection != 0) resetselection();
  if (doc != nullptr && view != nullptr && (doc->loaded & 0xff) != 0 && t.hassection != 0) {
    // The section the menu was tried in becomes the working section again;
    // a section that went away meanwhile is only an error when the view
    // was to be put back over it.
    zenviron env{};
    if (igetsecenv_impl(doc, t.section, &env) != 0 && env.node != nullptr) {
      view->workenv = env;
      // The view shows again what it showed when the menu was tried.
      if (t.haswindow != 0) view->disptrans1 = t.window;
    } else if (t.haswindow != 0) {
      clearmsg();
      setmsg("UILEXT");
    } else {
      clearmsg();
    }
  }
  t = zmenutry{};
  hintredrawall();
}

// ---------------------------------------------------------------- files

namespace {

// repositioncmdfile for a file that has its slot, when the line's start
// lies in the buffer that was checked last and nothing was written since:
// the file made current, its slot used, only the channel moved (a loop's
// jump back). False, with nothing changed, when the general way must run.
inline bool repositioninbuffer(uint8_t filecode, int line) {
  zwork_tag* w = gwork;
  zblockstore& store = w->store;
  if (filecode == 0 || filecode > kFileCodes || store.files[filecode].slot == 0 || !msgok()) return false;
  zioslot* slot = &store.slots[store.files[filecode].slot];
  zdevice* chan = slot->channel;
  const zlinemarks& marks = glinemarks[filecode];
  if (chan == nullptr || line < 1 || static_cast<size_t>(line) > marks.offsets.size() || marks.channel != chan ||
      marks.writecount != channelwritecount())
    return false;
  zopendevice* od = chan->open;
  if (!channelmarkable(od) || od != marks.checked.open || od->fillgen != marks.checked.fillgen ||
      !seekinsidebuffer(od, marks.offsets[static_cast<size_t>(line - 1)]))
    return false;
  store.curfilecode = filecode;
  slot->stamp = ++store.usecounter;
  slot->linecounter = static_cast<int16_t>(line - 1);
  slot->textlen = 0;
  w->scanpos = 0;
  return true;
}

}  // namespace

void repositioncmdfile(uint8_t filecode, int line) {
  zwork_tag* w = gwork;
  if (filecode == 0) return;
  if (repositioninbuffer(filecode, line)) return;
  zblockstore& store = w->store;
  zioslot* slot = nullptr;
  if (filecode <= kFileCodes && store.files[filecode].slot != 0 && msgok()) {
    // What usefilecode and currentioslot come to for a file that has its
    // slot (a loop's jump back): the file made current and its slot used.
    store.curfilecode = filecode;
    slot = &store.slots[store.files[filecode].slot];
    slot->stamp = ++store.usecounter;
  } else {
    usefilecode(filecode);
    slot = msgok() ? currentioslot() : nullptr;
  }
  if (slot == nullptr || slot->channel == nullptr) {
    if (msgok()) setmsg("UIFACC");
    return;
  }
  zdevice* chan = slot->channel;
  // Line starts already passed are remembered while the file under the
  // channel stays the same, so a jump back seeks instead of reading the
  // file again from its start.
  zlinemarks& marks = glinemarks[filecode];
  const zopendevice* fresh = chan->open;
  if (line == 1 && fresh != nullptr && fresh->kind == kDevFile && fresh->errorstate == kChanOk &&
      fresh->readflag && !fresh->writeflag && fresh->position == 0 && fresh->readindex == 0 && fresh->fill == 0 &&
      fresh->ateof == 0 && fresh->pendingeol == 0) {
    // Nothing was read since the file was opened: its first line is next.
    // (The line starts are stamped when a jump first needs them.)
    slot->linecounter = 0;
    slot->textlen = 0;
    w->scanpos = 0;
    return;
  }
  zchanmark now{};
  int want = static_cast<int>(marks.offsets.size()) < line ? static_cast<int>(marks.offsets.size()) : line;
  bool unchanged = marks.channel == chan && want >= 1 && getchannelmark(chan, &now) &&
                   now.open == marks.checked.open && now.fillgen == marks.checked.fillgen &&
                   marks.writecount == channelwritecount() && channelbuffered(chan, marks.offsets[want - 1]);
  if (!unchanged) {
    uint64_t stamp[4] = {};
    bool stamped = channelfilestamp(chan, stamp);
    if (!stamped || marks.channel != chan || std::memcmp(marks.stamp, stamp, sizeof stamp) != 0) {
      marks.offsets.clear();
      marks.channel = stamped ? chan : nullptr;
      std::memcpy(marks.stamp, stamp, sizeof stamp);
    }
    marks.writecount = channelwritecount();
    if (!getchannelmark(chan, &marks.checked)) marks.checked = zchanmark{};
  }
  int known = static_cast<int>(marks.offsets.size());
  if (known > line) known = line;
  if (known >= 1 && channelstate(chan) == kChanOk && seekchannelnear(chan, marks.offsets[known - 1]) == 0) {
    slot->linecounter = static_cast<int16_t>(known - 1);
  } else {
    rewindchannel(chan);
    slot->linecounter = 0;
  }
  slot->textlen = 0;
  char text[kChannelLineMax + 2];
  bool record = marks.channel != nullptr;
  for (int i = slot->linecounter + 1; i <= line; ++i) {
    if (channeleof(chan)) break;
    // The end test took the second half of the last line end: this is
    // where line i begins.
    if (record && static_cast<int>(marks.offsets.size()) == i - 1) marks.offsets.push_back(channelposition(chan));
    if (i == line) break;
    int16_t len = 0;
    readchannelline(chan, text, &len);
    if (channelstate(chan) != kChanOk && channelstate(chan) != kChanOverflow) {
      setmsg("UIFACC");
      return;
    }
    ++slot->linecounter;
  }
  w->scanpos = 0;
}
