// Compiling the leading values of a verb in the form its grammar row gives.
#include "core/lang/leadingvalues.h"

#include <cstring>

#include "core/func/textutil.h"
#include "core/lang/assign.h"
#include "core/lang/codegen.h"
#include "core/lang/compileentry.h"
#include "core/lang/exprparse.h"
#include "core/lang/icode.h"
#include "core/lang/message.h"
#include "core/lang/specialforms.h"
#include "core/lang/varforms.h"
#include "core/lang/vocab.h"
#include "core/model/work.h"

namespace {

constexpr int kNoColumn = 4095;
constexpr int kFileNameMax = 260;

char at(int p) { return gwork->cmdtext[p - 1]; }

bool inlist(const int16_t* list, int value) {
  for (; *list >= 0; ++list)
    if (*list == value) return true;
  return false;
}

// The first field of start..end and where the rest begins (rest > end when
// the span is a single field).
struct zsplit {
  int firstend;
  int rest;
};

zsplit splitfirst(int start, int end) {
  int m = start;
  while (m <= end && gwork->sepmarks[m] == 0) ++m;
  zsplit s{m - 1, m + 1};
  while (s.firstend >= start && at(s.firstend) == ' ') --s.firstend;
  if (m > end) return s;
  // A blank run before a comma marks both; the rest starts after the comma.
  int p = m + 1;
  while (p <= end && at(p) == ' ') ++p;
  if (p <= end && at(p) == ',' && gwork->sepmarks[p] != 0 && at(m) != ',') {
    ++p;
    while (p <= end && at(p) == ' ') ++p;
  }
  s.rest = p;
  return s;
}

// Forgets a failed attempt so that another reading can be tried.
void retryfrom(int32_t from) {
  truncateicode(from);
  clearmsg();
  gwork->errorcolumn = kNoColumn;
}

void points(int start, int end, int least, int most) {
  int n = 0;
  compilecoordlist(start, end, 0, &n);
  if (!msgok()) return;
  if (n < least)
    setmsgat("UIDMIS", end + 1);
  else if (most > 0 && n > most)
    setmsgat("UIDSUR", end);
}

// The values an EXEcute passes, one per field: a number where the field
// reads as one, otherwise a text. A field that is neither keeps the failure
// of its reading as a number.
void passedvalues(int start, int end) {
  int p = start;
  while (msgok() && p <= end) {
    int m = p;
    while (m <= end && gwork->sepmarks[m] == 0) ++m;
    int e = m - 1;
    while (e >= p && at(e) == ' ') --e;
    int b = p;
    while (b <= e && at(b) == ' ') ++b;
    if (b <= e && !(b == e && at(b) == ',')) {
      const int32_t from = gwork->compilepos;
      compileexpr(b, e, EXPR_NUM);
      if (!msgok()) {
        char code[6];
        std::memcpy(code, gwork->messagecode, sizeof code);
        const int column = gwork->errorcolumn;
        retryfrom(from);
        compileexpr(b, e, EXPR_TEXT);
        if (!msgok()) {
          std::memcpy(gwork->messagecode, code, sizeof code);
          gwork->errorcolumn = static_cast<int16_t>(column);
        }
      }
    }
    p = m + 1;
  }
}

// Forms that read the statement's words themselves run on an empty span.
bool runsonempty(int form) {
  switch (form) {
    case kLeadInterpreter: case kLeadNoValues: case kLeadIgnore: case kLeadAssignment:
    case kLeadCoordAssignment: case kLeadInputDevice: case kLeadMapDevice: case kLeadOption:
    case kLeadTune: case kLeadUnits: case kLeadJournal: case kLeadMacro: case kLeadDictionary:
    case kLeadDeclarationsToEnd:
      return true;
    default:
      return false;
  }
}

void runlead(const zleadform_row& f, int start, int end) {
  const int verb = gwork->parsedcmd.cmdcode;
  const int32_t from = gwork->compilepos;
  const zsplit s = splitfirst(start, end);
  const bool hasrest = s.rest <= end;
  int n = 0;
  switch (f.form) {
    case kLeadInterpreter:
      setmsg("UITUSE");
      break;
    case kLeadNoValues:
      if (start <= end) setmsgat("UIKNAM", start);
      break;
    case kLeadIgnore:
      clearmsg();
      break;
    case kLeadWhole:
      compileexpr(start, end, f.type);
      break;
    case kLeadFirst:
      compileexpr(start, s.firstend, f.type);
      break;
    case kLeadFirstRest:
      compileexpr(start, s.firstend, f.type);
      compileexpr(s.rest, end, f.type);
      break;
    case kLeadFirstOptRest:
      compileexpr(start, s.firstend, f.type);
      if (hasrest) compileexpr(s.rest, end, f.type);
      break;
    case kLeadFirstThenTwo:
      compileexpr(start, s.firstend, f.type);
      if (hasrest) compiletwovalues(s.rest, end, EXPR_REF);
      break;
    case kLeadBlend3:
      if (!hasrest) {
        setmsgat("UIDMIS", end + 1);
        break;
      }
      compileexpr(start, s.firstend, f.type);
      compiletwovalues(s.rest, end, f.type);
      break;
    case kLeadTwo:
      compiletwovalues(start, end, f.type);
      break;
    case kLeadList:
      compilevaluelist(start, end, f.type, &n);
      if (msgok() && n == 0) setmsgat("UIDMIS", start);
      break;
    case kLeadRanges:
      compileitemlist(start, end, f.type);
      break;
    case kLeadRangesElsePoints:
      compileitemlist(start, end, EXPR_REF);
      if (msgok()) break;
      retryfrom(from);
      compilecoordlist(start, end, 2, &n);
      break;
    case kLeadPoints:
      points(start, end, f.least, f.most);
      break;
    case kLeadIntNumbers:
      compileintnumbers(start, end);
      break;
    case kLeadIntRefs:
      compileintrefs(start, end);
      break;
    case kLeadFile:
    case kLeadFileUpper:
      if (verb == VERB_EXECUTE && hasrest) {
        // EXEcute passes the values written after the procedure name to the
        // file's parameters: the name is the first field only.
        emitfilename(s.firstend, start, 1, kFileNameMax);
        passedvalues(s.rest, end);
        break;
      }
      emitfilename(end, start, f.form == kLeadFileUpper ? 1 : 0, kFileNameMax);
      // Subroutines and read files bind their variables when they run.
      if (verb == VERB_GOSUB || verb == VERB_READ) gvarbinding.on = 0;
      break;
    case kLeadCondivide:
      if (hasrest) {
        compileexpr(start, s.firstend, EXPR_COORD);
        compileexpr(s.rest, end, EXPR_COORD);
      } else {
        compileexpr(start, end, EXPR_REF);
      }
      break;
    case kLeadConstructRef:
      compileconstructref(start, end);
      break;
    case kLeadCreate:
      emitfilename(s.firstend, start, 1, kFileNameMax);
      if (hasrest) compileexpr(s.rest, end, f.type);
      break;
    case kLeadDeclarations:
      if (start > end) {
        setmsgat("UIDMIS", start);
        break;
      }
      compilevardeclarations(start, end);
      break;
    case kLeadDeclarationsToEnd:
      if (gwork->restpos > 0 && gwork->restpos <= gwork->cmdtextlen)
        compilevardeclarations(gwork->restpos, gwork->cmdtextlen);
      break;
    case kLeadDictionary:
      compiledictionary();
      break;
    case kLeadNameList:
      compilenamelist(start, end, f.type);
      break;
    case kLeadRawText:
      emitrawtext(start, end);
      break;
    case kLeadRefsOrPoints:
      compilerefsorpoints(start, end);
      break;
    case kLeadSectionRange:
      compilesectionrange(start, end);
      break;
    case kLeadAssignment:
      compileassignment();
      break;
    case kLeadCoordAssignment:
      compilecoordassignment();
      break;
    case kLeadAnswerList:
      compileanswerlist(start, end);
      break;
    case kLeadCodeOrText:
      compilecodeortext();
      break;
    case kLeadFormat:
      compileformat(start, end, 0);
      break;
    case kLeadPromptVars:
      compilepromptvars(start, end);
      break;
    case kLeadInputDevice:
      compileinputdevice();
      break;
    case kLeadItem:
      if (start > end) {
        setmsgat("UIDMIS", start);
        break;
      }
      if (matchkeyword(start, s.firstend, "LASt      "))
        emitop(kOpPush0);
      else
        compileexpr(start, s.firstend, f.type);
      if (hasrest) compileexpr(s.rest, end, f.type);
      break;
    case kLeadJournal:
      compilejournal();
      break;
    case kLeadIntAndTextList:
      compileintandtextlist(start, end);
      break;
    case kLeadMacro:
      compilemacro();
      break;
    case kLeadMapDevice:
      compilemapdevice();
      break;
    case kLeadAnswerElseInt:
      compileanswer(start, end);
      if (msgok()) break;
      retryfrom(from);
      compileexpr(start, end, f.type);
      break;
    case kLeadPathSegments:
      compilepathsegments(start, end);
      break;
    case kLeadAnswerWord:
      compileanswer(start, s.firstend);
      compileexpr(s.rest, end, f.type);
      break;
    case kLeadOption:
      compileoption();
      break;
    case kLeadSearchList:
      compilesearchlist();
      break;
    case kLeadVerbList:
      compileverblist(start, end);
      break;
    case kLeadTransform:
      compileitemlist(start, end, EXPR_REF);
      if (msgok()) {
        emitop(kOpPush0);
        break;
      }
      retryfrom(from);
      compileexpr(start, end, EXPR_COORD);
      emitop(kOpPush1);
      break;
    case kLeadTune:
      compiletune();
      break;
    case kLeadUnits:
      compileunits();
      break;
    default:
      setmsg("AICODE");
      break;
  }
}

}  // namespace

namespace {

// Row of each verb (the first row naming it, as the ordered scan found it),
// -1 for a verb of no row; every statement asks for its verb's row.
struct zleadindex {
  int16_t row[kNoVerb + 1];
  zleadindex() {
    for (int16_t& r : row) r = -1;
    for (int i = leadingrowcount - 1; i >= 0; --i)
      for (const int16_t* v = leadingrows[i].verbs; *v >= 0; ++v)
        if (*v <= kNoVerb) row[*v] = static_cast<int16_t>(i);
  }
};

}  // namespace

zleadform_row findleadform(int verb) {
  static const zleadindex index;
  if (verb >= 0 && verb <= kNoVerb) {
    if (index.row[verb] >= 0) return leadingrows[index.row[verb]].form;
  } else {
    // Outside the verb range the rows are scanned as they stand.
    for (int i = 0; i < leadingrowcount; ++i)
      if (inlist(leadingrows[i].verbs, verb)) return leadingrows[i].form;
  }
  if (verb == kImpliedDrawVerb) return zleadform_row{kLeadNoValues, 0, 0, 0, 0};
  if (verb == kNoVerb) return zleadform_row{kLeadInterpreter, 0, 0, 0, 0};
  return zleadform_row{kLeadRanges, EXPR_REF, 0, 0, 0};
}

void compileleadingvalues(int start, int end) {
  const int verb = gwork->parsedcmd.cmdcode;
  if (verb > kNoVerb || verb < 0) return;
  const zleadform_row f = findleadform(verb);
  const bool empty = start > end;
  if (empty && !(f.flags & (kLeadRequired | kLeadAlsoEmpty)) && !runsonempty(f.form)) return;

  const int32_t switchwas = gwork->analysisitemswitch;
  if (gwork->analysismode != 0 && (f.flags & kLeadIntSwitch)) gwork->analysisitemswitch = 1;
  // The word scanner of the setting forms moves the command state; the
  // handler that runs the statement reads it from the start again.
  const int16_t restwas = gwork->restpos, nextwas = gwork->nextpos;
  runlead(f, start, end);
  gwork->restpos = restwas;
  gwork->nextpos = nextwas;
  gwork->analysisitemswitch = switchwas;
  // A required value that the form let pass empty is still missing.
  if (msgok() && empty && (f.flags & kLeadRequired)) setmsgat("UIDMIS", start);
}
