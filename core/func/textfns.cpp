// The text functions of the expression language: searching, comparing,
// cutting and editing texts on the text stack.
//
// Texts are byte strings; words are runs of bytes other than the blank (32).
// Functions that edit their first argument write the result over it; the
// other text arguments are popped. Every result is checked against the
// 4,096-character pool before it is written, so a result that would not fit
// is refused with "UITBUF" and the stacks keep what they held.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/builtins.h"
#include "core/func/valuestack.h"
#include "core/func/wildcard.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "korvid/cmdoptions.h"

namespace {

zparsedcmd& stacks() { return gwork->parsedcmd; }

// Characters the top text may grow to before the pool is full.
int toproom() {
  const zparsedcmd& p = stacks();
  return kCmdTextStoreSize - p.textstart[p.textcount];
}

// The top text copied, then popped; false (code set) when it cannot be taken.
bool poptext(std::string* out) {
  static char buf[kTextArgSize + 1];
  int len = 0;
  if (!toptext(buf, &len)) return false;
  out->assign(buf, static_cast<size_t>(len));
  droptext();
  return true;
}

bool peektext(std::string* out) {
  static char buf[kTextArgSize + 1];
  int len = 0;
  if (!toptext(buf, &len)) return false;
  out->assign(buf, static_cast<size_t>(len));
  return true;
}

// ASCII letters upper-cased; the two bytes of a double-byte character are
// kept as they are (the second one may look like a letter).
std::string upper(const std::string& s) {
  std::string r = s;
  const size_t n = r.size();
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(r[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < n) {
      ++i;
      continue;
    }
    if (c >= 'a' && c <= 'z') r[i] = static_cast<char>(c - 32);
  }
  return r;
}

bool isalnumbyte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

struct zword {
  size_t start;
  size_t length;
};

// The words of a text, left to right.
void words(const std::string& s, std::vector<zword>* out) {
  out->clear();
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    while (i < n && s[i] == ' ') ++i;
    if (i >= n) break;
    const size_t b = i;
    while (i < n && s[i] != ' ') ++i;
    out->push_back({b, i - b});
  }
}

// 1-based position of the first (or last) occurrence; 0 when none or when
// the sought text is empty.
int findfirst(const std::string& t, const std::string& s) {
  if (t.empty() || t.size() > s.size()) return 0;
  for (size_t p = 0; p + t.size() <= s.size(); ++p)
    if (std::memcmp(s.data() + p, t.data(), t.size()) == 0) return static_cast<int>(p) + 1;
  return 0;
}

int findlast(const std::string& t, const std::string& s) {
  if (t.empty() || t.size() > s.size()) return 0;
  for (size_t p = s.size() - t.size() + 1; p-- > 0;)
    if (std::memcmp(s.data() + p, t.data(), t.size()) == 0) return static_cast<int>(p) + 1;
  return 0;
}

// The abbreviation rule of keyword texts: the upper-cased word (at most 10
// bytes) matches the keyword's beginning, and the keyword goes on with a
// blank or a lower-case letter (or the word has all 10 characters).
bool abbreviates(const std::string& w, const char* keyword, size_t klen) {
  if (w.size() > 10 || klen > 10) return false;
  char k[10];
  std::memset(k, ' ', 10);
  std::memcpy(k, keyword, klen);
  for (size_t i = 0; i < w.size(); ++i) {
    auto c = static_cast<unsigned char>(k[i]);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
    if (static_cast<unsigned char>(w[i]) != c) return false;
  }
  if (w.size() == 10) return true;
  const auto next = static_cast<unsigned char>(k[w.size()]);
  return next == ' ' || (next >= 'a' && next <= 'z');
}

// Number (from 1) of the first keyword of the text that the word abbreviates.
int findkeyword(const std::string& w, const std::string& keywords) {
  const std::string uw = upper(w);
  std::vector<zword> ws;
  words(keywords, &ws);
  for (size_t i = 0; i < ws.size(); ++i) {
    if (ws[i].length > 10) continue;
    if (abbreviates(uw, keywords.data() + ws[i].start, ws[i].length)) return static_cast<int>(i) + 1;
  }
  return 0;
}

// Writes the result over the top text; a result longer than the pool allows
// is cut to what fits and "UITBUF" is set when cut is allowed, else refused.
void settop(const std::string& r, bool cut) {
  const int room = toproom();
  if (static_cast<int>(r.size()) > room) {
    if (cut) replacetoptext(r.data(), room);
    setmsg("UITBUF");
    return;
  }
  replacetoptext(r.data(), static_cast<int>(r.size()));
}

int nearest(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

// ---------------------------------------------------------------- functions

void compare() {
  float count = 0;
  if (!needreals(1)) return;
  count = realat(0);
  // Counts beyond the stack are refused before they are converted.
  if (!(count > -1620.5f && count < 1620.5f)) {
    setmsg("UIDVAL");
    return;
  }
  const int n = nearest(count);
  float result = 0.0f;
  if (n >= 1) {
    if (!needtexts(n)) return;
    const zparsedcmd& p = stacks();
    int l1 = 0;
    const char* t1 = cmdtextslot(p.textcount - n + 1, &l1);
    for (int k = 2; k <= n && result == 0.0f; ++k) {
      int lk = 0;
      const char* tk = cmdtextslot(p.textcount - n + k, &lk);
      if (lk == l1 && (l1 == 0 || std::memcmp(t1, tk, static_cast<size_t>(l1)) == 0)) result = 1.0f;
    }
    for (int k = 0; k < n; ++k) droptext();
  }
  realat(0) = result;
}

void tcompare() {
  std::string pattern, subject;
  if (!poptext(&pattern) || !poptext(&subject)) return;
  std::string up = upper(pattern);
  std::string us = upper(subject);
  pushreal(matchnamelist('*', up.data(), static_cast<int>(up.size()), us.data(),
                         static_cast<int>(us.size())) != 0
               ? 1.0f
               : 0.0f);
}

void findstring(int index) {
  std::string t2, t1;
  if (!poptext(&t2) || !poptext(&t1)) return;
  int r = 0;
  if (index == FUNC_FSTRING) {
    r = findfirst(t1, t2);
  } else if (index == FUNC_BSTRING) {
    r = findlast(t1, t2);
  } else {
    std::vector<zword> ws;
    words(t1, &ws);
    for (const zword& w : ws) {
      r = findfirst(t1.substr(w.start, w.length), t2);
      if (r > 0) break;
    }
  }
  pushreal(static_cast<float>(r));
}

void findword(int index) {
  std::string t2, t1;
  if (!poptext(&t2) || !poptext(&t1)) return;
  int r = 0;
  if (index == FUNC_FWORD) {
    if (t1.size() > 10) {
      pushreal(0.0f);
      setmsg("UIWLNG");
      return;
    }
    r = findkeyword(t1, t2);
  } else {
    std::vector<zword> ws;
    words(t1, &ws);
    for (const zword& w : ws) {
      if (w.length > 10) continue;  // abbreviates nothing
      r = findkeyword(t1.substr(w.start, w.length), t2);
      if (r > 0) break;
    }
  }
  pushreal(static_cast<float>(r));
}

void word() {
  std::string t1;
  if (!needreals(1) || !peektext(&t1)) return;
  float n = 0;
  popreal(&n);
  if (!(std::fabs(n) <= 32767.1f)) {
    setmsg("UIDVAL");
    return;
  }
  const int k = nearest(n);
  std::vector<zword> ws;
  words(t1, &ws);
  std::string r;
  const int count = static_cast<int>(ws.size());
  if (k > 0 && k <= count) {
    r = t1.substr(ws[static_cast<size_t>(k - 1)].start, ws[static_cast<size_t>(k - 1)].length);
  } else if (k < 0 && -k <= count) {
    const zword& w = ws[static_cast<size_t>(count + k)];
    r = t1.substr(w.start, w.length);
  }
  if (r.size() + t1.size() > static_cast<size_t>(kCmdTextStoreSize)) {
    replacetoptext("", 0);
    setmsg("UITBUF");
    return;
  }
  settop(r, false);
}

void replacestring(int index) {
  std::string t3, t2, t1;
  if (!poptext(&t3) || !poptext(&t2) || !peektext(&t1)) return;
  const bool wholeword = index == FUNC_RVSTRING;
  const std::string sought = wholeword ? upper(t1) : t1;
  const std::string subject = wholeword ? upper(t3) : t3;
  const size_t L = sought.size();
  std::string r;
  size_t p = 0;
  while (p < t3.size()) {
    bool hit = L > 0 && p + L <= t3.size() && std::memcmp(subject.data() + p, sought.data(), L) == 0;
    if (hit && wholeword) {
      if (p > 0 && isalnumbyte(static_cast<unsigned char>(t3[p - 1]))) hit = false;
      if (p + L < t3.size() && isalnumbyte(static_cast<unsigned char>(t3[p + L]))) hit = false;
    }
    if (hit) {
      r += t2;
      p += L;
    } else {
      r += t3[p];
      ++p;
    }
  }
  settop(r, true);
}

void replaceword() {
  std::string t3, t2, t1;
  if (!poptext(&t3) || !poptext(&t2) || !peektext(&t1)) return;
  std::vector<zword> ws;
  words(t3, &ws);
  for (size_t i = 0; i < ws.size(); ++i) {
    const zword& w = ws[i];
    if (w.length != t1.size() || std::memcmp(t3.data() + w.start, t1.data(), w.length) != 0) continue;
    size_t from = w.start, to = w.start + w.length;  // the span replaced
    if (t2.empty()) {
      if (i == 0) {
        if (to < t3.size()) ++to;  // the blank after the first word
      } else {
        --from;  // the blank before it
      }
    }
    settop(t3.substr(0, from) + t2 + t3.substr(to), false);
    return;
  }
  settop(t3, false);
}

void substring() {
  std::string t1;
  if (!needreals(2) || !peektext(&t1)) return;
  float fs = 0, fc = 0;
  popreal(&fc);
  popreal(&fs);
  const double n = static_cast<double>(t1.size());
  double s = std::floor(static_cast<double>(fs) + 0.5);
  double c = std::floor(static_cast<double>(fc) + 0.5);
  if (c < 0) c += n + 1;
  if (s < 0) s += n + 1;
  if (!(s > 0) || !(c >= 0)) {
    setmsg("UIDARG");
    return;
  }
  if (c > kCmdTextStoreSize) {
    setmsg("UITBUF");
    return;
  }
  const auto count = static_cast<size_t>(c);
  std::string r(count, ' ');
  if (s <= n) {
    const auto from = static_cast<size_t>(s) - 1;
    const size_t take = std::min(count, t1.size() - from);
    std::memcpy(r.data(), t1.data() + from, take);
  }
  settop(r, false);
}

void changecase(bool toupper) {
  std::string t1;
  if (!peektext(&t1)) return;
  for (char& ch : t1) {
    const auto c = static_cast<unsigned char>(ch);
    if (toupper && c >= 'a' && c <= 'z') ch = static_cast<char>(c - 32);
    if (!toupper && c >= 'A' && c <= 'Z') ch = static_cast<char>(c + 32);
  }
  settop(t1, false);
}

// The 40 smallest primes above 10,000: the weights of HASH, one per byte
// position in turn.
const int32_t* hashweights() {
  static int32_t primes[40];
  static bool made = false;
  if (!made) {
    int k = 0;
    for (int32_t v = 10001; k < 40; ++v) {
      bool prime = true;
      for (int32_t d = 2; d * d <= v; ++d)
        if (v % d == 0) {
          prime = false;
          break;
        }
      if (prime) primes[k++] = v;
    }
    made = true;
  }
  return primes;
}

void hash() {
  std::string t1;
  if (!needreals(1) || !poptext(&t1)) return;
  float x = 0;
  popreal(&x);
  const double d = std::floor(static_cast<double>(x) + 0.5);
  if (!(std::fabs(d) < 2147483647.0)) {
    setmsg("UIDVAL");
    return;
  }
  const auto n = static_cast<int32_t>(d);
  // A divisor of 0 has no remainder to give.
  if (n == 0) {
    setmsg("UIDIVZ");
    return;
  }
  const int32_t* w = hashweights();
  uint32_t sum = 0;
  for (size_t i = 0; i < t1.size(); ++i) {
    const auto b = static_cast<int32_t>(static_cast<signed char>(t1[i]));
    sum += static_cast<uint32_t>(b) * static_cast<uint32_t>(w[i % 40]);
  }
  const auto s = static_cast<int32_t>(sum);
  // The remainder keeps the sign of the sum; a divisor of -1 leaves none.
  const int32_t rem = n == -1 ? 0 : s % n;
  pushreal(static_cast<float>(rem + 1));
}

void cursorcontrol() {
  if (!needreals(2)) return;
  float c = 0, r = 0;
  popreal(&r);
  popreal(&c);
  const int columns = gcmdoptions.columns > 0 ? gcmdoptions.columns : 80;
  if (!(r >= 0.0f) || r > 60.0f || !(std::trunc(c) <= static_cast<float>(columns)) || c < -1e6f) {
    setmsg("UIDARG");
    return;
  }
  const char text[3] = {static_cast<char>(148), static_cast<char>(nearest(c) + 8), static_cast<char>(nearest(r) + 8)};
  pushtext(text, 3);
}

}  // namespace

void textfunction(int index) {
  switch (index) {
    case FUNC_COMPARE: compare(); return;
    case FUNC_TCOMPARE: tcompare(); return;
    case FUNC_FSTRING:
    case FUNC_BSTRING:
    case FUNC_FSTRINGS: findstring(index); return;
    case FUNC_FWORD:
    case FUNC_FWORDS: findword(index); return;
    case FUNC_WORD: word(); return;
    case FUNC_RSTRING:
    case FUNC_RVSTRING: replacestring(index); return;
    case FUNC_RWORD: replaceword(); return;
    case FUNC_SUBSTRING: substring(); return;
    case FUNC_UPPERCASE: changecase(true); return;
    case FUNC_LOWERCASE: changecase(false); return;
    case FUNC_HASH: hash(); return;
    case FUNC_DCA: cursorcontrol(); return;
    default: return;  // the table hands this family no other function
  }
}
