// Wildcard matching of names against blank-separated pattern lists.
#pragma once

// What one match compares: the pattern text, the subject and the character
// that stands for any run of characters.
struct zmatchrec {
  const char* pattern;
  const char* subject;
  int subjectlen;
  char star;
};

// True when pattern characters start..end-1 match the whole subject: "?" one
// character, the star character any run (also an empty one), any other
// character itself. The first argument is the subject position to start at.
bool wildcardmatch(int subjectpos, int start, int end, const zmatchrec* rec);
// True when the name matches one of the blank-separated words of the
// pattern, both compared in upper case (ASCII letters only; double-byte
// characters are compared as they are).
bool namepatternmatches(char star, const char* pattern, int patternlen, const char* name,
                        int namelen);
