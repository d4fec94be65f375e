/*
 * Cuts, quotes, copies and parses UTF-8 text. Code that has to step over or cut at whole
 * characters goes through charlength; the rest compares single bytes, which works for ASCII
 * characters because their bytes do not occur inside a longer UTF-8 character.
 */
#include "ui/common/util/texthelpers.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes of the UTF-8 character starting at p (1 for a stray byte), never
// past end.
size_t charlength(const std::string& s, size_t p) {
  const unsigned char c = static_cast<unsigned char>(s[p]);
  size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (p + n > s.size()) n = s.size() - p;
  // The lead byte only promises a length. If a following byte is no continuation byte, the
  // character ends before it: E4 followed by 'A' counts as 1 byte, so the caller still sees the
  // 'A'.
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[p + k]) & 0xC0) != 0x80) return k;
  return n;
}

bool isblank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string TrimLeadingBlanks(const std::string& text) {
  const size_t at = text.find_first_not_of(' ');
  return at == std::string::npos ? std::string() : text.substr(at);
}

std::string QuoteText(const std::string& text, char quote) {
  if (text.empty()) return std::string();
  std::string out(1, quote);
  for (size_t p = 0; p < text.size();) {
    const size_t n = charlength(text, p);
    // With '"' as the quote, a"b becomes "a""b".
    if (n == 1 && text[p] == quote) out += quote;
    out.append(text, p, n);
    p += n;
  }
  out += quote;
  return out;
}

std::string GetNthWord(const std::string& text, int n, bool underscores) {
  if (n < 1) return std::string();
  size_t p = 0;
  for (int k = 1;; ++k) {
    while (p < text.size() && isblank(text[p])) ++p;
    if (p >= text.size()) return std::string();
    const size_t start = p;
    while (p < text.size() && !isblank(text[p])) p += charlength(text, p);
    if (k == n) {
      std::string word = text.substr(start, p - start);
      if (underscores)
        for (char& c : word)
          if (c == '_') c = ' ';
      return word;
    }
  }
}

// Unlike in GetNthWord, a tab is part of the word: a, tab, b form one word here.
std::string ExtractWord(const std::string& text, int n) {
  if (n < 1) return std::string();
  size_t p = 0;
  std::string word;
  for (int k = 0; k < n; ++k) {
    while (p < text.size() && text[p] == ' ') ++p;
    if (p >= text.size()) return std::string();
    const size_t start = p;
    while (p < text.size() && text[p] != ' ') ++p;
    word = text.substr(start, p - start);
  }
  return word;
}

std::string ReplaceChar(const std::string& text, char from, char to) {
  std::string out = text;
  for (char& c : out)
    if (c == from) c = to;
  return out;
}

int RemoveChar(std::string& text, char c) {
  const size_t before = text.size();
  std::string out;
  out.reserve(text.size());
  for (char k : text)
    if (k != c) out += k;
  text.swap(out);
  return static_cast<int>(before - text.size());
}

void CopyTextToBuffer(const std::string& text, int size, char* buffer) {
  if (buffer == nullptr || size < 1) return;
  buffer[0] = '\0';
  if (text.empty()) return;
  const size_t room = static_cast<size_t>(size) - 1;
  size_t n = 0;
  while (n < text.size()) {
    const size_t len = charlength(text, n);
    // With size 4 and two characters of 3 bytes, room is 3: the first fits, the second would reach
    // 6, so 3 bytes and the zero are written.
    if (n + len > room) break;
    n += len;
  }
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

bool ParseIntAtLeast(const std::string& text, int minimum, int& value) {
  size_t b = 0, e = text.size();
  while (b < e && isblank(text[b])) ++b;
  while (e > b && isblank(text[e - 1])) --e;
  if (b == e) return false;
  // A leading '+' is refused here.
  if (!(text[b] == '-' || (text[b] >= '0' && text[b] <= '9'))) return false;
  for (size_t k = b + 1; k < e; ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  const std::string digits = text.substr(b, e - b);
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  const long long v = std::strtoll(digits.c_str(), nullptr, 10);
  if (errno == ERANGE || v > INT_MAX || v < INT_MIN) return false;
  // The value is stored before the comparison: "3" with a minimum of 5 answers false but leaves 3
  // in value.
  value = static_cast<int>(v);
  return value >= minimum;
}

int FindInStringList(const std::string& text, const std::vector<std::string>& list) {
  for (size_t k = 0; k < list.size(); ++k)
    if (list[k] == text) return static_cast<int>(k);
  return -1;
}
