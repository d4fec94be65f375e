// Wildcard matching of names against pattern words and blank-separated
// pattern lists.
//
// "?" matches any one character; the any-run character matches any run,
// also an empty one. The character right after an any-run character is
// always compared literally (even "?" or another any-run character), and a
// pattern without wildcards must end exactly where the name ends.
#pragma once

// 1 when the whole name (namelen bytes) matches the pattern word (patternlen
// bytes). Both are compared as they are: callers upper-case them first.
int wildmatch(const char* name, int namelen, const char* pattern, int patternlen, char anyrun);
// Upper-cases the list and the name in place (ASCII letters; double-byte
// characters untouched), then tries each blank-separated word of the list
// with wildmatch: 1 at the first match, else 0. Callers pass '*' or '='.
int matchnamelist(char anyrun, char* list, int listlen, char* name, int namelen);

// What one match compares: the pattern text, the subject and the character
// that stands for any run of characters.
struct zmatchrec {
  const char* pattern;
  const char* subject;
  int subjectlen;
  char star;
};

// wildmatch of pattern characters start..end-1 against the subject from
// subjectpos to its end.
bool wildcardmatch(int subjectpos, int start, int end, const zmatchrec* rec);
// matchnamelist on copies: the caller's texts stay as they are.
bool namepatternmatches(char star, const char* pattern, int patternlen, const char* name,
                        int namelen);
