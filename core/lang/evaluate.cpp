/*
 * Evaluates expressions as numbers, truth values or texts, and reads variables out of files. The
 * evaluators that go through runexpression overwrite the command text in gwork, so they save the
 * statement first, fetch the result and then put the statement back. Results arrive on the parsed
 * command's value and text stacks, above the counts noted before the run. Failure travels as the
 * pending message code tested with msgok(): some functions leave it set, others turn it into
 * message text or a return number and clear it. File variables come from a document, either one
 * already open or one filled for the single reference.
 */
#include "core/lang/evaluate.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/func/exprchecks.h"
#include "core/lang/compilecmd.h"
#include "core/lang/compileentry.h"
#include "core/lang/icode.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/varname.h"
#include "core/model/work.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wsvars.h"
#include "korvid/channels.h"
#include "korvid/context.h"

namespace {

// The statement being analysed when an evaluation is asked for mid-command
// (a handler evaluating a text, a GOTo target) is put back afterwards, as
// are the values the command has pushed so far.
struct zsavedstatement {
  // A real copy, because runexpression writes the expression over cmdtext.
  std::string text;
  int16_t stmtlen, wordstart, wordend, wordlen, restpos, nextpos;
  int32_t cmdcode;
  // Only the stack heights are kept, not the values: pushes go above these marks, so the command's
  // own entries below them need no copy.
  int16_t valuecount, textcount, textlen;
  int16_t listvarcount;
};

zsavedstatement savestatement() {
  const zwork_tag* w = gwork;
  zsavedstatement s;
  int n = w->cmdtextlen;
  // The length is pulled into 0 to kCmdTextSize so that assign cannot read outside cmdtext.
  if (n < 0) n = 0;
  if (n > kCmdTextSize) n = kCmdTextSize;
  s.text.assign(w->cmdtext, static_cast<size_t>(n));
  s.stmtlen = w->stmtlen;
  s.wordstart = w->wordstart;
  s.wordend = w->wordend;
  s.wordlen = w->wordlen;
  s.restpos = w->restpos;
  s.nextpos = w->nextpos;
  s.cmdcode = w->parsedcmd.cmdcode;
  s.valuecount = w->parsedcmd.valuecount;
  s.textcount = w->parsedcmd.textcount;
  s.textlen = w->parsedcmd.textlen;
  s.listvarcount = w->listvarcount;
  return s;
}

// Leaves the pending message code alone, which lets evalrealcode test msgok() after the restore.
void restorestatement(const zsavedstatement& s) {
  zwork_tag* w = gwork;
  std::memcpy(w->cmdtext, s.text.data(), s.text.size());
  w->cmdtextlen = static_cast<int16_t>(s.text.size());
  w->stmtlen = s.stmtlen;
  w->wordstart = s.wordstart;
  w->wordend = s.wordend;
  w->wordlen = s.wordlen;
  w->restpos = s.restpos;
  w->nextpos = s.nextpos;
  w->parsedcmd.cmdcode = s.cmdcode;
  // Whatever the evaluation pushed is dropped; the command's own values stay.
  if (w->parsedcmd.valuecount > s.valuecount) w->parsedcmd.valuecount = s.valuecount;
  // Count and length go back as a pair. With textcount 2 and textlen 10 saved and three texts
  // present now, they return to 2 and 10. A count that did not grow is left as it is.
  if (w->parsedcmd.textcount > s.textcount) {
    w->parsedcmd.textcount = s.textcount;
    w->parsedcmd.textlen = s.textlen;
  }
  // Put back without a test, since runexpression sets it to zero.
  w->listvarcount = s.listvarcount;
}

// The message text of the pending code (with the undefined variable's name
// for "UIVUND"), NUL-terminated; the code is cleared.
void takemessage(char* msgtext) {
  // With a null msgtext no text is built, but the code is still cleared below.
  if (msgtext != nullptr) {
    // The message text, and for an undefined variable its name after it
    // (a blank and at most 131 characters).
    char text[kMsgTextSize + 1 + 132 + 1];
    int16_t n = 0;
    lookupmessage(gwork->messagecode, text, &n);
    if (n < 0) n = 0;
    if (n > kMsgTextSize) n = kMsgTextSize;
    // appendundefname gets only the pointer, so the terminator must be in place before the call;
    // the length is then measured again because the text may have grown.
    text[n] = '\0';
    appendundefname(text);
    size_t length = std::strlen(text);
    if (length > static_cast<size_t>(kEvalMsgSize - 1)) length = kEvalMsgSize - 1;
    std::memcpy(msgtext, text, length);
    msgtext[length] = '\0';
  }
  clearmsg();
}

// Compiles and runs text as an expression statement of the kind. On success
// the values it pushed lie above the saved counts. false on failure (the
// code stays set).
bool runexpression(const char* text, int kind, const zsavedstatement& saved) {
  zwork_tag* w = gwork;
  size_t n = text != nullptr ? std::strlen(text) : 0;
  // The command text buffer holds 4,095 characters: a longer text is
  // refused rather than written past its end.
  if (n > static_cast<size_t>(kInputLineSize)) {
    setmsg("UITBUF");
    return false;
  }
  std::memcpy(w->cmdtext, text, n);
  w->cmdtextlen = static_cast<int16_t>(n);
  // The expression starts with an empty list-variable table; restorestatement brings the command's
  // count back.
  w->listvarcount = 0;
  w->errorcolumn = 4095;
  (void)saved;
  uint8_t done = 0;
  compilecmd(kind, 0, &done);
  // Success is judged by the message code alone, and done is not looked at. A caller must
  // therefore clear an old code before calling, and must still check that a value was really
  // pushed.
  return msgok();
}


// Copies a code buffer to the compile position and runs it.
void runcodebuffer(const uint8_t* code, int length) {
  zwork_tag* w = gwork;
  // Refused before the compile position is saved or changed, so nothing needs undoing here.
  if (length > kBlockSize) {
    setmsg("EXPLNG");
    return;
  }
  const zcompilepos mark = savecompilepos();
  // When the compile position belongs to a file, or its page is outside the range for code in
  // memory, a memory position is started first, so the temporary code does not land there.
  if (w->compilefilecode != 0 || w->compilepage < kCodePageFirst || w->compilepage > kCodePageLast)
    startmemorycode();
  allocicode(length);
  if (msgok()) {
    // Page and start are read after allocicode, so they describe the room just allocated for this
    // code.
    const int16_t page = w->compilepage;
    int32_t pos = w->prevpos;
    std::memcpy(icodeslot(), code, static_cast<size_t>(length));
    runicode(0, 0, &pos, page);
  }
  // Reached after a failed allocation or run as well, so that whatever was being compiled can go
  // on at its old position.
  restorecompilepos(mark);
}

}  // namespace

// ---------------------------------------------------------------- expression texts

float runexprcode(const uint8_t* code, int length) {
  // Empty or null code gives 0 without setting a message. A code pending on entry keeps the buffer
  // from running, so callers clear it first, as evalrealinview does.
  zwork_tag* w = gwork;
  if (length <= 0 || code == nullptr) return 0.0f;
  int16_t base = w->parsedcmd.valuecount;
  runcodebuffer(code, length);
  float value = 0.0f;
  // The stack counts from 1, so base + 1 is the first value pushed by this run. With base 2 and
  // one push the count is 3, values[3] is read, and the count then drops back to 2.
  if (msgok() && w->parsedcmd.valuecount > base) value = w->parsedcmd.values[base + 1];
  if (w->parsedcmd.valuecount > base) w->parsedcmd.valuecount = base;
  return value;
}

int runexprcodetext(const uint8_t* code, int length, char* text) {
  zwork_tag* w = gwork;
  text[0] = '\0';
  if (length <= 0 || code == nullptr) return 0;
  int16_t base = w->parsedcmd.textcount;
  int16_t baselen = w->parsedcmd.textlen;
  runcodebuffer(code, length);
  int n = 0;
  if (msgok() && w->parsedcmd.textcount > base) {
    // Takes the topmost text, where runexprcode takes the first new value. A text too long for the
    // caller's kEvalTextSize bytes is cut to leave room for the NUL.
    const char* t = cmdtextslot(w->parsedcmd.textcount, &n);
    if (n > kEvalTextSize - 1) n = kEvalTextSize - 1;
    if (t != nullptr && n > 0) std::memcpy(text, t, static_cast<size_t>(n));
    text[n] = '\0';
  }
  if (w->parsedcmd.textcount > base) {
    w->parsedcmd.textcount = base;
    w->parsedcmd.textlen = baselen;
  }
  return n;
}

// Returns 0 on failure, which is also a valid result; a caller tells the two apart by msgtext, so
// passing null there gives up the distinction.
float evalrealtext(const char* text, char* msgtext) {
  zwork_tag* w = gwork;
  if (msgtext != nullptr) msgtext[0] = '\0';
  clearmsg();
  zsavedstatement saved = savestatement();
  float value = 0.0f;
  if (runexpression(text, kStmtNumber, saved)) {
    if (w->parsedcmd.valuecount > saved.valuecount) {
      value = w->parsedcmd.values[saved.valuecount + 1];
    } else {
      // The text compiled and ran but pushed nothing, as may happen with an empty one; this is
      // made a failure instead of reading a stale stack entry.
      setmsg("UIDMIS");
    }
  }
  if (!msgok()) {
    value = 0.0f;
    takemessage(msgtext);
  }
  restorestatement(saved);
  return value;
}

// Unlike evalrealtext, it leaves the message code set on failure, for the caller to report or
// clear.
bool evalrealcode(const char* text, float* value) {
  zwork_tag* w = gwork;
  *value = 0.0f;
  clearmsg();
  zsavedstatement saved = savestatement();
  if (runexpression(text, kStmtNumber, saved)) {
    if (w->parsedcmd.valuecount > saved.valuecount) {
      *value = w->parsedcmd.values[saved.valuecount + 1];
    } else {
      setmsg("UIDMIS");
    }
  }
  restorestatement(saved);
  return msgok();
}

// Three results: 1 true, 0 false, 2 failed. Callers must compare with 1, since a plain truth test
// would take a failure for true.
int evalbooltext(const char* text, char* msgtext) {
  zwork_tag* w = gwork;
  if (msgtext != nullptr) msgtext[0] = '\0';
  clearmsg();
  zsavedstatement saved = savestatement();
  int result = 2;
  if (runexpression(text, kStmtLogical, saved)) {
    if (w->parsedcmd.valuecount > saved.valuecount) {
      // Any nonzero value counts as true, so -3 gives 1.
      result = w->parsedcmd.values[saved.valuecount + 1] != 0.0f ? 1 : 0;
    } else {
      setmsg("UIDMIS");
    }
  }
  if (!msgok()) {
    result = 2;
    takemessage(msgtext);
  }
  restorestatement(saved);
  return result;
}

// Returns 0 on success and 1 on failure, the reverse of evaltextinview. The result area needs
// kEvalTextSize bytes.
int evaltexttext(const char* text, char* result, char* msgtext) {
  zwork_tag* w = gwork;
  if (msgtext != nullptr) msgtext[0] = '\0';
  result[0] = '\0';
  clearmsg();
  zsavedstatement saved = savestatement();
  int failed = 1;
  if (runexpression(text, kStmtText, saved)) {
    if (w->parsedcmd.textcount > saved.textcount) {
      int n = 0;
      const char* t = cmdtextslot(w->parsedcmd.textcount, &n);
      if (n > kEvalTextSize - 1) n = kEvalTextSize - 1;
      if (t != nullptr && n > 0) std::memcpy(result, t, static_cast<size_t>(n));
      result[n] = '\0';
      failed = 0;
    } else {
      setmsg("UIDMIS");
    }
  }
  if (!msgok()) {
    failed = 1;
    result[0] = '\0';
    takemessage(msgtext);
  }
  restorestatement(saved);
  return failed;
}

namespace {

// Leaves text in the pending command text for the caller to show.
void leavepending(const char* text) {
  // No NUL is stored; nextcmdlen alone marks the end. Text beyond kPendingTextSize is cut.
  zwork_tag* w = gwork;
  size_t n = std::strlen(text);
  if (n > static_cast<size_t>(kPendingTextSize)) n = kPendingTextSize;
  std::memcpy(w->nextcmdtext, text, n);
  w->nextcmdlen = static_cast<int16_t>(n);
}

// Runs body with doc and view as the current ones and hands back its number. The restore is plain
// code after the call, so body must report failure by its return value and not by throwing.
template <typename F>
int inview(zdoc_tag* doc, zview_tag* view, F body) {
  zdoc_tag* sdoc = getcurdoc();
  zview_tag* sview = getcurview();
  setcurdoc(doc);
  setcurview(view);
  int ok = body();
  setcurdoc(sdoc);
  setcurview(sview);
  return ok;
}

}  // namespace

int evaltextinview(zdoc_tag* doc, zview_tag* view, const char* text, char* result) {
  result[0] = '\0';
  // An empty expression counts as success with an empty result, and a message code already pending
  // stays untouched.
  if (text == nullptr || text[0] == '\0') return 1;
  return inview(doc, view, [&]() {
    clearmsg();
    uint8_t code[kExprCodeSize];
    int codelen = 0;
    compileexprtext(text, static_cast<int>(std::strlen(text)), code, &codelen, kKindText);
    if (msgok()) ievaltext_impl(code, codelen, result);
    if (msgok()) return 1;
    // The failure is not reported from here: the code is dropped, the expression goes to the
    // pending command text, and the 0 tells the caller.
    clearmsg();
    result[0] = '\0';
    leavepending(text);
    return 0;
  });
}

int evalrealinview(zdoc_tag* doc, zview_tag* view, const char* text, float* value) {
  *value = 0.0f;
  if (text == nullptr || text[0] == '\0') return 1;
  return inview(doc, view, [&]() {
    clearmsg();
    uint8_t code[kExprCodeSize];
    int codelen = 0;
    compileexprtext(text, static_cast<int>(std::strlen(text)), code, &codelen, kKindNumber);
    float v = 0.0f;
    if (msgok()) v = runexprcode(code, codelen);
    if (msgok()) {
      *value = v;
      return 1;
    }
    clearmsg();
    *value = 0.0f;
    leavepending(text);
    return 0;
  });
}

// ---------------------------------------------------------------- file variables

namespace {

// A document holding the variables of a file read for one reference.
struct zfiledoc {
  zdoc_tag* doc = nullptr;
  bool owned = false;
  // Frees only a document made for this reference; an open document is borrowed and stays. Copying
  // an owning zfiledoc would free its document twice.
  ~zfiledoc() {
    if (owned && doc != nullptr) {
      freedoc(doc);
      delete doc;
    }
  }
};

// Strips blanks only, so tabs stay; a text of nothing but blanks becomes empty.
std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return std::string();
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// A text variable file: one "NAME = value" a line, a text value in single
// or double quotes, "!" lines are comments. Each is defined in doc.
void readtextvarfile(const char* filename, zdoc_tag* doc) {
  zdevice* chan = nullptr;
  newdevice(&chan);
  if (chan == nullptr) {
    setmsg("UFANEX");
    return;
  }
  char code[7] = "      ";
  assignchannel(filename, 1, chan, code);
  // Six blanks mean no error, so the channel is opened only if the assignment left code blank. A
  // failure of either step ends as "UFANEX".
  if (code[0] == ' ') openchannel(true, false, false, false, chan, code);
  if (code[0] != ' ') {
    freedevice(&chan);
    setmsg("UFANEX");
    return;
  }
  while (msgok() && !channeleof(chan)) {
    char line[kChannelLineMax + 2];
    int16_t len = 0;
    readchannelline(chan, line, &len);
    if (len < 0) break;
    std::string s(line, static_cast<size_t>(len));
    // The first "=" splits the line, so A$ = 'x=1' gives the name A$ and the value x=1. A line
    // without one gets an empty name and is skipped.
    size_t eq = s.find('=');
    std::string name = trimmed(s.substr(0, eq == std::string::npos ? 0 : eq));
    if (eq == std::string::npos || name.empty() || name[0] == '!') continue;
    std::string value = trimmed(s.substr(eq + 1));
    if (name.back() == '$') {
      // Quotes go only when the same mark stands at both ends; otherwise the value is kept as
      // written.
      if (value.size() >= 2 && (value[0] == '\'' || value[0] == '"') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
      settextvarbyname(doc, name.c_str(), value.c_str());
    } else {
      // strtof reads the leading number and ignores the rest: 12abc gives 12, and a value with no
      // number gives 0.
      setrealvarbyname(doc, name.c_str(), std::strtof(value.c_str(), nullptr));
    }
    // The loop runs only while msgok() holds, so a code left here would end the reading at the
    // first bad line.
    clearmsg();  // a line that names no variable is passed over
  }
  char closecode[7] = "      ";
  closechannel(chan, closecode);
  freedevice(&chan);
}

// The variables of a file: an open document of that name, else the file
// read as a workspace, else as a text variable file.
bool loadfilevars(const char* filename, zfiledoc* out, bool opendocs = true) {
  // Open documents are searched only when there is a current document and the caller allows it.
  if (zdoc_tag* cur = opendocs ? getcurdoc() : nullptr) {
    if (zdoc_tag* open = igetdocdata1_impl(cur, filename)) {
      out->doc = open;
      return true;
    }
  }
  out->doc = new zdoc_tag;
  // Set before anything can fail, so the new document is freed by the destructor on the error
  // paths too.
  out->owned = true;
  initdoc(out->doc);
  out->doc->loaded = 1;
  zwsstate* st = openwsfile(filename, true, nullptr, nullptr, false);
  if (st != nullptr && msgok()) {
    if (openwsdesign(st, nullptr) != 0 && msgok()) readwsvars(out->doc, st, nullptr);
    bool ok = msgok();
    closewsfile(&st);
    // ok was taken before closing; a code that only the closing raised is dropped, as the
    // variables are already read.
    if (ok && !msgok()) clearmsg();
    return ok;
  }
  if (st != nullptr) closewsfile(&st);
  // Only these outcomes lead on to the text form. Other codes, and failures after the workspace
  // was opened, are passed to the caller as they are.
  if (msgok() || msgis("UFANEX") || msgis("UIFWSP")) {
    clearmsg();
    readtextvarfile(filename, out->doc);
    return msgok();
  }
  return false;
}

}  // namespace

zdoc_tag* filevariablesdoc(const char* filename, bool opendocs, bool* owned) {
  zfiledoc file;
  *owned = false;
  if (!loadfilevars(filename, &file, opendocs)) return nullptr;
  *owned = file.owned;
  zdoc_tag* doc = file.doc;
  // Ownership moves to the caller, so the destructor must not free the document. When *owned is
  // true the caller has to call freedoc and delete; when false it must do neither.
  file.owned = false;
  return doc;
}

namespace {

// True when the document holds the variable; "UIVUND" otherwise.
bool holdsvar(zdoc_tag* doc, const zvarpath& path) {
  zvarnode* node = nullptr;
  int position = 0;
  uint16_t index = 0;
  lookupvar(doc, &path, 0, &node, &position, &index);
  // Index 0 means not found. A code set by the lookup itself is kept rather than replaced.
  if (msgok() && index == 0) reportundefvar(&path, path.count);
  return msgok();
}

}  // namespace

void readfilevar(const zvarpath& path) {
  zwork_tag* w = gwork;
  std::string filename = w->parsedcmd.filevarname;
  zfiledoc file;
  // Nothing is pushed on failure, and the code stays set for the running command. The file is
  // loaded before the kind is checked, so a missing file is reported first.
  if (!loadfilevars(filename.c_str(), &file)) return;
  if (path.kind != VARKIND_TEXT && path.kind != VARKIND_REAL) {
    setmsg("UIVTYP");
    return;
  }
  if (!holdsvar(file.doc, path)) return;
  if (path.kind == VARKIND_TEXT) {
    // Static, so one buffer serves all calls; its text must be pushed before the next call
    // overwrites it.
    static char buf[kVarTextSize + 1];
    int length = 0;
    gettextvar(file.doc, &path, buf, &length);
    if (msgok()) pushcmdtext(buf, length);
  } else {
    float v = 0.0f;
    getrealvar(&v, file.doc, &path);
    if (msgok()) pushcmdvalue(v);
  }
}

namespace {

// Parses name through the command text buffer (whose statement is lost).
bool parsename(const char* name, zvarpath* path) {
  zwork_tag* w = gwork;
  size_t n = std::strlen(name);
  if (n == 0 || n > static_cast<size_t>(kInputLineSize)) {
    setmsg(n == 0 ? "UIDMIS" : "UITBUF");
    return false;
  }
  std::memcpy(w->cmdtext, name, n);
  w->cmdtextlen = static_cast<int16_t>(n);
  parsevarpath(1, static_cast<int>(n), path);
  return msgok();
}

}  // namespace

// Returns 1 when found, else 0 with the code cleared, so the cause is lost. The command text is
// overwritten through parsename and not put back, so call it only when the current statement is no
// longer needed.
int getfilerealvar(const char* filename, const char* varname, float* value) {
  *value = 0.0f;
  clearmsg();
  zvarpath path{};
  zfiledoc file;
  // The tests run left to right: a bad name or a text variable is turned down before the file is
  // opened.
  if (parsename(varname, &path) && path.kind == VARKIND_REAL && loadfilevars(filename, &file)) {
    if (holdsvar(file.doc, path)) getrealvar(value, file.doc, &path);
    if (msgok()) return 1;
  }
  clearmsg();
  *value = 0.0f;
  return 0;
}

int getfiletextvar(const char* filename, const char* varname, char* text) {
  text[0] = '\0';
  clearmsg();
  zvarpath path{};
  zfiledoc file;
  if (parsename(varname, &path) && path.kind == VARKIND_TEXT && loadfilevars(filename, &file)) {
    int length = 0;
    // The limit leaves one byte for the NUL, so text needs kEvalTextSize bytes.
    if (holdsvar(file.doc, path)) gettextvar(file.doc, &path, text, &length, kEvalTextSize - 1);
    if (msgok()) {
      text[length] = '\0';
      return 1;
    }
  }
  clearmsg();
  text[0] = '\0';
  return 0;
}
