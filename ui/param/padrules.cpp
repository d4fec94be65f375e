/*
 * Works out what a calculator key types by looking at the character the caret index names, and
 * changes no entry itself. PadRemoveText returns the whole entry that is left and FindStepCall the
 * character range of a call, while the key functions return just the piece to insert.
 * PadCaretIndex turns a selection into the caret index these rules take. Nothing is kept between
 * calls, and positions count characters, not bytes, so "é" is one step.
 */
#include "ui/param/padrules.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The text's characters: a well-formed UTF-8 sequence is one character,
// any other byte one of its own, so no index falls inside a character.
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t n = 1;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3;
    else if (c >= 0xF0 && c <= 0xF4) n = 4;
    // A sequence cut off by the end of the text or holding a wrong following byte falls back to n
    // = 1. The bytes C3 28 thus become two characters, and the loop moves on by at least one byte.
    if (n > 1) {
      if (i + n > text.size()) n = 1;
      for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
          n = 1;
          break;
        }
    }
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

bool isascii(const std::string& ch, const char* set) {
  if (ch.size() != 1) return false;
  for (const char* p = set; *p != 0; ++p)
    if (ch[0] == *p) return true;
  return false;
}

bool isdigitch(const std::string& ch) { return ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9'; }

// Letters of names: the Latin ones and every character beyond ASCII.
bool isletterch(const std::string& ch) {
  if (ch.size() > 1) return true;
  const char c = ch[0];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

std::string PadDigitText(const std::string& digit, const std::string& text, int caret) {
  const std::vector<std::string> chars = characters(text);
  if (caret < 0 || chars.empty()) return digit;
  const int last = static_cast<int>(chars.size()) - 1;
  if (caret < last) return digit;
  const std::string& ch = chars[last];
  // Besides operators, the set holds the comma, the point and "(", since a number may follow these
  // directly: 5 after "max(3," stays "5".
  if (isdigitch(ch) || isascii(ch, " (*+,-./")) return digit;
  return "+" + digit;
}

std::string PadSlashText(const std::string& text, int caret) {
  if (caret == -1 || caret < -1) return "1/";
  if (caret == 0 && !text.empty() && text[0] == ' ') return "1/";
  return "/";
}

std::string PadFractionText(int n, const std::string& text, int caret) {
  const std::string number = std::to_string(n);
  const std::vector<std::string> chars = characters(text);
  if (!chars.empty() && caret >= 0) {
    // An index past the end is clamped to the last character. With n = 4, "L2" and caret 1 the "2"
    // gives "/4", while "L+" gives "1/4".
    const std::string& ch = chars[std::min<size_t>(static_cast<size_t>(caret), chars.size() - 1)];
    if (isletterch(ch) || isdigitch(ch) || ch == ")") return "/" + number;
  }
  return "1/" + number;
}

std::string PadAppendText(const std::string& word, const std::string& text, int caret) {
  std::vector<std::string> chars = characters(text);
  while (!chars.empty() && chars.back() == " ") chars.pop_back();
  if (chars.empty()) return word;
  const int last = static_cast<int>(chars.size()) - 1;
  // Blanks at the end were dropped above, so a caret behind them is pulled back to the last real
  // character. "L  " with caret 2 becomes caret 0 on L, and W is typed as "+W".
  if (caret > last) caret = last;
  if (caret != last) return word;
  if (isascii(chars[last], " *+-/")) return word;
  return "+" + word;
}

std::string PadRemoveText(const std::string& text, int start, int end, int* caret) {
  const std::vector<std::string> chars = characters(text);
  const int n = static_cast<int>(chars.size());
  const int index = PadCaretIndex(start, end, true);
  if (caret != nullptr) *caret = -1;
  if (index < 0 || index >= n) return text;
  // Without a selection end equals start, so the range is widened to one character: "abc" with
  // start and end 2 gives index 1 and leaves "ac". A selection from 1 to 3 in "abcd" leaves "ad".
  if (end < index + 1) end = index + 1;
  if (end > n) end = n;
  std::string out;
  for (int i = 0; i < index; ++i) out += chars[i];
  for (int i = end; i < n; ++i) out += chars[i];
  if (caret != nullptr) *caret = index;
  return out;
}

int PadCaretIndex(int start, int end, bool wantend) {
  if (start < 0) return -1;
  if (wantend && end > start) return start;
  return start - 1;
}

// In "2*step(W, 1)" a click at 4 steps back to s = 2 and gives start 2, end 12 and inner "W, 1".
// The outputs are written just for result 1, so a caller must not read them after 0 or 2.
int FindStepCall(const std::string& text, int at, int* start, int* end, std::string* inner) {
  const std::vector<std::string> chars = characters(text);
  const int n = static_cast<int>(chars.size());
  auto lower = [&](int i) -> char {
    if (i < 0 || i >= n || chars[i].size() != 1) return 0;
    const char c = chars[i][0];
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  };
  if (at < 0 || at > n) return 0;
  // The word is looked for at the click first and then up to three
  // characters back, so the nearest start wins.
  for (int s = at; s >= 0 && s >= at - 3; --s) {
    if (s + 4 > n) continue;
    if (lower(s) != 's' || lower(s + 1) != 't' || lower(s + 2) != 'e' || lower(s + 3) != 'p') continue;
    int open = s + 4;
    while (open < n && chars[open] == " ") ++open;
    if (open >= n || chars[open] != "(") return 2;
    // The arguments end at the first ")": the dialog edits plain values.
    for (int i = open + 1; i < n; ++i) {
      if (chars[i] != ")") continue;
      if (start != nullptr) *start = s;
      if (end != nullptr) *end = i + 1;
      if (inner != nullptr) {
        inner->clear();
        for (int k = open + 1; k < i; ++k) *inner += chars[k];
      }
      return 1;
    }
    return 2;
  }
  return 0;
}
