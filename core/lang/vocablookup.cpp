// Abbreviation lookups over the vocabulary tables and the I-code maps.
#include <cstring>

#include "core/lang/message.h"
#include "core/lang/vocab.h"
#include "core/model/work.h"

int32_t verbcodemaplow[256];
int32_t verbcodemaphigh[kVerbCodeMax - kVerbCodeHighBase + 1];
int32_t keywordcodemaplow[256];
int32_t keywordcodemapmid[kKeywordCodeHighBase - kKeywordCodeMidBase];
int32_t keywordcodemaphigh[kKeywordCodeMax - kKeywordCodeHighBase + 1];
int32_t functioncodemaplow[256];
int32_t functioncodemapmid[kFunctionCodeHighBase - kFunctionCodeMidBase];
int32_t functioncodemaphigh[kFunctionCodeMax - kFunctionCodeHighBase + 1];

namespace {

inline unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }
inline bool isupperletter(unsigned char c) { return c >= 'A' && c <= 'Z'; }

// Copies n bytes into a blank-padded 10-character field, raising ASCII
// letters only; the second byte of a double-byte character is left alone
// (it may fall in the ASCII letter range).
void padupper(const char* src, int n, char field[kVocabWordLen + 1]) {
  std::memset(field, ' ', kVocabWordLen);
  field[kVocabWordLen] = '\0';
  for (int i = 0; i < n && i < kVocabWordLen; ++i) {
    const unsigned char c = static_cast<unsigned char>(src[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < n) {
      field[i] = static_cast<char>(c);
      if (i + 1 < kVocabWordLen) field[i + 1] = src[i + 1];
      ++i;
      continue;
    }
    field[i] = static_cast<char>(upper(c));
  }
}

int paddedlength(const char* word) {
  int len = 0;
  while (len < kVocabWordLen && word[len] != ' ' && word[len] != '\0') ++len;
  return len;
}

// The entry begins with the word and the word is not shorter than the
// entry's capitals (a digit or blank after the word is no capital).
bool acceptsword(const char* entry, const unsigned char* w, int len) {
  for (int j = 0; j < len; ++j)
    if (upper(static_cast<unsigned char>(entry[j])) != w[j]) return false;
  return len >= kVocabWordLen || !isupperletter(static_cast<unsigned char>(entry[len]));
}

// The abbreviation scan shared by the verb and keyword tables: walk forward
// from the letter's first entry, one character position at a time, to the
// first entry not below the word; then verify, and when the word is too
// short for that entry's capitals move on and scan again from the word's
// last character.
int scantable(const zvocabword* table, const int32_t first[26], int none, const int16_t* extra,
              int extracount, const char* word) {
  const unsigned char* w = reinterpret_cast<const unsigned char*>(word);
  const int len = paddedlength(word);
  if (len == 0 || w[0] < 'A' || w[0] > 'Z') return none;
  int i = first[w[0] - 'A'];
  if (i < none) {
    int k = 1;
    for (;;) {
      for (; k < len; ++k)
        while (i < none && upper(static_cast<unsigned char>(table[i].word[k])) < w[k]) ++i;
      if (i >= none) break;
      bool begins = true;
      for (int j = 0; j < len && begins; ++j)
        begins = upper(static_cast<unsigned char>(table[i].word[j])) == w[j];
      if (!begins) break;
      if (len < kVocabWordLen && isupperletter(static_cast<unsigned char>(table[i].word[len]))) {
        ++i;
        k = len - 1;
        continue;
      }
      return i;
    }
  }
  // The ordered scan cannot reach entries standing outside their letter's
  // block; they are tried on their own.
  for (int e = 0; e < extracount; ++e)
    if (acceptsword(table[extra[e]].word, w, len)) return extra[e];
  return none;
}

// The tables are constant, so a word's answer never changes: the last
// answers are remembered by the word (as far as its padded length reads it).
struct zlookupmemo {
  struct zentry {
    char word[kVocabWordLen];
    int32_t result;
    bool used;
  };
  zentry entries[64];
};

template <typename Scan>
int memolookup(zlookupmemo& memo, const char* word, Scan scan) {
  char key[kVocabWordLen];
  const int len = paddedlength(word);
  std::memset(key, ' ', kVocabWordLen);
  std::memcpy(key, word, static_cast<size_t>(len));
  uint32_t h = 2166136261u;
  for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  zlookupmemo::zentry& e = memo.entries[h % 64];
  if (e.used && std::memcmp(e.word, key, kVocabWordLen) == 0) return e.result;
  const int result = scan();
  std::memcpy(e.word, key, kVocabWordLen);
  e.result = result;
  e.used = true;
  return result;
}

zlookupmemo verbmemo;
zlookupmemo keywordmemo;

// Upper-cased padded copy of the 1-based span start..end of the command
// text; false when the span lies outside the buffer.
bool spanfield(int start, int end, char field[kVocabWordLen + 1]) {
  if (start < 1 || end < start || end > kCmdTextSize) return false;
  padupper(gwork->cmdtext + (start - 1), end - start + 1, field);
  return true;
}

}  // namespace

int findverb(const char* word) {
  return memolookup(verbmemo, word, [word] {
    return scantable(verbtable, verbfirstletter, kNoVerb, verbsoutoforder, kVerbsOutOfOrder, word);
  });
}

int findkeywordpadded(const char* word) {
  return memolookup(keywordmemo, word, [word] {
    return scantable(keywordtable, keywordfirstletter, kNoKeyword, keywordsoutoforder,
                     kKeywordsOutOfOrder, word);
  });
}

int findkeyword(const char* text) {
  if (text == nullptr) return kNoKeyword;
  const size_t len = std::strlen(text);
  if (!lookupwordlength(static_cast<int>(len))) return kNoKeyword;
  char field[kVocabWordLen + 1];
  padupper(text, static_cast<int>(len), field);
  return findkeywordpadded(field);
}

void findkeywordat(int start, int end, int* out) {
  *out = kNoKeyword;
  const int len = end - start + 1;
  if (!lookupwordlength(len)) return;
  char field[kVocabWordLen + 1];
  if (!spanfield(start, end, field)) return;
  *out = findkeywordpadded(field);
}

void findfunction(int start, int end, int* out) {
  *out = kNoFunction;
  const int len = end - start + 1;
  char field[kVocabWordLen + 1];
  if (len >= 1 && len <= kVocabWordLen && spanfield(start, end, field)) {
    const unsigned char c = static_cast<unsigned char>(field[0]);
    if (c >= 'A' && c <= 'Z') {
      const unsigned char* w = reinterpret_cast<const unsigned char*>(field);
      for (int i = functionfirstletter[c - 'A'];
           i < kBuiltinFunctionCount && upper(static_cast<unsigned char>(functionnames[i].word[0])) == c;
           ++i) {
        const char* entry = functionnames[i].word;
        bool equal = true;
        for (int j = 0; j < len && equal; ++j) equal = upper(static_cast<unsigned char>(entry[j])) == w[j];
        if (!equal) continue;
        // Only blanks or lower-case letters may follow: trailing digits of a
        // function name are part of its minimum form.
        const unsigned char next = static_cast<unsigned char>(entry[len]);
        if (len == kVocabWordLen || next == ' ' || (next >= 'a' && next <= 'z')) {
          *out = i;
          return;
        }
      }
    }
  }
  setmsgat("UIDFUN", end);
}

// ---------------------------------------------------------------- I-code maps

void buildverbcodemap() {
  for (int32_t& v : verbcodemaplow) v = kNoVerb;
  for (int32_t& v : verbcodemaphigh) v = kNoVerb;
  for (int i = 0; i < kVerbCount; ++i) {
    const int n = verbtable[i].icode;
    if (n <= 2) continue;
    if (n < 256)
      verbcodemaplow[n] = i;
    else if (n <= kVerbCodeMax)
      verbcodemaphigh[n - kVerbCodeHighBase] = i;
  }
}

void buildkeywordcodemap() {
  for (int32_t& v : keywordcodemaplow) v = kNoKeyword;
  for (int32_t& v : keywordcodemapmid) v = kNoKeyword;
  for (int32_t& v : keywordcodemaphigh) v = kNoKeyword;
  for (int i = 0; i < kKeywordCount; ++i) {
    const int n = keywordtable[i].icode;
    if (n <= 0) continue;
    if (n < kKeywordCodeMidBase)
      keywordcodemaplow[n] = i;
    else if (n < kKeywordCodeHighBase)
      keywordcodemapmid[n - kKeywordCodeMidBase] = i;
    else if (n <= kKeywordCodeMax)
      keywordcodemaphigh[n - kKeywordCodeHighBase] = i;
  }
  // CENter and CENtre share a number; compiled code means CENter.
  keywordcodemaplow[keywordtable[KEY_CENTER].icode] = KEY_CENTER;
}

void buildfunctioncodemap() {
  for (int32_t& v : functioncodemaplow) v = kNoFunction;
  for (int32_t& v : functioncodemapmid) v = kNoFunction;
  for (int32_t& v : functioncodemaphigh) v = kNoFunction;
  for (int i = 0; i < kFunctionNameCount; ++i) {
    const int n = functionnames[i].icode;
    if (n <= 0) continue;
    if (n < kFunctionCodeMidBase)
      functioncodemaplow[n] = i;
    else if (n < kFunctionCodeHighBase)
      functioncodemapmid[n - kFunctionCodeMidBase] = i;
    else if (n <= kFunctionCodeMax)
      functioncodemaphigh[n - kFunctionCodeHighBase] = i;
  }
}

int keywordofcode(int number) {
  if (number > 0 && number < kKeywordCodeMidBase) return keywordcodemaplow[number];
  if (number >= kKeywordCodeMidBase && number < kKeywordCodeHighBase)
    return keywordcodemapmid[number - kKeywordCodeMidBase];
  if (number >= kKeywordCodeHighBase && number <= kKeywordCodeMax)
    return keywordcodemaphigh[number - kKeywordCodeHighBase];
  return kNoKeyword;
}

int functionofcode(int number) {
  if (number > 0 && number < kFunctionCodeMidBase) return functioncodemaplow[number];
  if (number >= kFunctionCodeMidBase && number < kFunctionCodeHighBase)
    return functioncodemapmid[number - kFunctionCodeMidBase];
  if (number >= kFunctionCodeHighBase && number <= kFunctionCodeMax)
    return functioncodemaphigh[number - kFunctionCodeHighBase];
  return kNoFunction;
}

// The lookup starts from a blank code: its callers read its answer by the
// code alone.
int verbofcode(int number) {
  clearmsg();
  int verb = kNoVerb;
  if (number >= 100 && number <= 128)
    verb = verbcodemaplow[number];
  else if (number >= 700 && number <= kVerbCodeMax)
    verb = verbcodemaphigh[number - kVerbCodeHighBase];
  if (verb < 0 || verb >= kNoVerb) {
    setmsg("AICODE");
    return kNoVerb;
  }
  return verb;
}

// ---------------------------------------------------------------- word lists

int icheckreserveword_impl(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  for (const auto& word : reservedwords)
    if (std::strcmp(text, word) == 0) return 1;
  return 0;
}

bool keepsfunctionargs(int index) {
  for (int16_t f : keptargfunctions)
    if (f == index) return true;
  return false;
}

bool isdrawingkeyword(int index) {
  for (int16_t k : drawingkeywords)
    if (k == index) return true;
  return false;
}
