#include "core/lang/keycompile.h"

#include <cstring>

#include "core/lang/classsets.h"
#include "core/lang/codegen.h"
#include "core/lang/compileentry.h"
#include "core/lang/exprparse.h"
#include "core/lang/icode.h"
#include "core/lang/keyforms.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/runsets.h"
#include "core/lang/vocab.h"
#include "core/model/work.h"

namespace {

constexpr int kMaxKeywordWord = 10;  // longest typed word that may abbreviate an entry

bool isletter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isdigitchar(unsigned char c) { return c >= '0' && c <= '9'; }
bool isleadbyte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

// Command text at 1-based position p.
unsigned char at(int p) { return static_cast<unsigned char>(gwork->cmdtext[p - 1]); }

// The line length the compiler works over: never so long that the blank put
// after it, or its separator mark, falls outside the buffers.
int linelength() {
  int len = gwork->cmdtextlen;
  if (len < 0) len = 0;
  if (len > kCmdTextSize - 1) len = kCmdTextSize - 1;
  return len;
}

// The typed word ws..we abbreviates table entry k: at most 10 characters,
// equal to the entry's first characters ignoring case, and the entry's next
// character a blank or a lower-case letter.
bool spelledlike(int k, int ws, int we) {
  int n = we - ws + 1;
  if (ws <= 0 || n <= 0 || n > kMaxKeywordWord) return false;
  const char* word = keywordtable[k].word;
  for (int j = 0; j < n; ++j)
    if (upper(at(ws + j)) != upper(static_cast<unsigned char>(word[j]))) return false;
  if (n == kVocabWordLen) return true;
  unsigned char next = static_cast<unsigned char>(word[n]);
  return next == ' ' || (next >= 'a' && next <= 'z');
}

// Keywords whose word stays inside the value of the group before them.
bool keptinvalue(int current, int found) {
  if (found == KEY_ALL && current == KEY_LEVEL) return true;
  if ((found == KEY_MASK || found == KEY_BRIDGE || found == KEY_BRIDGES || found == KEY_FILL) &&
      (current == KEY_PIPE || current == KEY_PROCESS))
    return true;
  return found == KEY_FILL && current == KEY_SECTION;
}

// CHAnge reads the keywords that choose items and, after TO, those that say
// what changes; the second kind is also taken at once. Where one spelling
// names both, the change is meant (the choosing keyword is written in its
// plural), and TO is always the entry that turns to the changes.
constexpr int kChangeClass = 9;
int changeverbkeyword(int found, int ws, int we, const uint32_t* allowed) {
  if (found == KEY_TO) return keywordallowed(KEY_TO_2, allowed) ? KEY_TO_2 : found;
  if (inset(kChangeClass, keywordclasssets[found]) != 0) return found;
  for (int k = found + 1; k < kNoKeyword && spelledlike(k, ws, we); ++k)
    if (keywordallowed(k, allowed) && inset(kChangeClass, keywordclasssets[k]) != 0) return k;
  return found;
}

// SHORTCRE takes two keywords of one abbreviation: the nick width
// (LENgths) and the length its creases are shortened by (LENgth). Every
// abbreviation finds the plural first, and both take a number, so the
// singular is the word spelt in full: LENGTH.
int shortcreverbkeyword(int found, int ws, int we, const uint32_t* allowed) {
  if (found != KEY_LENGTHS || !keywordallowed(KEY_LENGTH, allowed)) return found;
  const char* word = keywordtable[KEY_LENGTH].word;
  int n = kVocabWordLen;
  while (n > 0 && word[n - 1] == ' ') --n;
  return we - ws + 1 == n && spelledlike(KEY_LENGTH, ws, we) ? KEY_LENGTH : found;
}

}  // namespace

int nextkeywordentry(int from, int wordstart, int wordend, const uint32_t* allowed) {
  if (from < 0) return kNoKeyword;
  for (int k = from + 1; k < kNoKeyword; ++k) {
    if (!spelledlike(k, wordstart, wordend)) break;
    if (keywordallowed(k, allowed)) return k;
  }
  return kNoKeyword;
}

void compilekeywordgroup(int* keyword, int nextkeyword, int valuestart, int valueend,
                         int wordstart, int wordend, zkeygroupstate* state) {
  zwork_tag* w = gwork;
  const int32_t mark = w->compilepos;
  for (;;) {
    clearmsg();
    compilekeywordvalue(*keyword, valuestart, valueend);
    if (*keyword == kNoKeyword) {
      // Without following keywords the verb's instruction closes the leading
      // values; before a keyword they need a close of their own.
      if (msgok() && nextkeyword != kNoKeyword && valuestart <= valueend) {
        emitop(keywordtable[kNoKeyword].icode);
        state->leadingdone = 1;
      }
      break;
    }
    if (msgok()) break;
    // A word that abbreviates several entries takes the first whose value
    // compiles.
    int other = nextkeywordentry(*keyword, wordstart, wordend, state->allowed);
    if (other == kNoKeyword) {
      *keyword = kNoKeyword;
      break;
    }
    truncateicode(mark);
    *keyword = other;
  }

  if (msgok() && *keyword != kNoKeyword && *keyword != KEY_COORD) {
    for (int i = 0; i < state->keycount; ++i) {
      if (state->keys[i] == *keyword) {
        setmsgat("UIKDUP", wordstart);
        break;
      }
    }
  }
  if (state->keycount < kMaxAcceptedKeywords) state->keys[state->keycount++] = static_cast<int16_t>(*keyword);
}

void compilelistvarprefix() {
  zwork_tag* w = gwork;
  int count = w->listvarcount;
  if (count > 10) count = 10;
  for (int i = 1; i <= count && msgok(); ++i) {
    emitint(i);
    char name[10];
    int n = 0;
    for (int k = 0; k < 10; ++k) {
      unsigned char c = static_cast<unsigned char>(w->listvarnames[i - 1][k]);
      if (c >= '!') name[n++] = static_cast<char>(c);
    }
    emittextliteral(name, n, 0);
    emitop(verbtable[VERB_KMVAREXE].icode);
    emitop(verbtable[VERB_KMVARSET].icode);
  }
}

void compilekeywords() {
  zwork_tag* w = gwork;
  const int32_t startpos = w->compilepos;
  // The list variables are the local "#" names the expression compiler
  // collects; a second pass behind the list prefix starts with them set.
  const int16_t entrycount = w->localnamecount;
  w->localnamecount = 0;
  if (entrycount == 0) w->listvarcount = 0;
  const int16_t capturewas = w->capturecount;

  const int len = linelength();
  std::memset(w->sepmarks, 0, static_cast<size_t>(len) + 1);
  w->sepmarks[len + 1] = 1;
  w->cmdtext[len] = ' ';  // position len + 1
  w->cmdtext[len + 1] = '\0';

  zkeygroupstate state{};
  const int code = w->parsedcmd.cmdcode;
  if (code >= 0 && code < kVerbCount)
    std::memcpy(state.allowed, verbclasssets[code], sizeof state.allowed);
  const bool anyallowed = state.allowed[0] > 0;

  int unusable = 0;       // position of a keyword word this verb does not take
  int groups = 0;
  int keyword = kNoKeyword;  // keyword of the group being scanned
  int wordstart = 0, wordend = 0;

  if (w->restpos != 0) {
    int p = w->nextpos < 1 ? 1 : w->nextpos;
    int valuestart = p;
    int depth = 0;
    bool wordflag = true;
    while (msgok()) {
      if (p > len) {
        // The group reaching the end of the line.
        compilekeywordgroup(&keyword, kNoKeyword, valuestart, len, wordstart, wordend, &state);
        ++groups;
        if (!msgok() && unusable > 0 && !msgis("UIKDUP")) setmsgat("UIKCON", unusable);
        break;
      }
      unsigned char c = at(p);
      if (c == ' ') {
        int q = p;
        while (q < len && at(q + 1) == ' ') ++q;
        if (valuestart == p) valuestart = q + 1;
        wordflag = true;
        if (depth == 0 && q < len) w->sepmarks[q] = 1;
        p = q + 1;
        continue;
      }
      if (c == '\'' || c == '"' ||
          (c == '`' && p < len &&
           !(p - 1 >= valuestart && (isdigitchar(at(p - 1)) || at(p - 1) == ':')))) {
        skipquoted(w->cmdtext, len, &p);
        if (!msgok()) break;
        wordflag = false;
        ++p;
        continue;
      }
      if (c == '(') {
        ++depth;
        wordflag = false;
        ++p;
        continue;
      }
      if (c == ')') {
        if (--depth < 0) {
          setmsgat("UIDOPN", p);
          break;
        }
        wordflag = false;
        ++p;
        continue;
      }
      if (depth > 0) {
        p += (isleadbyte(c) && p < len) ? 2 : 1;
        continue;
      }
      if (c == ',') {
        w->sepmarks[p] = 1;
        wordflag = false;
        ++p;
        continue;
      }
      if (!(wordflag && isletter(c))) {
        if (!isletter(c)) wordflag = false;
        p += (isleadbyte(c) && p < len) ? 2 : 1;
        continue;
      }

      // A word at a word start: perhaps a keyword.
      int q = p;
      while (q < len && (isletter(at(q + 1)) || isdigitchar(at(q + 1)))) ++q;
      wordflag = false;
      int found = kNoKeyword;
      if (q == len || at(q + 1) == ' ') findkeywordat(p, q, &found);
      if (found != kNoKeyword && !keywordallowed(found, state.allowed)) {
        found = nextkeywordentry(found, p, q, state.allowed);
        if (found == kNoKeyword && anyallowed) unusable = p;
      }
      if (found != kNoKeyword && code == VERB_CHANGE) found = changeverbkeyword(found, p, q, state.allowed);
      if (found != kNoKeyword && code == VERB_SHORTCRE) found = shortcreverbkeyword(found, p, q, state.allowed);
      if (found != kNoKeyword && keptinvalue(keyword, found)) found = kNoKeyword;
      if (found == kNoKeyword) {
        p = q + 1;
        continue;
      }

      // The keyword ends the group before it and starts its own.
      compilekeywordgroup(&keyword, found, valuestart, p - 1, wordstart, wordend, &state);
      ++groups;
      if (!msgok()) {
        if (unusable > 0 && !msgis("UIKDUP")) setmsgat("UIKCON", unusable);
        break;
      }
      if (found == KEY_TO_2) {
        removefromset(state.allowed, 7);
        removefromset(state.allowed, 42);
        addtoset(state.allowed, 9);
      }
      keyword = found;
      wordstart = p;
      wordend = q;
      p = q + 1;
      valuestart = p;
    }
  }

  // Every command runs its leading-value rules, also one without arguments.
  if (msgok() && groups == 0) {
    keyword = kNoKeyword;
    compilekeywordgroup(&keyword, kNoKeyword, 1, 0, 0, 0, &state);
  }

  if (msgok() && code >= 0 && code < kVerbCount && code != VERB_DICTIONARY &&
      verbtable[code].icode != 0)
    emitop(verbtable[code].icode);

  if (msgok() && w->localnamecount > 0 && entrycount == 0) {
    // Run the command once per list entry: the prefix, then the command again.
    // The names stay published for the run that the statement starts.
    truncateicode(startpos);
    int n = w->localnamecount;
    if (n > kLocalNames) n = kLocalNames;
    w->listvarcount = static_cast<int16_t>(n);
    std::memcpy(w->listvarnames, w->localnames, sizeof w->listvarnames);
    compilelistvarprefix();
    if (!msgok()) return;
    w->capturecount = capturewas;
    nextword();
    lookupverb();
    if (!msgok()) return;
    compilekeywords();
    return;
  }

  if (!msgok() && (code == VERB_RADIUS || code == VERB_DIAMETER) &&
      (unusable > 0 || msgis("UIKNAM") || msgis("UILINV"))) {
    // RADIUS and DIAMETER are also drawing keywords: the whole statement,
    // verb word included, becomes an implied drawing command.
    clearmsg();
    truncateicode(startpos);
    w->nextpos = w->wordstart;
    w->restpos = w->wordstart;
    w->parsedcmd.cmdcode = kImpliedDrawVerb;
    w->localnamecount = entrycount;
    // Only the captures of the compilation that stands are kept.
    w->capturecount = capturewas;
    compilekeywords();
  }
}

void compilecondition() {
  zwork_tag* w = gwork;
  nextword();
  if (!msgok()) return;
  const int len = linelength();
  const int first = w->wordstart < 1 ? 1 : w->wordstart;

  int dots = 0;
  for (int p = first; p <= len - 1; ++p)
    if (at(p) == '.' && at(p + 1) == '.' && (p == 1 || at(p - 1) != '.')) dots = p;

  int bracket = 0;
  findbracket(first, len, &bracket);
  if (!msgok()) return;
  if (bracket <= len) {
    int valid = 0;
    checkcomputednames(bracket, &valid);
    if (!msgok()) return;
    if (!valid) {
      setmsgat("UITNUM", bracket);
      return;
    }
  }

  if (dots > 0) {
    if (hasnonblank(first, dots - 1))
      compileexpr(first, dots - 1, kKindNumber);
    else
      emitop(kOpPush0);
    if (!msgok()) return;
    if (hasnonblank(dots + 2, len))
      compileexpr(dots + 2, len, kKindNumber);
    else
      emitop(kOpPushHuge);
    return;
  }
  compileexpr(first, len, kKindLogical);
}
