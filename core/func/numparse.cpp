/*
 * Turns characters of the shared command text buffer, addressed by 1-based positions, into
 * numbers. The mixed-number parser skips blanks, splits at a slash and hands each piece to the
 * real parser, which uses the unsigned parser for the whole part and for a count after a
 * backquote. Errors travel through the message code, so callers test it after the call. The two
 * parsers that take a text first copy it over the buffer, replacing what stood there. The
 * sixteenths reader at the end works on its own text and touches neither buffer nor message.
 */
#include "core/func/numparse.h"

#include <cstring>

#include "core/lang/message.h"
#include "core/model/work.h"

namespace {

// No range check here: each parser bounds its positions before the first read.
inline char cmdchar(int pos) { return gwork->cmdtext[pos - 1]; }
inline bool isdigitchar(char c) { return c >= '0' && c <= '9'; }

// Positions outside the command text buffer are never read.
bool inbuffer(int first, int last) { return first >= 1 && last <= kCmdTextSize; }

}  // namespace

void parseunsigned(int first, int last, int32_t* value) {
  int32_t v = 0;
  if (first <= last && !inbuffer(first, last)) {
    setmsg("UIDINV");
    *value = 0;
    return;
  }
  for (int p = first; p <= last; ++p) {
    const char c = cmdchar(p);
    if (isdigitchar(c)) {
      // The largest value let through is 214748363, and 2147483639 still fits in 32 bits after one
      // more digit, so the multiplication cannot overflow.
      if (v >= 214748364) {
        setmsg("UIDVAL");
      } else {
        v = v * 10 + (c - '0');
      }
    } else {
      setmsg("UIDINV");
    }
  }
  *value = v;
}

void parsereal(int first, int last, float* value) {
  *value = 0.0f;
  if (first > last) return;
  if (!inbuffer(first, last)) {
    setmsg("UIDINV");
    return;
  }
  bool negative = false;
  int a = first;
  if (cmdchar(a) == '-') {
    negative = true;
    ++a;
  }
  int point = 0;
  bool backquote = false;
  // The last mark wins. An earlier one falls into the whole part and fails there as a non-digit,
  // so "1.2.3" is refused.
  for (int p = a; p <= last; ++p) {
    const char c = cmdchar(p);
    if (c == '.' || c == '`') point = p;
    if (c == '`') backquote = true;
  }
  int32_t whole = 0;
  // With nothing before the point the range is empty and gives 0, so ".5" is 0.5.
  parseunsigned(a, point > 0 ? point - 1 : last, &whole);
  if (!msgok()) return;
  double fraction = 0.0;
  if (point > 0 && backquote) {
    const int parts = (coresettings != nullptr && coresettings->twentieths != 0) ? 20 : 16;
    int32_t count = 0;
    parseunsigned(point + 1, last, &count);
    // In sixteenths "12`08" is 12 + 8/16 = 12.5, in twentieths 12.4; "12`16" is refused in
    // sixteenths because it would be a whole unit.
    if (count >= parts) setmsgat("UIDINV", last);
    fraction = static_cast<double>(count) / parts;
  } else if (point > 0) {
    double scale = 1.0;
    int k = 0;
    for (int p = point + 1; p <= last; ++p) {
      const char c = cmdchar(p);
      if (!isdigitchar(c)) {
        setmsgat("UIDINV", p);
        continue;
      }
      // Digits after the tenth are still checked but no longer added.
      if (++k > 10) continue;
      scale /= 10.0;
      fraction += (c - '0') * scale;
    }
  }
  const float v = static_cast<float>(static_cast<double>(whole) + fraction);
  *value = negative ? -v : v;
}

void parsemixednumber(int first, int last, float* value) {
  *value = 0.0f;
  if (first < 1) first = 1;
  if (last > kCmdTextSize) last = kCmdTextSize;
  int a = first;
  while (a <= last && cmdchar(a) == ' ') ++a;
  if (a > last) {
    setmsg("UIDMIS");
    return;
  }
  int slash = 0;
  for (int p = a; p <= last; ++p) {
    // Plain char may be signed, and then codes from 128 up would compare as negative.
    const unsigned char c = static_cast<unsigned char>(cmdchar(p));
    if (c >= 128) {
      setmsg("UIDINV");
      return;
    }
    if (c == '/') slash = p;
  }
  if (slash == 0) {
    parsereal(a, last, value);
    return;
  }
  int sign = 0;
  // The search starts after the first character, whose sign belongs to the number itself. "-3-1/2"
  // splits into -3 and 1, negated: -3.5. "-3/8" has no inner sign and gives -0.375.
  for (int p = a + 1; p < slash; ++p) {
    if (cmdchar(p) == '+' || cmdchar(p) == '-') sign = p;
  }
  float whole = 0.0f;
  float numerator = 0.0f;
  if (sign > 0) {
    parsereal(a, sign - 1, &whole);
    parsereal(sign + 1, slash - 1, &numerator);
    if (cmdchar(sign) == '-') numerator = -numerator;
  } else {
    parsereal(a, slash - 1, &numerator);
  }
  float denominator = 0.0f;
  parsereal(slash + 1, last, &denominator);
  // Also catches a missing denominator, since "3/" parses the empty range as 0, and a negative
  // one.
  if (denominator <= 1e-5f) {
    setmsg("UIDINV");
    return;
  }
  *value = numerator / denominator + whole;
}

void parsemixednumbertext(const char* text, int first, int last, float* value) {
  *value = 0.0f;
  const int len = static_cast<int>(std::strlen(text));
  // Keeps the copy within the text. If that empties the range, parsemixednumber answers "UIDMIS".
  if (last > len) last = len;
  if (first < 1 || last > kCmdTextSize) {
    setmsg("UIDINV");
    return;
  }
  if (first <= last) {
    std::memcpy(gwork->cmdtext + first - 1, text + first - 1,
                static_cast<size_t>(last - first + 1));
  }
  parsemixednumber(first, last, value);
}

int texttonumber(const char* text, float* value) {
  const size_t len = std::strlen(text);
  *value = 0.0f;
  if (len > static_cast<size_t>(kCmdTextSize)) return 0;
  std::memcpy(gwork->cmdtext, text, len);
  // A message left from earlier would make the msgok test below fail for a good number.
  clearmsg();
  parsemixednumber(1, static_cast<int>(len), value);
  if (msgok()) return 1;
  clearmsg();
  *value = 0.0f;
  return 0;
}

namespace {

// A decimal integer as scanf reads one: blanks, an optional sign, digits;
// what follows the digits is ignored. False when no digit is there.
bool readint(const char* text, long long* out) {
  int i = 0;
  while (text[i] == ' ' || text[i] == '\t') ++i;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  if (!isdigitchar(text[i])) return false;
  long long v = 0;
  while (isdigitchar(text[i])) {
    if (v < 100000000000000000LL) v = v * 10 + (text[i] - '0');
    ++i;
  }
  *out = negative ? -v : v;
  return true;
}

}  // namespace

int parsesixteenthstext(const char* text, float* value) {
  *value = 0.0f;
  const size_t len = std::strlen(text);
  // Nineteen characters and the terminator just fill part.
  if (len == 0 || len > 19) return 0;
  const char* q = std::strrchr(text, '`');
  char part[20];
  if (q == nullptr) {
    long long whole = 0;
    if (!readint(text, &whole)) return 0;
    *value = static_cast<float>(whole);
    return 1;
  }
  const size_t at = static_cast<size_t>(q - text);
  if (at == 0 || at >= 9) return 0;
  const size_t rest = len - at - 1;
  if (rest < 1 || rest > 2) return 0;
  std::memcpy(part, text, at);
  part[at] = '\0';
  long long whole = 0;
  if (!readint(part, &whole)) return 0;
  long long sixteenths = 0;
  std::memcpy(part, q + 1, rest);
  part[rest] = '\0';
  int count = 1;
  double v = static_cast<double>(whole);
  // Without a digit after the backquote the whole part stands alone and the count stays 1.
  if (readint(part, &sixteenths)) {
    ++count;
    // The sixteenths carry the whole part's sign: "-1`04" is -1.25, as the
    // backquote format writes it.
    const bool negative = std::strchr(text, '-') != nullptr && std::strchr(text, '-') < q;
    // The sign comes from the text because an integer -0 loses it: "-0`08" must give -0.5.
    v += (negative ? -1.0 : 1.0) * static_cast<double>(sixteenths) * 0.0625;
  }
  *value = static_cast<float>(v);
  return count;
}
