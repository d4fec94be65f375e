/*
 * Converts variable names between command text and packed signed 32-bit numbers. parsevarpath cuts
 * a dotted path at its dots and has scanvarname pack the parts; formatvarname goes the other way
 * through writename. Input is read by position from gwork->cmdtext, and failures go into the
 * shared message code, which must be clear before parsevarpath starts.
 */
#include "core/model/varname.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lang/message.h"
#include "core/model/work.h"

namespace {

constexpr int kDollar = 37;
constexpr int kDot = 38;

// Code of one name character, 0 for a character that cannot appear.
int charcode(char c) {
  // Both cases share one code, so names ignore case and are written back in upper case.
  if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
  if (c >= 'a' && c <= 'z') return c - 'a' + 1;
  if (c >= '0' && c <= '9') return c - '0' + 27;
  if (c == '$') return kDollar;
  if (c == '.') return kDot;
  return 0;
}

char codechar(int code) {
  if (code >= 1 && code <= 26) return static_cast<char>('A' + code - 1);
  if (code >= 27 && code <= 36) return static_cast<char>('0' + code - 27);
  if (code == kDollar) return '$';
  if (code == kDot) return '.';
  return '?';
}

// Character at 1-based position p of the command text.
char at(int p) { return p >= 1 && p <= kCmdTextSize ? gwork->cmdtext[p - 1] : '\0'; }

// Writes one packed name from position p; returns the last position written.
int writename(int32_t packed, int p, char* buffer) {
  int pos = p - 1;
  if (packed > 0) buffer[pos++] = '&';
  // Widened to 64 bits before negating, because the lowest 32-bit value has no positive
  // counterpart in 32 bits.
  int64_t value = packed < 0 ? -static_cast<int64_t>(packed) : packed;
  if (value == kSpecialVarName) {
    // "#W." takes the place of a written "&".
    pos = p - 1;
    buffer[pos++] = '#';
    buffer[pos++] = 'W';
    buffer[pos++] = '.';
    return pos;
  }
  int codes[6];
  codes[5] = static_cast<int>(value % 39);
  value /= 39;
  for (int k = 4; k >= 0; --k) {
    codes[k] = static_cast<int>(value % 37);
    value /= 37;
  }
  // Zero codes after it are padding: "A$" has c0 = 1, c1 to c4 = 0 and c5 = 37, so "A" is written
  // and then "$".
  int last = -1;  // last nonzero code among c0..c4
  for (int k = 0; k < 5; ++k)
    if (codes[k] != 0) last = k;
  if (codes[5] != 0 && codes[5] != kDollar && codes[5] != kDot) {
    // A six-character name: its sixth character sits in c5.
    for (int k = 0; k < 6; ++k) buffer[pos++] = codechar(codes[k]);
    return pos;
  }
  for (int k = 0; k <= last; ++k) buffer[pos++] = codechar(codes[k]);
  if (codes[5] != 0) buffer[pos++] = codechar(codes[5]);
  return pos;
}

}  // namespace

int32_t varnamekind(int32_t packed) {
  int64_t value = packed < 0 ? -static_cast<int64_t>(packed) : packed;
  // A six-character name such as "ABCDEF" keeps its last letter in c5 (6 here) and so counts as
  // real.
  switch (value % 39) {
    case kDollar: return VARKIND_TEXT;
    case kDot: return VARKIND_RECORD;
    default: return VARKIND_REAL;
  }
}

bool scanvarname(int s, int e, int32_t* out) {
    bool positive = false;
  if (s <= e && at(s) == '&') {
    positive = true;
    ++s;
  }
  int n = e - s + 1;
  if (n < 0) n = 0;
  bool suffix = n > 0 && (at(e) == '.' || at(e) == '$');
  int proper = suffix ? n - 1 : n;
  // A leading "&" is already skipped and does not count. This limit also keeps the index into
  // codes within its six entries.
  if (n > 6) {
    setmsgat("UIVLNG", e);
    return false;
  }
  if (proper <= 0) {
    setmsgat("UIDMIS", e);
    return false;
  }
  int codes[6] = {0, 0, 0, 0, 0, 0};
  bool bad = false;
  for (int k = 0; k < n; ++k) {
    int code = charcode(at(s + k));
    if (code == 0) bad = true;
    else if (k == 0 && code >= 27 && code <= 36) bad = true;
    else if ((code == kDollar || code == kDot) && k != n - 1) bad = true;
    codes[k] = code;
  }
  if (bad) {
    setmsgat("UIVNAM", e);
    return false;
  }
  if (suffix && n < 6) {
    codes[5] = codes[n - 1];
    codes[n - 1] = 0;
  }
  // The first character is a letter here, so the result stays below 27 * 37^4 * 39 = 1973491533
  // and fits 32 bits. "A$" gives 73092279 + 37 = 73092316, stored negative.
  int32_t value = codes[0];
  for (int k = 1; k <= 4; ++k) value = value * 37 + codes[k];
  value = value * 39 + codes[5];
  *out = positive ? value : -value;
  return true;
}

int32_t parsevarpath(int s, int e, zvarpath* path) {
  path->relative = (s <= e && at(s) == '.') ? 1 : 0;
  int pos = path->relative ? s + 1 : s;
  int count = 0;
  while (msgok()) {
    int start = pos;
    int end = start;
    if (start > e) {
      end = e;  // nothing left after a "." : an empty part
    } else if (at(start) != '.') {
      while (end < e && at(end) != '.') ++end;
    }
    ++count;
    if (count > kMaxVarPathParts) {
      setmsgat("UIVLNG", end);
      --count;
      break;
    }
    // "&" may only open the whole path, so "A.&B" and ".&A" are refused.
    if (start <= e && at(start) == '&' && (count > 1 || path->relative)) {
      setmsgat("UIDINV", start);
      break;
    }
    int32_t packed = 0;
    if (!scanvarname(start, end, &packed)) break;
    path->parts[count - 1] = packed;
    if (end >= e) break;
    pos = end + 1;
  }
  path->count = static_cast<int16_t>(count);
  // The 0 of a failure is also VARKIND_REAL, so only msgok tells the two apart.
  path->kind = msgok() && count > 0 ? varnamekind(path->parts[count - 1]) : 0;
  return path->kind;
}

void iunpackvname_impl(int32_t packed, int p, int* pout, char* buffer) {
  *pout = writename(packed, p, buffer);
}

void formatvarname(const zvarpath* path, int p, int* pout, char* buffer) {
  int pos = p - 1;
  for (int k = 0; k < path->count && k < kMaxVarPathParts; ++k) {
    int32_t packed = path->parts[k];
    if (k == 0 && path->relative) {
      buffer[pos++] = '.';
      // Forced negative so that writename puts no "&" after the leading ".".
      packed = packed < 0 ? packed : -packed;
    }
    pos = writename(packed, pos + 1, buffer);
  }
  *pout = pos;
}

bool packlvarname(int n, int32_t* out) {
  // "L", the number as a whole number, "$"; a name longer than six
  // characters is left to scanvarname to refuse.
  char text[32];
  // 9999 gives "L9999$", the longest that fits; 10000 fails with "UIVLNG", and -5 with "UIVNAM"
  // because "-" has no code.
  int len = std::snprintf(text, sizeof text, "L%d$", n);
  std::memcpy(gwork->cmdtext, text, static_cast<size_t>(len));
  gwork->cmdtextlen = static_cast<int16_t>(len);
  return scanvarname(1, len, out);
}
