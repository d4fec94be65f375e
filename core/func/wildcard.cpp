#include "core/func/wildcard.h"

#include <string>

namespace {

char upperascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Upper-cases ASCII letters, leaving both bytes of a double-byte character
// alone so that a trail byte is never taken for a letter.
void uppergbk(char* text, int len) {
  for (int i = 0; i < len; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < len) {
      ++i;
      continue;
    }
    text[i] = upperascii(text[i]);
  }
}

// Pattern position i stands for any run when it holds the any-run character
// and is not the character right after another any-run position: in a run of
// any-run characters every second one is literal.
bool isanyrun(const char* pattern, int i, char anyrun) {
  if (pattern[i] != anyrun) return false;
  int runstart = i;
  while (runstart > 0 && pattern[runstart - 1] == anyrun) --runstart;
  return (i - runstart) % 2 == 0;
}

bool charmatches(const char* pattern, int p, char anyrun, char c) {
  const bool literal = p > 0 && isanyrun(pattern, p - 1, anyrun);
  if (!literal && pattern[p] == '?') return true;
  return pattern[p] == c;
}

}  // namespace

// Greedy match with one backtrack point, the last any-run: the same result
// as trying every occurrence recursively, in time bounded by the product of
// the lengths and without recursion.
int wildmatch(const char* name, int namelen, const char* pattern, int patternlen, char anyrun) {
  if (name == nullptr || pattern == nullptr || namelen < 0 || patternlen < 0) return 0;
  int p = 0;
  int s = 0;
  int starp = -1;
  int stars = -1;
  while (s < namelen) {
    if (p < patternlen && isanyrun(pattern, p, anyrun)) {
      starp = p++;
      stars = s;
    } else if (p < patternlen && charmatches(pattern, p, anyrun, name[s])) {
      ++p;
      ++s;
    } else if (starp >= 0) {
      p = starp + 1;
      s = ++stars;
    } else {
      return 0;
    }
  }
  while (p < patternlen && isanyrun(pattern, p, anyrun)) ++p;
  return p == patternlen ? 1 : 0;
}

int matchnamelist(char anyrun, char* list, int listlen, char* name, int namelen) {
  if (list == nullptr || name == nullptr || listlen <= 0 || namelen < 0) return 0;
  uppergbk(list, listlen);
  uppergbk(name, namelen);
  int i = 0;
  while (i < listlen) {
    while (i < listlen && list[i] == ' ') ++i;
    const int wordstart = i;
    while (i < listlen && list[i] != ' ') ++i;
    if (i > wordstart && wildmatch(name, namelen, list + wordstart, i - wordstart, anyrun)) {
      return 1;
    }
  }
  return 0;
}

bool wildcardmatch(int subjectpos, int start, int end, const zmatchrec* rec) {
  if (subjectpos < 0 || subjectpos > rec->subjectlen || start < 0 || end < start) return false;
  return wildmatch(rec->subject + subjectpos, rec->subjectlen - subjectpos, rec->pattern + start,
                   end - start, rec->star) != 0;
}

bool namepatternmatches(char star, const char* pattern, int patternlen, const char* name,
                        int namelen) {
  if (pattern == nullptr || name == nullptr || patternlen <= 0 || namelen < 0) return false;
  std::string pat(pattern, static_cast<size_t>(patternlen));
  std::string subj(name, static_cast<size_t>(namelen));
  return matchnamelist(star, pat.data(), patternlen, subj.data(), namelen) != 0;
}
