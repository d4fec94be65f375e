/*
 * Evaluates expressions by way of the work record's shared state: a text goes into the command
 * buffer, is compiled there, and its results are read off the parsed-command value stack. The two
 * checks want only the outcome, so compiletext drops what was pushed and checkresult turns the
 * message code into a yes or no. evalrealsubtext and evalpointtext take their numbers from the
 * stack before cutting it back. Since there is one message code for all of this, each function
 * either clears it or leaves it for its caller.
 */
#include "core/func/exprchecks.h"

#include <cstring>
#include <string>

#include "core/func/fnhelpers.h"
#include "core/lang/blockstore.h"
#include "core/lang/compilecmd.h"
#include "core/lang/evaluate.h"
#include "core/lang/exprparse.h"
#include "core/lang/exprtype.h"
#include "core/lang/icode.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/lang/parsedcmd.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Compiles (and with a current document runs) the text as an expression of
// the kind; the values it pushed are dropped again. The message code tells
// the outcome.
void compiletext(const char* text, int kind) {
  zwork_tag* w = gwork;
  const size_t n = text != nullptr ? std::strlen(text) : 0;
  // Too long a text is refused before the buffer or a count is touched, so this early return has
  // nothing to undo.
  if (n > static_cast<size_t>(kInputLineSize)) {
    setmsg("UITBUF");
    return;
  }
  if (n > 0) std::memcpy(w->cmdtext, text, n);
  w->cmdtextlen = static_cast<int16_t>(n);
  w->listvarcount = 0;
  w->errorcolumn = 4095;
  const int16_t values = w->parsedcmd.valuecount;
  const int16_t texts = w->parsedcmd.textcount;
  const int16_t textlen = w->parsedcmd.textlen;
  if (getcurdoc() != nullptr) {
    uint8_t done = 0;
    compilecmd(kind, 0, &done);
  } else {
    zexprnode* root = nullptr;
    parseexpr(1, static_cast<int>(n), &root);
    // The tree is checked only after a parse without failure; the scan is released either way.
    if (msgok()) checkexpr(root, kind);
    releasescan();
  }
  // Counts are cut back only if they grew: with 2 values at entry and 3 after the run, the count
  // returns to 2. The text length goes back together with the text count, so that both describe
  // the same stored texts.
  if (w->parsedcmd.valuecount > values) w->parsedcmd.valuecount = values;
  if (w->parsedcmd.textcount > texts) {
    w->parsedcmd.textcount = texts;
    w->parsedcmd.textlen = textlen;
  }
}

// On 1 the message stays as the caller set it, which is empty. UIDMIS is let through for text
// expressions only; the same code makes a real expression invalid.
int checkresult(char* message, bool text) {
  if (msgok()) return 1;
  if (msgis("UIDIVZ") || msgis("UIDVAL") || msgis("UIVUND") || (text && msgis("UIDMIS"))) {
    clearmsg();
    return 1;
  }
  int16_t length = 0;
  lookupmessage(gwork->messagecode, message, &length);
  if (length < 0) length = 0;
  if (length > kMsgTextSize) length = kMsgTextSize;
  message[length] = '\0';
  // Cleared last, because the lookup above reads the code.
  clearmsg();
  return 0;
}

}  // namespace

int icheckrealexp_impl(const char* text, char* message) {
  message[0] = '\0';
  clearmsg();
  gwork->parsedcmd.valuecount = 0;
  compiletext(text, kStmtNumber);
  return checkresult(message, false);
}

int ichecktextexp_impl(const char* text, char* message) {
  message[0] = '\0';
  clearmsg();
  clearcmdstate();
  compiletext(text, kStmtText);
  return checkresult(message, true);
}

int ievaltext_impl(const uint8_t* code, int length, char* out) {
  out[0] = '\0';
  if (code == nullptr || length <= 0) return 0;
  return runexprcodetext(code, length, out);
}

// The range is clamped to the text, and a range with last before first compiles as an empty text.
// For "12+3*4" with first 4 and last 6 the piece is "3*4" and the value 12.
bool evalrealsubtext(const char* text, int first, int last, float* value) {
  const int n = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
  if (first < 1) first = 1;
  if (last > n) last = n;
  zcmdtextkeeper keep;
  const int16_t values = gwork->parsedcmd.valuecount;
  std::string part;
  if (last >= first) part.assign(text + first - 1, static_cast<size_t>(last - first + 1));
  zwork_tag* w = gwork;
  if (part.size() > static_cast<size_t>(kInputLineSize)) {
    setmsg("UITBUF");
    return false;
  }
  std::memcpy(w->cmdtext, part.data(), part.size());
  w->cmdtextlen = static_cast<int16_t>(part.size());
  w->listvarcount = 0;
  w->errorcolumn = 4095;
  uint8_t done = 0;
  compilecmd(kStmtNumber, 0, &done);
  // The stack counts from 1, so with 3 values pending the result is values[4]; afterwards the
  // count is back at 3 and the pending values are intact.
  const bool ok = msgok() && w->parsedcmd.valuecount > values;
  if (ok) *value = w->parsedcmd.values[values + 1];
  if (w->parsedcmd.valuecount > values) w->parsedcmd.valuecount = values;
  return ok;
}

float evalrealkeepcode(zdoc_tag* doc, const char* text) {
  zwork_tag* w = gwork;
  zdoc_tag* saved = getcurdoc();
  if (doc != nullptr) setcurdoc(doc);
  const zcompilepos pos = savecompilepos();
  const int16_t page = w->compilepage;
  uint8_t block[1024];
  uint8_t* data = page >= kCodePageFirst && page <= kCodePageLast ? pagedata(page) : nullptr;
  // Evaluating may write code into the page being compiled, so its 1024 bytes are set aside and
  // copied back before the compile position is restored. A page outside the code page range has
  // nothing to keep.
  if (data != nullptr) std::memcpy(block, data, sizeof block);
  char message[kEvalMsgSize];
  const float v = evalrealtext(text, message);
  if (data != nullptr) std::memcpy(data, block, sizeof block);
  restorecompilepos(pos);
  clearmsg();
  setcurdoc(saved);
  return v;
}

// Empties the value stack at entry and exit, so callers must not have values pending on it. The
// point is zeroed first, which covers every failing return.
int evalpointtext(const char* text, zcoord_tag* point) {
  *point = zcoord_tag{};
  zwork_tag* w = gwork;
  w->parsedcmd.valuecount = 0;
  clearmsg();
  {
    const size_t n = text != nullptr ? std::strlen(text) : 0;
    if (n > static_cast<size_t>(kInputLineSize)) {
      setmsg("UITBUF");
      return 0;
    }
    zcmdtextkeeper keep;
    if (n > 0) std::memcpy(w->cmdtext, text, n);
    w->cmdtextlen = static_cast<int16_t>(n);
    w->listvarcount = 0;
    w->errorcolumn = 4095;
    uint8_t done = 0;
    compilecmd(EXPR_COORD, 0, &done);
  }
  // An expression that compiles but yields fewer than two values has no code of its own yet, so
  // UIDMIS is set here.
  if (!msgok() || w->parsedcmd.valuecount < 2) {
    if (msgok()) setmsg("UIDMIS");
    w->parsedcmd.valuecount = 0;
    return 0;
  }
  // Without a document coordinates are taken as inches.
  zdoc_tag* doc = getcurdoc();
  // The values (1, 2) become (25.4, 50.8) without a document, and (1, 2) with a unit scale of 1.
  const float s = doc != nullptr ? doc->unitscale : 25.4f;
  *point = zcoord_tag{w->parsedcmd.values[1] * s, w->parsedcmd.values[2] * s};
  w->parsedcmd.valuecount = 0;
  return 1;
}
