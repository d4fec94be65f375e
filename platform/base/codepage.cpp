#include "platform/base/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qb {

namespace {

int initialcodepage() {
  const char* env = std::getenv("QUORBYX_CODEPAGE");
  if (env && *env) {
    int cp = std::atoi(env);
    if (cp == 936 || cp == 1252) return cp;
  }
  return 936;
}

int& activecodepage() {
  static int cp = initialcodepage();
  return cp;
}

const char* iconvname(int cp) {
  // CP936 (unlike glibc's plain GBK) also maps the single byte 0x80 (euro).
  return cp == 1252 ? "CP1252" : "CP936";
}

// One converter per direction and code page, kept per thread: iconv_t holds
// shift state and must not be shared between threads.
struct Converter {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  int cp = 0;
  bool toutf = false;
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  iconv_t get(int codepage, bool to_utf8) {
    if (cd != reinterpret_cast<iconv_t>(-1) && cp == codepage && toutf == to_utf8) {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      return cd;
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    cp = codepage;
    toutf = to_utf8;
    cd = to_utf8 ? iconv_open("UTF-8", iconvname(codepage)) : iconv_open(iconvname(codepage), "UTF-8");
    return cd;
  }
};

// Length of the (possibly invalid) UTF-8 sequence at p, at least 1: used to
// step over one unconvertible or malformed character as a whole.
size_t utf8seqlen(const unsigned char* p, size_t left) {
  unsigned char c = p[0];
  size_t n = c < 0xC2 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 1;
  if (n > left) n = left;  // truncated at the end: one character still
  for (size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return i;
  return n;
}

std::string convert(const std::string& in, bool to_utf8) {
  std::string out;
  if (in.empty()) return out;
  // ASCII is the same in both code pages and in UTF-8 (file names mostly are).
  if (allascii(in.data(), in.size())) return in;
  int cp = syscodepage();
  thread_local Converter conv;
  iconv_t cd = conv.get(cp, to_utf8);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // No converter: keep ASCII, mark everything else unknown.
    for (unsigned char c : in) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
  }
  out.reserve(in.size() * 2 + 8);
  char* src = const_cast<char*>(in.data());
  size_t srcleft = in.size();
  char buf[1024];
  while (srcleft > 0) {
    char* dst = buf;
    size_t dstleft = sizeof buf;
    size_t r = iconv(cd, &src, &srcleft, &dst, &dstleft);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (truncated at the end): one '?' per bad character.
    size_t skip = 1;
    if (to_utf8) {
      const unsigned char* u = reinterpret_cast<const unsigned char*>(src);
      // A lead byte with a valid-looking trail that has no mapping is one
      // character; a lead byte before ASCII is a lone byte, keep the ASCII.
      if (srcleft >= 2 && isleadbyte(u[0]) && u[1] >= 0x40 && u[1] != 0x7F) skip = 2;
    } else {
      skip = utf8seqlen(reinterpret_cast<const unsigned char*>(src), srcleft);
    }
    out.push_back('?');
    src += skip;
    srcleft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

template <char (*F)(char)>
void mapascii(char* s, size_t n) {
  for (size_t i = 0; i < n;) {
    if (isleadbyte(static_cast<uint8_t>(s[i])) && i + 1 < n && s[i + 1] != '\0') {
      i += 2;
    } else {
      s[i] = F(s[i]);
      ++i;
    }
  }
}

}  // namespace

// Every file name handed to the system passes here, most of them ASCII:
// eight bytes are looked at a time.
bool allascii(const char* p, size_t n) {
  uint64_t high = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    high |= w;
  }
  for (; i < n; ++i) high |= static_cast<unsigned char>(p[i]);
  return (high & 0x8080808080808080ull) == 0;
}

int syscodepage() { return activecodepage(); }

bool setsyscodepage(int codepage) {
  if (codepage != 936 && codepage != 1252) return false;
  activecodepage() = codepage;
  return true;
}

bool isleadbytehigh(uint8_t b) { return activecodepage() == 936 && b >= 0x81 && b <= 0xFE; }

size_t charlenhigh(const char* p) {
  if (isleadbytehigh(static_cast<uint8_t>(p[0])) && p[1] != '\0') return 2;
  return 1;
}

size_t charlenhigh(const char* p, const char* end) {
  if (isleadbytehigh(static_cast<uint8_t>(p[0])) && p + 1 < end) return 2;
  return 1;
}

void upperascii(std::string& s) { mapascii<upperascii>(s.data(), s.size()); }
void lowerascii(std::string& s) { mapascii<lowerascii>(s.data(), s.size()); }
void upperascii(char* s) {
  if (s) mapascii<upperascii>(s, std::strlen(s));
}
void lowerascii(char* s) {
  if (s) mapascii<lowerascii>(s, std::strlen(s));
}

std::string toupperascii(const std::string& s) {
  std::string r = s;
  upperascii(r);
  return r;
}

std::string tolowerascii(const std::string& s) {
  std::string r = s;
  lowerascii(r);
  return r;
}

int compareicase(const std::string& a, const std::string& b) {
  size_t i = 0, n = a.size() < b.size() ? a.size() : b.size();
  bool intrail = false;  // a and b agree up to i, so they share the lead byte
  for (; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (!intrail) {
      ca = static_cast<unsigned char>(upperascii(static_cast<char>(ca)));
      cb = static_cast<unsigned char>(upperascii(static_cast<char>(cb)));
    }
    if (ca != cb) return ca < cb ? -1 : 1;
    intrail = !intrail && isleadbyte(static_cast<uint8_t>(a[i])) && a[i] != '\0';
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string toutf8(const std::string& text) { return convert(text, true); }
std::string fromutf8(const std::string& utf8) { return convert(utf8, false); }

size_t wholechars(const char* text, size_t length, size_t limit) {
  size_t at = 0;
  while (at < length) {
    size_t n = isleadbyte(static_cast<uint8_t>(text[at])) && at + 1 < length ? 2 : 1;
    if (at + n > limit) break;
    at += n;
  }
  return at;
}

size_t wholeutf8(const std::string& utf8, size_t limit) {
  if (utf8.size() <= limit) return utf8.size();
  size_t at = limit;
  // Step back over continuation bytes to the start of the cut character.
  while (at > 0 && (static_cast<uint8_t>(utf8[at]) & 0xC0) == 0x80) --at;
  return at;
}

}  // namespace qb
