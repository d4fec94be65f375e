/*
 * Turns a typed list of ranges into the indexes of the matching values, and tests whether a word
 * stands in such a blank-separated list. Each item becomes a pair of inclusive bounds, and a pass
 * over the values collects the indexes between them.
 */
#include "ui/dialogs/rangelists.h"

#include <charconv>
#include <limits>

namespace qb::ui {

namespace {

// Only blanks are cut, not tabs; a text of blanks alone gives an empty string.
std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return std::string();
  const size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// A leading decimal integer, 0 when the text does not start with one;
// clamped to the range of int rather than wrapping.
long long leadinginteger(const std::string& s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    // Clamping at each digit keeps the next multiplication far inside long long, however many
    // digits follow.
    if (v > std::numeric_limits<int>::max()) v = std::numeric_limits<int>::max();
  }
  return negative ? -v : v;
}

}  // namespace

// With values 1, 2, 4, 8 the list "..2,4" gives "0 1 2". Overlapping items repeat an index, and
// reversed bounds such as "5..2" match nothing.
std::string RangeListToIndexes(const std::vector<int16_t>& values, const std::string& list) {
  std::string out;
  // The open ranges below call front() and back(), which need at least one value.
  if (values.empty()) return out;
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    const std::string item = trimmed(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    long long from = 0, to = 0;
    const size_t dots = item.find("..");
    if (dots == std::string::npos) {
      from = to = leadinginteger(item);
    } else if (dots == 0) {
      from = values.front();
      to = leadinginteger(item.substr(2));
    } else if (item.size() >= 2 && item.compare(item.size() - 2, 2, "..") == 0) {
      from = leadinginteger(item);
      to = values.back();
    } else {
      from = leadinginteger(item);
      to = leadinginteger(item.substr(dots + 2));
    }
    std::string part;
    for (size_t i = 0; i < values.size(); ++i)
      if (from <= values[i] && values[i] <= to) {
        if (!part.empty()) part += ' ';
        part += std::to_string(i);
      }
    if (!part.empty()) {
      if (!out.empty()) out += ' ';
      out += part;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

bool IsWordInList(const std::string& text, const std::string& word) {
  if (text.empty() || word.empty()) return false;
  // The search moves on by one character after a partial hit: "1" in "11 1" fails at 0 and 1 and
  // succeeds at 3.
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool before = at == 0 || text[at - 1] == ' ';
    const size_t end = at + word.size();
    const bool after = end == text.size() || text[end] == ' ';
    if (before && after) return true;
  }
  return false;
}

}  // namespace qb::ui
