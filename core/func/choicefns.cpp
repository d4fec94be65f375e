// Choices among arguments (CASE, UNITS, MAXimum ...), number texts (NUMber,
// NUMTEXT, CONCATINT), special texts (single characters, colour blocks,
// reference markers), variable renaming in expression texts (REPVAR) and
// the inquiries of a command file's version, a menu item and a text size
// that fits the view.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/builtins.h"
#include "core/func/fnhelpers.h"
#include "core/func/numformat.h"
#include "core/func/valuestack.h"
#include "core/lang/blockstore.h"
#include "core/lang/message.h"
#include "core/lang/cmdscan.h"
#include "core/lang/dictionaries.h"
#include "core/lang/icode.h"
#include "core/lang/unparser.h"
#include "core/lang/formrecords.h"
#include "core/model/doc.h"
#include "core/model/searchlist.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/pencolours.h"
#include "korvid/cmdwindows.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"

namespace {

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int nearest(float v) { return clampedint(std::floor(static_cast<double>(v) + 0.5)); }

// Metric: a current document whose unit scale is 1 or less; without a
// document the inch choice applies.
bool metricdoc() {
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr && doc->unitscale <= 1.0f;
}

// The text is copied out of the shared static buffer before it is dropped, so several calls in a
// row keep their results apart. On failure out is unchanged.
bool poptext(std::string* out) {
  static char buf[kTextArgSize + 1];
  int len = 0;
  if (!toptext(buf, &len)) return false;
  out->assign(buf, static_cast<size_t>(len));
  droptext();
  return true;
}

// The count of a counted call and its n arguments below it.
bool counted(int* n) {
  // Nothing is popped here. The count stays at realat(0), the last argument is at realat(1) and
  // the first at realat(n). The negated range test also refuses a NaN, and a fraction is cut off,
  // so 3.7 counts as 3.
  if (!needreals(1)) return false;
  const float c = realat(0);
  if (!(c >= 1.0f && c <= 1619.0f)) {
    setmsg("UIDMIS");
    return false;
  }
  *n = static_cast<int>(c);
  return needreals(*n + 1);
}

// Drops the count and the arguments and leaves value in the first slot.
void countedresult(int n, float value) {
  float dummy = 0;
  popreal(&dummy);
  // Once the count is gone, n - 1 values are dropped and the remaining one is overwritten: for
  // three arguments, two go and the first one's slot takes the result.
  replacereals(n - 1, value);
}

void chr() {
  float v = 0;
  if (!popreal(&v)) return;
  // Taken as a byte: the code's low eight bits.
  double t = std::fmod(std::trunc(static_cast<double>(v)), 256.0);
  if (!(t == t)) t = 0;
  if (t < 0) t += 256.0;
  const char c = static_cast<char>(static_cast<uint8_t>(t));
  pushtext(&c, 1);
}

void colorblock() {
  if (!needreals(4)) return;
  const float c = realat(3), m = realat(2), y = realat(1), k = realat(0);
  float r = 0, g = 0, b = 0;
  cmyktorgb(c, m, y, k, &r, &g, &b);
  // The arguments are popped only after the conversion has succeeded, so a failure leaves all four
  // on the stack.
  if (!msgok()) return;
  for (int i = 0; i < 4; ++i) {
    float dummy;
    popreal(&dummy);
  }
  // Byte 149 opens the block; red, green and blue follow, each raised by 8.5 before it is made a
  // whole number.
  const char block[4] = {static_cast<char>(149), static_cast<char>(clampedint(r + 8.5f)),
                         static_cast<char>(clampedint(g + 8.5f)),
                         static_cast<char>(clampedint(b + 8.5f))};
  pushtext(block, 4);
}

void concatint() {
  if (!needreals(1) || !needtexts(1)) return;
  const float n = realat(0);
  // As an unsigned 32-bit number negative values (from -1 on) wrap to large
  // ones, so only 0 to 99999 are digits to append.
  const double t = std::trunc(static_cast<double>(n));
  if (!(t >= 0.0 && t <= 99999.4)) {
    setmsg("UIDVAL");
    return;
  }
  const int k = nearest(n);
  const float diff = std::fabs(n - static_cast<float>(k));
  // The tolerance is 0.01 below 100 and 0.1 from there on, as larger floats carry fewer decimals:
  // 12.005 is taken as 12, 12.05 is refused, 250.05 is taken as 250.
  if (diff > 0.01f && (n < 100.0f || diff > 0.1f)) {
    setmsg("UIDINT");
    return;
  }
  float dummy;
  popreal(&dummy);
  static char buf[kTextArgSize + 1];
  int len = 0;
  if (!toptext(buf, &len)) return;
  char digits[16];
  const int d = std::snprintf(digits, sizeof digits, "%d", k);
  // The number has already been popped here, so a result that is too long leaves the text alone on
  // the stack.
  if (len + d >= kTextArgSize) {
    setmsg("UITBUF");
    return;
  }
  std::memcpy(buf + len, digits, static_cast<size_t>(d));
  replacetoptext(buf, len + d);
}

// A text of numbers written whole or as a fraction: "2.5", "3+1/2",
// "-3-1/2", "3/8".
float numberoftext(const std::string& s) {
  const int n = static_cast<int>(s.size());
  int b = 0;
  while (b < n - 1 && s[static_cast<size_t>(b)] == ' ') ++b;
  if (n == 0) {
    setmsg("UIDMIS");
    return 0.0f;
  }
  for (int i = b; i < n; ++i)
    if (static_cast<unsigned char>(s[static_cast<size_t>(i)]) >= 128) {
      setmsg("UIDINV");
      return 0.0f;
    }
  const std::string r = s.substr(static_cast<size_t>(b));
  auto parse = [&](int from, int to) {  // characters from..to-1 of r
    float v = 0;
    // An empty part counts as 0 without a message, so "/2" gives 0, while "3/" fails below on its
    // zero denominator.
    if (to > from) parsenumbertext(r.data() + from, to - from, &v);
    return v;
  };
  const int len = static_cast<int>(r.size());
  const size_t slash = r.rfind('/');
  if (slash == std::string::npos) return parse(0, len);
  const int sp = static_cast<int>(slash);
  // e is the last sign before the slash. The search starts at 1 so that a leading sign stays with
  // its number. In "-3-1/2" e is 2, whole is -3 and num becomes -1, giving -0.5 - 3 = -3.5.
  int e = -1;
  for (int i = 1; i < sp; ++i)
    if (r[static_cast<size_t>(i)] == '+' || r[static_cast<size_t>(i)] == '-') e = i;
  float whole = 0, num = 0;
  if (e > 0) {
    whole = parse(0, e);
    if (!msgok()) return 0.0f;
    num = parse(e + 1, sp);
    if (r[static_cast<size_t>(e)] == '-') num = -num;
  } else {
    num = parse(0, sp);
  }
  if (!msgok()) return 0.0f;
  const float den = parse(sp + 1, len);
  if (!msgok()) return 0.0f;
  // Refuses negative denominators as well as zero; a sign belongs in front of the numerator or the
  // whole part.
  if (den <= 1e-5f) {
    setmsg("UIDINV");
    return 0.0f;
  }
  return num / den + whole;
}

void number() {
  std::string s;
  if (!poptext(&s)) return;
  // The result's slot is pushed before the conversion, so a text that is no number leaves 0 on the
  // stack together with the message.
  pushreal(0.0f);
  if (!msgok()) return;
  const float v = numberoftext(s);
  if (msgok()) realat(0) = v;
}

void numtext() {
  if (!needreals(4)) return;
  const float x = realat(3);
  const int style = clampedint(realat(2) + 0.1f);
  const int places = clampedint(realat(1) + 0.1f);
  const float flag = realat(0);
  // This pair stays in force for a style outside 0 to 3, and for style 0 when the setting's letter
  // matches none of the cases below.
  char first = '\'', second = '`';
  int digits = places;
  // Style 0 follows the settings and ignores the places argument. Inch applies here above a unit
  // scale of 10, and without a document the metric settings are used; metricdoc draws its line at
  // 1 and takes inch without a document.
  if (style == 0) {
    const zdoc_tag* doc = getcurdoc();
    const bool inch = doc != nullptr && doc->unitscale > 10.0f;
    const char letter = inch ? coresettings->inchformat : coresettings->metricformat;
    digits = inch ? coresettings->inchdecimals : coresettings->metricdecimals;
    if (letter == '.' || letter == 'D') {
      first = 'D';
      second = '.';
    } else if (letter == 'F' || letter == 'f') {
      first = 'F';
      second = 'f';
    } else if (letter == 'Q' || letter == 'q') {
      first = 'Q';
      second = 'q';
    }
  } else if (style == 1) {
    first = 'D';
    second = '.';
  } else if (style == 2) {
    first = 'F';
    second = 'f';
  } else if (style == 3) {
    first = 'Q';
    second = 'q';
  }
  const char letter = flag > 0.0f ? second : first;
  static char buf[kNumTextSize];
  int pos = 0;
  formatnumber(static_cast<double>(x), letter, 0, digits, buf, 0, &pos);
  // pos is the length of the formatted text. On failure the four arguments are still on the stack.
  if (!msgok()) return;
  for (int i = 0; i < 4; ++i) {
    float dummy;
    popreal(&dummy);
  }
  pushtext(buf, pos);
}

void extreme(bool largest) {
  int n = 0;
  if (!counted(&n)) return;
  // Starts with the first argument and walks towards the last at realat(1); realat(0) is the count
  // and must stay out of the comparison.
  float r = realat(n);
  for (int i = n - 1; i >= 1; --i) {
    const float v = realat(i);
    if (largest ? v > r : v < r) r = v;
  }
  countedresult(n, r);
}

void minmax() {
  if (!needreals(3)) return;
  const float x = realat(2), lo = realat(1), hi = realat(0);
  // The lower bound is tested first and wins when the bounds cross: x 5 with bounds 7 and 3 gives
  // 7, while x 5 with bounds 1 and 3 gives 3.
  replacereals(2, lo > x ? lo : (x < hi ? x : hi));
}

void realcase() {
  int n = 0;
  if (!counted(&n)) return;
  float r = 0;
  // Arguments are pairs of value and condition, and the first condition above 0 ends the search.
  // For 10,0,20,1,30 the result is 20. If no condition holds, the last value read stays: the
  // unpaired one for an odd count, the last pair's for an even one.
  for (int i = 0; i < n; i += 2) {
    r = realat(n - i);
    if (i + 1 < n && realat(n - i - 1) > 0.0f) break;
  }
  countedresult(n, r);
}

void textcase() {
  if (!needreals(1)) return;
  const float c = realat(0);
  if (!(c >= 1.0f && c <= 1619.0f)) {
    setmsg("UIDMIS");
    return;
  }
  const int n = static_cast<int>(c);
  // The count covers both stacks: with 5 arguments, 2 conditions lie on the number stack below the
  // count and 3 texts on the text stack. counted() does not fit, as it would demand all 5 as
  // numbers.
  const int conditions = n / 2;
  const int texts = (n + 1) / 2;
  if (!needreals(conditions + 1) || !needtexts(texts)) return;
  // The last text is the default, whether it stands unpaired or its own condition fails.
  int chosen = texts - 1;
  for (int j = 0; j < conditions; ++j)
    if (realat(conditions - j) > 0.0f) {
      chosen = j;
      break;
    }
  const zparsedcmd& p = gwork->parsedcmd;
  int len = 0;
  // The texts are the topmost slots in argument order: with textcount 7 and 3 texts they are slots
  // 5 to 7. The choice is copied into pick before any text is dropped.
  const char* t = cmdtextslot(p.textcount - texts + 1 + chosen, &len);
  const std::string pick(t != nullptr ? t : "", static_cast<size_t>(len));
  // Runs once more than there are conditions, to remove the count as well.
  for (int i = 0; i <= conditions; ++i) {
    float dummy;
    popreal(&dummy);
  }
  for (int i = 0; i < texts; ++i) droptext();
  pushtext(pick.data(), static_cast<int>(pick.size()));
}

void units() {
  if (!needreals(2)) return;
  // The metric value is the first argument and the inch value the second, on top of the stack;
  // textunits takes its texts in the same order.
  const float xm = realat(1), xi = realat(0);
  replacereals(1, metricdoc() ? xm : xi);
}

void textunits() {
  std::string ti, tm;
  // Both texts are checked for before the first pop, so a missing argument does not cost the other
  // one.
  if (!needtexts(2) || !poptext(&ti) || !poptext(&tm)) return;
  const std::string& r = metricdoc() ? tm : ti;
  pushtext(r.data(), static_cast<int>(r.size()));
}

void repvar() {
  if (!needtexts(3)) return;
  std::string expr, repl, name;
  // Texts come off in reverse: the expression is the last argument, the replacement the second and
  // the name the first. All three are gone if a later step fails.
  if (!poptext(&expr) || !poptext(&repl) || !poptext(&name)) return;
  std::vector<char> text(kCmdTextSize + 1);
  if (expr.size() > static_cast<size_t>(kCmdTextSize - 1)) {
    setmsg("UITBUF");
    return;
  }
  std::memcpy(text.data(), expr.data(), expr.size());
  text[expr.size()] = '\0';
  const int r = replacevarrefs(1, name.c_str(), repl.c_str(), text.data(), kCmdTextSize);
  // A message already set is kept; UIDINV is given only when the replacement failed without one.
  if (r != 1) {
    if (msgok()) setmsg("UIDINV");
    return;
  }
  pushtext(text.data(), static_cast<int>(std::strlen(text.data())));
}

void refmarker(bool angle) {
  float v = 0;
  if (!popreal(&v)) return;
  const int n = nearest(v);
  const int limit = angle ? 8 : 2;
  if (n < 1 || n > limit) {
    setmsg("UIDARG");
    return;
  }
  // Angle markers 1 to 8 carry the letters A to H and arc markers 1 and 2 the letters M and N,
  // between the bytes 6 and 128. Angle 3 gives 6, C, 128.
  const char marker[3] = {6, static_cast<char>((angle ? 'A' : 'M') + n - 1), static_cast<char>(128)};
  pushtext(marker, 3);
}

// The version record of a compiled command file entry: a text instruction
// (169 or 170, a length byte and the text) at the start of the entry's code,
// counted only when the VERSION instruction follows it. The position is the
// entry's table of contents.
std::string readversion(uint8_t filecode, int32_t position) {
  if (position < kBlockSize) return std::string();
  int32_t start = 0, end = 0;
  readicode(filecode, position, 1, &start, &end);
  if (!msgok() || start >= end) return std::string();
  static char text[256];
  int length = 0;
  icodetextconstant(filecode, start, text, &length);
  return std::string(text, static_cast<size_t>(length > 0 ? length : 0));
}

void version() {
  static char buf[kTextArgSize + 1];
  int len = 0;
  if (!toptext(buf, &len)) return;
  if (len > 260) {
    setmsg("UIFLNG");
    return;
  }
  if (len == 0) {
    setmsg("UIDMIS");
    return;
  }
  char name[kFileNameSize + 1] = {};
  std::memcpy(name, buf, static_cast<size_t>(len));
  uint8_t filecode = 0;
  int32_t position = 0;
  const zexeclevel& level = gwork->execlevels[gwork->execlevel];
  // The search is given the file code of the running command level, or 0 when no level is active.
  openinsearchlist(gwork->execlevel > 0 ? level.filecode : 0, name, &filecode, &position);
  if (filecode == 0 || !msgok()) {
    if (msgok()) setmsg("UFANEX");
    return;
  }
  std::string text;
  const zfilecode* f = filecodeentry(filecode);
  // A text command file holds no version record.
  if (f != nullptr && f->type == kFileBlockRead) text = readversion(filecode, position);
  // The message is saved across the release of the file, and an error from reading the version is
  // put back over whatever the release leaves. If reading set none, a message from the release
  // itself stands.
  char code[6];
  std::memcpy(code, gwork->messagecode, 6);
  releasefilecode(filecode);
  if (code[0] != ' ') std::memcpy(gwork->messagecode, code, 6);
  if (!msgok()) return;
  // The result takes the file name's place on the stack; a file without a version record gives an
  // empty text.
  replacetoptext(text.data(), static_cast<int>(text.size()));
  if (msgok()) translatetextvalue();
}

void textsize() {
  if (!needreals(2)) return;
  const float w = realat(1), h = realat(0);
  int32_t width = 0, height = 0;
  if (zview_tag* view = getcurview())
    if (const zscreenstate* s = viewscreenstate(view)) {
      width = s->wnd.width;
      height = s->wnd.height;
    }
  const float big = 1e11f;
  // Pixels per unit in each direction, with two pixels kept off the window. A size of 0.005 or
  // less gets a huge scale, so the other direction decides. With an 802 by 602 window and a size
  // of 100 by 100 the scales are 8 and 6; 6 is used, and a line height of 20 gives 0.29 * 20 / 6,
  // about 0.97.
  const float gx = w > 0.005f ? static_cast<float>(width - 2) / w : big;
  const float gy = h > 0.005f ? static_cast<float>(height - 2) / h : big;
  const float g = gx < gy ? gx : gy;
  replacereals(1, 0.29f * static_cast<float>(gwindowfonts.lineheight) / g);
}

// 1 when item n of the open menu form is marked by the run time.
void menuitemmarked() {
  if (!needreals(1)) return;
  const int n = nearest(realat(0));
  float result = 0.0f;
  // Items are numbered from 1, and the number is checked against both the form's count and the
  // array limit before items is read. Without an open form the result is 0.
  if (const zform* f = currentform())
    if (n > 0 && n <= f->itemcount && n <= kFormItems && f->items[n] != nullptr && f->items[n]->marked != 0)
      result = 1.0f;
  replacereals(0, result);
}

}  // namespace

void choicefunction(int index) {
  // An index without a case returns with the stacks untouched. Each body checks and removes its
  // own arguments, so nothing is popped here.
  switch (index) {
    case FUNC_CHR: return chr();
    case FUNC_COLORBLOCK: return colorblock();
    case OP_CONCATINT: return concatint();
    case FUNC_NUMBER: return number();
    case FUNC_NUMTEXT: return numtext();
    case FUNC_MAXIMUM: return extreme(true);
    case FUNC_MINIMUM: return extreme(false);
    case FUNC_MINMAX: return minmax();
    case FUNC_CASE: case FUNC_BCASE: return realcase();
    case FUNC_TCASE: return textcase();
    case FUNC_UNITS: case FUNC_BUNITS: return units();
    case FUNC_TUNITS: return textunits();
    case FUNC_REPVAR: return repvar();
    case FUNC_ANGLEREF: return refmarker(true);
    case FUNC_ARCREF: return refmarker(false);
    case FUNC_MINIT: return menuitemmarked();
    case FUNC_VERSION: return version();
    case FUNC_TEXTSIZE: return textsize();
    default: return;
  }
}
