#include "core/func/wildcard.h"

#include <string>

namespace {

char upperascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Upper-cases ASCII letters, leaving both bytes of a double-byte character
// alone so that a trail byte is never taken for a letter.
std::string uppergbk(const char* text, int len) {
  std::string out(text, static_cast<size_t>(len));
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < out.size()) {
      ++i;
      continue;
    }
    out[i] = upperascii(out[i]);
  }
  return out;
}

}  // namespace

// Iterative matcher with one backtrack point per star: linear in practice and
// never recursive, whatever the pattern.
bool wildcardmatch(int subjectpos, int start, int end, const zmatchrec* rec) {
  int p = start;
  int s = subjectpos;
  int starp = -1;
  int stars = -1;
  while (s < rec->subjectlen) {
    if (p < end && rec->pattern[p] == rec->star) {
      starp = p++;
      stars = s;
    } else if (p < end && (rec->pattern[p] == '?' || rec->pattern[p] == rec->subject[s])) {
      ++p;
      ++s;
    } else if (starp >= 0) {
      p = starp + 1;
      s = ++stars;
    } else {
      return false;
    }
  }
  while (p < end && rec->pattern[p] == rec->star) ++p;
  return p == end;
}

bool namepatternmatches(char star, const char* pattern, int patternlen, const char* name,
                        int namelen) {
  if (pattern == nullptr || name == nullptr || patternlen <= 0 || namelen < 0) return false;
  const std::string pat = uppergbk(pattern, patternlen);
  const std::string subj = uppergbk(name, namelen);
  const zmatchrec rec{pat.c_str(), subj.c_str(), namelen, star};
  int i = 0;
  const int n = static_cast<int>(pat.size());
  while (i < n) {
    while (i < n && pat[i] == ' ') ++i;
    const int wordstart = i;
    while (i < n && pat[i] != ' ') ++i;
    if (i > wordstart && wildcardmatch(0, wordstart, i, &rec)) return true;
  }
  return false;
}
