// Compiling one keyword's value in the form the grammar table gives it for
// the current verb, then the keyword's store instruction.
#include "core/lang/keyforms.h"

#include "core/lang/codegen.h"
#include "core/lang/compileentry.h"
#include "core/lang/exprtype.h"
#include "core/lang/icode.h"
#include "core/lang/leadingvalues.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/specialforms.h"
#include "core/lang/valuepos.h"
#include "core/lang/varforms.h"
#include "core/lang/vocab.h"
#include "core/model/work.h"

namespace {

// Stands in errorcolumn for "no column recorded yet"; compilekeywordvalue replaces it with the
// value's start when a failure leaves it unchanged.
constexpr int kNoColumn = 4095;
constexpr int kFileNameMax = 260;

// No-value marker: whether a value was given, and whether the form took it.
constexpr int16_t kMarkEmpty = 0;
constexpr int16_t kMarkValue = 256;
constexpr int16_t kMarkNoneEmpty = 1;
// Equals kMarkValue + kMarkNoneEmpty: a value was written but the form takes none, which
// compilekeywordvalue turns into "UIKNAM".
constexpr int16_t kMarkNoneValue = 257;

const zkeyform kNoValueForm = {kFormNone, 0, 0, 0, kFormNone, 0};

// The list ends at its first negative entry, so a negative value is never found.
bool inlist(const int16_t* list, int value) {
  for (; *list >= 0; ++list)
    if (*list == value) return true;
  return false;
}

// The first row that lists the keyword wins, so the order of the table matters if a keyword stands
// in two rows.
const zkeyformrow* findrow(int keyword) {
  for (int i = 0; i < keyformrowcount; ++i)
    if (inlist(keyformrows[i].keywords, keyword)) return &keyformrows[i];
  return nullptr;
}

// The verb's exception of the row for the keyword, or null.
const zkeyformverbs* findother(const zkeyformrow* row, int keyword, int verb) {
  // An entry with null verbs ends the list; a negative keyword in an entry makes it hold for every
  // keyword of the row.
  for (const zkeyformverbs* o = row->others; o->verbs; ++o)
    if ((o->keyword < 0 || o->keyword == keyword) && inlist(o->verbs, verb)) return o;
  return nullptr;
}

// Compares without regard to case, but word itself must be in capitals. The span must match in
// full: "ALL" at 5..7 gives n = 3 and 5 + 3 - 1 = 7, while a span 5..8 fails the last test.
bool isword(int start, int end, const char* word) {
  int n = 0;
  for (; word[n]; ++n) {
    if (start + n > end) return false;
    char c = gwork->cmdtext[start + n - 1];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[n]) return false;
  }
  return start + n - 1 == end;
}

// Upper-cases the single-byte letters of a span in place.
void upperwordspan(int start, int end) {
  for (int p = start; p <= end; ++p) {
    const unsigned char c = static_cast<unsigned char>(gwork->cmdtext[p - 1]);
    // The second byte of a double-byte character can have the value of a small letter, so it is
    // stepped over unchanged.
    if (c >= 0x81 && c <= 0xFE && p < end) {
      ++p;
    } else if (c >= 'a' && c <= 'z') {
      gwork->cmdtext[p - 1] = static_cast<char>(c - 32);
    }
  }
}

bool spanhasbracket(int start, int end) {
  for (int p = start; p <= end; ++p)
    if (gwork->cmdtext[p - 1] == '[') return true;
  return false;
}

// A list of values with a least count.
void listatleast(int start, int end, int type, int least) {
  int n = 0;
  compilevaluelist(start, end, type, &n);
  if (msgok() && n < least) setmsg("UIDMIS");
}

// One attempt of a form kind over a non-empty (or, for forms that accept
// it, empty) value.
void runkind(int kind, const zkeyform& f, int* keyword, int start, int end, int16_t* marker) {
  int n = 0;
  switch (kind) {
    case kFormNone:
      *marker = (*marker == kMarkValue) ? kMarkNoneValue : kMarkNoneEmpty;
      break;
    case kFormSkip:
      break;
    case kFormPushZero:
      *marker = (*marker == kMarkValue) ? kMarkNoneValue : kMarkNoneEmpty;
      emitop(kOpPush0);
      break;
    case kFormExpr:
      compileexpr(start, end, f.type);
      break;
    case kFormList:
      listatleast(start, end, f.type, f.count);
      break;
    case kFormEnvelopeParams:
      compilevaluelist(start, end, f.type, &n);
      if (!msgok()) break;
      // The values must come in whole groups of f.count. With a count of 3, two values give
      // "UIDMIS", four give "UIDAGN" and six pass.
      if (n < f.count)
        setmsg("UIDMIS");
      else if (n % f.count != 0)
        setmsg("UIDAGN");
      break;
    case kFormRanges:
      compileitemlist(start, end, f.type);
      break;
    case kFormPoints:
      // A negative count is an upper limit checked here: with -2, a third point gives "UIDSUR".
      // Zero or more is handed to compilecoordlist as it is.
      if (f.count >= 0) {
        compilecoordlist(start, end, f.count, &n);
      } else {
        compilecoordlist(start, end, 0, &n);
        if (msgok() && n > -f.count) setmsgat("UIDSUR", end);
      }
      break;
    case kFormPointsRange:
      compilecoordlist(start, end, 0, &n);
      if (!msgok()) break;
      // Accepts f.count points or one more: with a count of 2, two or three pass, one is too few
      // and four are too many.
      if (n < f.count)
        setmsgat("UIDMIS", end + 1);
      else if (n > f.count + 1)
        setmsgat("UIDSUR", end);
      break;
    case kFormAxis: {
      // compilexyvalue may put another keyword in code. It is passed back only on success, and the
      // caller then emits that keyword's store instruction instead of the typed one's.
      int code = *keyword;
      compilexyvalue(start, end, f.type, &code);
      if (msgok()) *keyword = code;
      break;
    }
    case kFormWord:
    case kFormWordUpper:
      if (start > end) {
        emitop(kOpPushEmptyText);
      } else if (spanhasbracket(start, end)) {
        // A word holding "[" is built when the command runs.
        if (kind == kFormWordUpper) upperwordspan(start, end);
        emitcomputedname(start, end);
      } else {
        // emitnamespan and emitfilename take the end of the span before its start, unlike the
        // other calls here.
        emitnamespan(end, start, kind == kFormWordUpper ? 1 : 0);
      }
      break;
    case kFormFile:
    case kFormFileUpper:
      emitfilename(end, start, kind == kFormFileUpper ? 1 : 0, kFileNameMax);
      break;
    case kFormFormat:
      compileformat(start, end, 0);
      break;
    case kFormAssignList:
      compileassignlist(start, end);
      break;
    case kFormTwo:
      compiletwovalues(start, end, f.type);
      break;
    case kFormThree:
      compilethreevalues(start, end, f.type);
      break;
    case kFormAxisPoints:
      compileaxispoints(start, end);
      break;
    case kFormEndWord:
      compileendword(start, end);
      break;
    case kFormCmyk:
      compilecmyk(start, end);
      break;
    case kFormVarNames:
      compilevarnames(start, end, f.count, f.type);
      break;
    case kFormTextVarRef:
      compiletextvarref(start, end);
      break;
    case kFormPromptVars:
      compilepromptvars(start, end);
      break;
    case kFormLookVars:
      compilelookvars(start, end);
      break;
    case kFormPromptFormat:
      compilepromptformat(start, end);
      break;
    case kFormPointNumber:
      compilepointnumber(start, end);
      break;
    case kFormNameList:
      compilenamelist(start, end, f.type);
      break;
    case kFormPen:
      compilepen(start, end);
      break;
    case kFormConstructThrough:
      compileconstructthrough(start, end);
      break;
    case kFormExtgeomThrough:
      // The word count picks the reading: exactly four words are compiled as intrefs, any other
      // number as a construct-through value.
      n = countwords(start, end);
      if (!msgok()) break;
      if (n == 4)
        compileintrefs(start, end);
      else
        compileconstructthrough(start, end);
      break;
    case kFormWithList:
      compilewithlist(start, end);
      break;
    case kFormAxisLetters:
      compileaxisletters(start, end);
      break;
    case kFormLevel:
      // The word ALL reaches this point because the keyword scan keeps it inside the value of
      // LEVEL; it is stored as 0.
      if (isword(start, end, "ALL"))
        emitop(kOpPush0);
      else
        compileexpr(start, end, f.type);
      break;
    default:
      setmsg("AICODE");
      break;
  }
}

void runform(const zkeyform& f, int* keyword, int start, int end, int16_t* marker) {
  // Leaves no value code and no message, so the keyword's store instruction still follows by
  // itself.
  if (start > end && (f.flags & kFormOrEmpty)) return;
  const bool analysing = gwork->analysismode != 0;
  if (analysing && (f.flags & kFormRecordRef)) recordrefbeforecomma(start, *keyword, end + 1);
  // Both are noted before the first reading: from is where a failed reading is cut off, and
  // switchwas is put back at the end whether the form compiled or not.
  const int32_t from = gwork->compilepos;
  const int32_t switchwas = gwork->analysisitemswitch;
  if (analysing && (f.flags & kFormItemSwitch)) gwork->analysisitemswitch = 1;
  runkind(f.kind, f, keyword, start, end, marker);
  if (!msgok() && f.fallkind != kFormNone) {
    // The second reading must not inherit the code, message or column of
    // the first.
    truncateicode(from);
    clearmsg();
    gwork->errorcolumn = kNoColumn;
    // The second reading covers the same span and keeps the count and flags of the first; only
    // kind and type differ. If it fails too, its message is the one reported.
    zkeyform second = f;
    second.type = f.falltype;
    runkind(f.fallkind, second, keyword, start, end, marker);
  }
  gwork->analysisitemswitch = switchwas;
}

}  // namespace

// Never returns null: a keyword without a row gets the no-value form and flag -1. No value is
// known here, so kFormValueOnly is not considered, and compilekeywordvalue can settle on the row's
// own form where this gives the verb's.
const zkeyform* findkeyform(int keyword, int verb, int* flag) {
  if (flag) *flag = -1;
  const zkeyformrow* row = findrow(keyword);
  if (!row) return &kNoValueForm;
  if (flag) *flag = row->analysisflag;
  const zkeyformverbs* other = findother(row, keyword, verb);
  return other ? &other->form : &row->form;
}

void compilekeywordvalue(int keyword, int start, int end) {
  gwork->errorcolumn = kNoColumn;
  // The untrimmed end is kept for capturevalue; the forms and the marker work with the end after
  // trailing blanks are dropped.
  const int givenend = end;
  if (start <= end) end = skipblanksback(gwork->cmdtext, start, end);
  int16_t marker = (start <= end) ? kMarkValue : kMarkEmpty;
  // A copy, since an axis form may change it: key selects the store instruction, while the capture
  // gets the keyword as passed in.
  int key = keyword;

  if (keyword == kNoKeyword) {
    compileleadingvalues(start, end);
  } else {
    const int verb = gwork->parsedcmd.cmdcode;
    const zkeyformrow* row = findrow(keyword);
    const zkeyform* form = &kNoValueForm;
    if (row) {
      form = &row->form;
      const zkeyformverbs* other = findother(row, keyword, verb);
      // With an empty value, a verb's exception marked kFormValueOnly is passed over and the row's
      // general form applies.
      if (other && !(start > end && (other->form.flags & kFormValueOnly))) form = &other->form;
      if (gwork->analysismode != 0 && row->analysisflag >= 0)
        gwork->analysisflags[row->analysisflag] = 1;
    }
    runform(*form, &key, start, end, &marker);
  }

  // Must precede the store instruction, so that a refused value emits none. The message also makes
  // compilekeywordgroup try the next entry of the same spelling.
  if (msgok() && marker == kMarkNoneValue) setmsg("UIKNAM");
  if (msgok()) {
    // The value's code comes first and the store instruction after it. Leading values get none
    // here; compilekeywordgroup or the verb's instruction closes them.
    if (key != kNoKeyword) emitop(keywordtable[key].icode);
  } else if (gwork->errorcolumn == kNoColumn) {
    gwork->errorcolumn = static_cast<int16_t>(start);
  }
  if (gwork->capturestate > 0 && msgok()) capturevalue(keyword, start, givenend);
}
