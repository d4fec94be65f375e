// GET and PROmpt (see prompts.h).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/exprchecks.h"
#include "core/lang/blockstore.h"
#include "core/lang/consoleline.h"
#include "core/lang/errorreport.h"
#include "core/lang/evaluate.h"
#include "core/lang/execloop.h"
#include "core/lang/formrecords.h"
#include "core/lang/handlers.h"
#include "core/lang/icode.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/runsets.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/cmdoptions.h"
#include "korvid/context.h"
#include "korvid/handlers.h"
#include "korvid/inputevents.h"
#include "korvid/prompts.h"
#include "korvid/textwindow.h"

namespace {

// A real default at or above this limit counts as left out: collectdefaults sets has for 12.5 but
// not for 1e10.
constexpr float kNoDefault = 1e10f;

// True while cmdget has commandfilter installed in the current view. It has to be cleared after a
// failed pick as well.
bool gpicking = false;

// What an empty field of PROmpt stands for. A real variable whose has is false must be asked for
// again; a text variable takes the text held here, even an empty one.
struct zvardefault {
  bool has = false;
  float value = 0.0f;
  std::string text;
};

// Keywords of PROmpt that ask for nothing to be picked.
bool plainpromptkey(int k) {
  return k == kFreeValuesKey || k == KEY_VARIABLE || k == KEY_NOECHO || k == KEY_CONTINUE || k == KEY_KEEP ||
         k == KEY_SN;
}

// A given keyword numbered below kFreeValuesKey that plainpromptkey does not list turns the prompt
// into a picking one, and cmdget then demands a plotted document. A new keyword that picks nothing
// has to join that list.
bool haspickkeys() {
  for (int k = 0; k < kFreeValuesKey; ++k)
    if (!plainpromptkey(k) && haskey(k)) return true;
  return false;
}

// The defaults of the variables: reals from the first free value (or the
// first of VARiable), texts from the first free text (or VARiable's).
std::vector<zvardefault> collectdefaults(const zparsedcmd& pc, bool prompt) {
  std::vector<zvardefault> out(static_cast<size_t>(pc.varnamecount));
  if (!prompt) return out;
  const zkeyslot& v = keyslot(KEY_VARIABLE);
  const zkeyslot& free = keyslot(kFreeValuesKey);
  int value = haskey(KEY_VARIABLE) ? v.firstvalue : free.firstvalue;
  int text = haskey(KEY_VARIABLE) ? v.firsttext : free.firsttext;
  // A missing list starts one past the end, so the range tests below fail and the variables go
  // without a default from it.
  if (value <= 0) value = pc.valuecount + 1;
  if (text <= 0) text = pc.textcount + 1;
  // Values and texts advance separately: a real, a text and a real with the values 1 and 2 and the
  // text A get 1, A and 2.
  for (int i = 0; i < pc.varnamecount; ++i) {
    zvardefault& d = out[static_cast<size_t>(i)];
    if (pc.varnames[i].kind == VARKIND_TEXT) {
      d.has = true;
      if (text >= 1 && text <= pc.textcount) {
        int n = 0;
        const char* t = cmdtextslot(text, &n);
        if (t != nullptr && n > 0) d.text.assign(t, static_cast<size_t>(n));
        ++text;
      }
    } else if (value >= 1 && value <= pc.valuecount) {
      const float x = pc.values[value++];
      d.has = x < kNoDefault;
      d.value = x;
    }
  }
  return out;
}

// The prompt words: the free texts of the command, each written as it is.
std::string prompttext(const zparsedcmd& pc) {
  const zkeyslot& free = keyslot(kFreeValuesKey);
  std::string out;
  for (int s = free.firsttext; s > 0 && s < free.firsttext + free.textcount && s <= pc.textcount; ++s) {
    int n = 0;
    const char* t = cmdtextslot(s, &n);
    if (t == nullptr) continue;
    if (!out.empty()) out += ' ';
    out.append(t, static_cast<size_t>(n));
  }
  return out;
}

// A field evaluated as a real expression: the code of a failure is left.
// The running statement's compiled code stays as it was.
bool evalfield(const char* text, int length, float* value) {
  zwork_tag* w = gwork;
  const std::string expr(text, static_cast<size_t>(length));
  const zcompilepos pos = savecompilepos();
  // Evaluating may write into the current code page, so that block is copied aside and put back
  // after success and failure alike. A page number outside the code pages has no block to save.
  const int16_t page = w->compilepage;
  uint8_t block[kBlockSize];
  uint8_t* data = page >= kCodePageFirst && page <= kCodePageLast ? pagedata(page) : nullptr;
  if (data != nullptr) std::memcpy(block, data, sizeof block);
  const bool ok = evalrealcode(expr.c_str(), value);
  if (data != nullptr) std::memcpy(data, block, sizeof block);
  restorecompilepos(pos);
  return ok;
}

void writejournalanswer(const char* text, int length) {
  zdevice* j = gjournal.channel;
  if (j == nullptr || gwork->execlevel <= 0) return;
  // Text still queued goes out first, on a line of its own, so the answer follows what was
  // recorded before it.
  if (!gjournal.pending.empty()) {
    writechannelbytes(j, gjournal.pending.data(), static_cast<int>(gjournal.pending.size()));
    writechannelnewline(j);
    gjournal.pending.clear();
  }
  for (int i = 0; i < length; ++i) writechannelchar(j, text[i]);
  writechannelnewline(j);
}

bool answertracing() { return gtrace.tofile != 0 && gtrace.channel != nullptr; }

void enterpromptmode() {
  if (gcmdoptions.promptmode != 0) return;
  gcmdoptions.promptmode = 1;
  // A menu on the text window gives way to the prompt on its row.
  if (promptarea.formnumber > 0) {
    flushconsole();
    outposition(1, gcmdoptions.lines > 0 ? gcmdoptions.lines : 24);
    outchar(kConNormal);
  }
}

}  // namespace

bool pickinprogress() { return gpicking; }

// Returns offsets into line, the end exclusive. Unless whole is set there are exactly count
// fields, empty ones at the end of a short line, so cmdget can index them freely. Blanks and
// commas inside brackets or quotes do not separate: "10,(2, 3) 7" with count 3 gives 0 to 2, 3 to
// 9 and 10 to 11.
std::vector<zanswerfield> splitanswer(const char* line, int length, int count, bool whole) {
  std::vector<zanswerfield> out;
  if (count <= 0) return out;
  if (whole) {
    out.push_back({0, length});
    return out;
  }
  int p = 0;
  for (int v = 0; v < count; ++v) {
    while (p < length && line[p] == ' ') ++p;
    const int start = p;
    // The last field takes the rest of the line, separators included: "1 a b" for two variables
    // gives "1" and "a b".
    if (v == count - 1) {
      out.push_back({start, length});
      break;
    }
    int depth = 0;
    while (p < length) {
      const char c = line[p];
      if (c == '\'' || c == '"') {
        // A quoted text is passed over whole.
        ++p;
        while (p < length && line[p] != c) ++p;
        if (p < length) ++p;
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')' && depth > 0) --depth;
      if (depth == 0 && (c == ' ' || c == ',')) break;
      ++p;
    }
    out.push_back({start, p});
    // One comma is used up per field, so "1,,3" for three variables leaves the second field empty,
    // and PROmpt fills it from the default.
    if (p < length && line[p] == ',') ++p;
  }
  return out;
}

// A lone tab ends the prompt, and so does EXI or EXIT in either case with blanks around it; EX and
// EXITS are ordinary answers.
bool isexitanswer(const char* line, int length) {
  if (length == 1 && line[0] == '\t') return true;
  int a = 0, b = length;
  while (a < b && line[a] == ' ') ++a;
  while (b > a && line[b - 1] == ' ') --b;
  const int n = b - a;
  if (n < 3 || n > 4) return false;
  static const char kExit[] = "EXIT";
  for (int i = 0; i < n; ++i) {
    char c = line[a + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != kExit[i]) return false;
  }
  return true;
}

// The message text is fetched before clearmsg() wipes its code. The clearing is what lets the loop
// in cmdget, which runs only while msgok() holds, ask again.
void promptretry() {
  char text[kMsgTextSize + 1];
  int16_t n = 0;
  getinterrmsg_impl(gwork->messagecode, text, &n);
  if (n < 0) n = 0;
  text[n] = '\0';
  clearmsg();
  outline(text);
  outtext("? ");
  flushconsole();
}

void cmdget() {
  zwork_tag* w = gwork;
  zparsedcmd& pc = w->parsedcmd;
  const bool prompt = pc.cmdcode == VERB_PROMPT;
  zdoc_tag* doc = getcurdoc();
  gcmdoptions.haslastpick = 0;
  definecmdvars(doc);
  if (!msgok()) return;
  // echo and the full path flag are changed for this command only. Between here and their
  // restoring below, failures leave through the message code and not through a return.
  const uint8_t echo = w->echo;
  if (haskey(KEY_NOECHO)) w->echo = 0;
  const uint8_t fullpath = w->fullpathflag;

  if (prompt) {
    enterpromptmode();
    // CONTINUE takes up an answer that an earlier KEEP left pending; with none pending the command
    // ends as if the user had left.
    if (haskey(KEY_CONTINUE) && gcmdoptions.answerpending == 0) setmsg("ZZEXIT");
    if (haskey(KEY_SN)) w->fullpathflag = 1;
    if (msgok()) {
      const std::string words = prompttext(pc);
      if (!words.empty()) {
        if (promptarea.formnumber == 0) resetlinecount();
        outbytes(words.data(), static_cast<int>(words.size()));
        flushconsole();
      }
    }
  }
  if (msgok() && pc.textlen > kAnswerMax) setmsg("UITBUF");
  const int count = pc.varnamecount;
  // The command's names and defaults are kept: evaluating a field reuses
  // the command text and value stack.
  std::vector<zvarname> names(pc.varnames, pc.varnames + (count > 0 ? count : 0));
  const std::vector<zvardefault> defaults = msgok() ? collectdefaults(pc, prompt) : std::vector<zvardefault>{};
  int reals = 0;
  for (const zvarname& n : names) reals += n.kind != VARKIND_TEXT ? 1 : 0;
  const bool transpt = prompt && haskey(KEY_TRANSPT);
  // With TRANSPT only the first variable is set. splitanswer is then asked for one field, which is
  // the whole answer after its leading blanks.
  const int used = transpt ? (count > 0 ? 1 : 0) : count;
  // A single text variable receives the line unsplit, leading blanks included.
  const bool whole = count == 1 && reals == 0;
  if (prompt && haskey(KEY_KEEP)) {
    gcmdoptions.answerpending = 1;
    gcmdoptions.answerkind = 3;
    gcmdoptions.answerrow = static_cast<int16_t>(gtextwindow.row + 1);
  }
  const bool picks = prompt && haspickkeys();

  char line[kAnswerMax + 1];
  int length = 0;
  bool fromuser = false;
  bool accepted = count == 0;
  while (!accepted && msgok()) {
    accepted = true;
    length = 0;
    bool digitised = false;
    if (!prompt) {
      int16_t n = 0;
      // GET takes the next data line and turns to typed input only when there is none.
      if (!readdataline(line, &n)) readinputline(line, &n);
      length = msgok() ? n : 0;
    } else {
      zview_tag* view = getcurview();
      const bool plotted = doc != nullptr && doc->displayed != 0 && view != nullptr;
      zseldata* savedpick = nullptr;
      if (picks && !plotted) {
        setmsg("UIPNOC");
      } else if (picks) {
        initselfilter(doc, 0);
        savedpick = view->pickfilter;
        view->pickfilter = &commandfilter;
        gpicking = true;
        if (haskey(KEY_FROM)) promptfrom();
      }
      if (msgok()) {
        if (picks && haskey(KEY_LOOP)) {
          pickloopanswer(line, &length);
        } else if (picks && haskey(KEY_SELECTION)) {
          pickselectionanswer(line, &length);
        } else if (transpt) {
          pickendsanswer(line, &length);
        } else {
          // With pickstore on, formatpickpoint keeps the picked coordinates unrounded in lastpick.
          // haslastpick is cleared first, so that an earlier pick cannot pass for this answer.
          const uint8_t store = gcmdoptions.pickstore;
          gcmdoptions.pickstore = 1;
          gcmdoptions.haslastpick = 0;
          readanswerline(nullptr);
          gcmdoptions.pickstore = store;
          int16_t n = 0;
          const char* a = answertext(&n);
          length = n > kAnswerMax ? kAnswerMax : (n < 0 ? 0 : n);
          std::memcpy(line, a, static_cast<size_t>(length));
          digitised = gcmdoptions.haslastpick != 0;
          fromuser = true;
        }
        if (msgok() && isexitanswer(line, length)) setmsg("ZZEXIT");
      }
      // gpicking is tested too because the view may have had no filter of its own, which leaves
      // savedpick null. This runs after a failed pick as well, or the view would keep
      // commandfilter.
      if (savedpick != nullptr || gpicking) {
        view->pickfilter = savedpick;
        idelseldata_impl(&commandfilter);
        gpicking = false;
      }
    }
    if (!msgok()) break;

    const std::vector<zanswerfield> fields = splitanswer(line, length, used, whole);
    for (int i = 0; i < used && msgok() && accepted; ++i) {
      const zvarname& name = names[static_cast<size_t>(i)];
      const zanswerfield f = fields[static_cast<size_t>(i)];
      const char* text = line + f.start;
      const int n = f.end - f.start;
      const bool text_ = name.kind == VARKIND_TEXT;
      // An empty field of GET is not replaced by a default: a text variable becomes empty, and a
      // real one goes to evalfield as an empty expression.
      if (!prompt || n > 0) {
        if (text_) {
          settextvar(doc, &name, 1, text, n);
        } else {
          float value = 0.0f;
          // The first two variables take x and y as picked: 12.3456 is stored in full even where
          // the answer text reads 12.35.
          if (digitised && i < 2) {
            value = i == 0 ? gcmdoptions.lastpick.x : gcmdoptions.lastpick.y;
          } else if (!evalfield(text, n, &value)) {
            if (prompt) {
              promptretry();
              accepted = false;
            }
            // PROmpt asks for the whole line again, starting from the first variable. GET stops
            // here with the code evalfield left.
            break;
          }
          setrealvar(doc, &name, 1, value);
        }
      } else {
        const zvardefault& d = defaults[static_cast<size_t>(i)];
        if (text_) {
          settextvar(doc, &name, 1, d.text.data(), static_cast<int>(d.text.size()));
        } else if (d.has) {
          setrealvar(doc, &name, 1, d.value);
        } else {
          // The code is set only so that promptretry can show its text; it is cleared again there.
          setmsg("UIDMIS");
          promptretry();
          accepted = false;
        }
      }
    }
  }

  w->echo = echo;
  w->fullpathflag = fullpath;
  if (!prompt) {
    if (gtrace.commands != 0 && inset(VERB_GET, gtrace.verbset)) {
      // Tracing runs with a cleared message, and the command's own code is put back afterwards, so
      // a failed command still reports its failure.
      char code[6];
      std::memcpy(code, w->messagecode, 6);
      clearmsg();
      traceanswerline(line, length);
      std::memcpy(w->messagecode, code, 6);
    }
    return;
  }
  // Only lines from readanswerline reach the journal here, not the answers put together for LOOP,
  // SELECTION or TRANSPT.
  if (fromuser && msgok()) writejournalanswer(line, length);
  if (answertracing() && count > 0) {
    char code[6];
    std::memcpy(code, w->messagecode, 6);
    clearmsg();
    traceanswerline(line, length);
    std::memcpy(w->messagecode, code, 6);
  }
}
