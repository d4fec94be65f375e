// The words of the command language: verbs, keywords, built-in function
// names (with the internal operator names) and process variables, the
// abbreviation lookups over them, and the maps from I-code numbers back to
// table indexes.
//
// Table indexes are what the rest of the engine stores: the current command
// code is a verb index, the parsed command holds keyword indexes and the
// dispatcher switches on the verb index. The named indexes live in
// core/lang/vocabids.h (VERB_..., KEY_..., FUNC_..., OP_...).
//
// A table word is 10 characters padded with blanks plus a zero byte. Its
// leading capitals are the shortest accepted abbreviation, its lower-case
// letters an optional continuation (ACTion: ACT, ACTI, ACTIO, ACTION), typed
// in any letter case.
#pragma once

#include <cstdint>

#include "core/lang/vocabids.h"

// ---------------------------------------------------------------- sizes

constexpr int kVocabWordLen = 10;        // significant characters of a table word

// Lengths of a typed word that may name a table entry: one letter never
// does; a word of all ten characters is the entry's full spelling.
constexpr bool lookupwordlength(int n) { return n >= 2 && n <= kVocabWordLen; }

constexpr int kVerbCount = 377;          // 0..374 verbs, 375 implied drawing, 376 none
constexpr int kImpliedDrawVerb = 375;    // statement begins with a drawing keyword
constexpr int kNoVerb = 376;

constexpr int kKeywordCount = 291;       // 0..289 keywords, 290 sentinel
constexpr int kNoKeyword = 290;          // also: the values before the first keyword

constexpr int kFunctionNameCount = 318;  // 0..293 functions, 294..296 blank, 297..317 operators
constexpr int kBuiltinFunctionCount = 294;
constexpr int kNoFunction = 294;
constexpr int kFirstOperator = 297;
constexpr int kOperatorCount = 21;

constexpr int kProcVarCount = 195;
constexpr int kDrawingKeywordCount = 38;
constexpr int kReservedWordCount = 119;
constexpr int kKeptArgFunctionCount = 46;

// ---------------------------------------------------------------- entries

// One verb or keyword: the padded word and its I-code number.
struct zvocabword {
  char word[kVocabWordLen + 1];
  int16_t icode;
};

// One built-in function or operator name. Kept as its own record so that
// per-function data of the expression functions can join it here rather
// than in a parallel table.
struct zfuncname {
  char word[kVocabWordLen + 1];
  int16_t icode;
};

extern const zvocabword verbtable[kVerbCount];
extern const zvocabword keywordtable[kKeywordCount];
extern const zfuncname functionnames[kFunctionNameCount];
extern const char procvarnames[kProcVarCount][kVocabWordLen + 1];

// Keyword indexes with which a statement may begin, making it an implied
// drawing command (command code 375).
extern const int16_t drawingkeywords[kDrawingKeywordCount];
// Words the front end refuses as names: every abbreviation of the drawing and
// placement keywords, zero-terminated, at most 9 characters.
extern const char reservedwords[kReservedWordCount][10];
// Function indexes whose call arguments the expression scanner leaves in place.
extern const int16_t keptargfunctions[kKeptArgFunctionCount];

// First entry of each letter A..Z in table order; the table's "none" index
// for a letter that begins no entry.
extern const int32_t verbfirstletter[26];
extern const int32_t keywordfirstletter[26];
extern const int32_t functionfirstletter[26];
// Entries that stand outside their letter's block (KMS... among the L verbs,
// KM... and RUXOSVG among other keyword letters): the ordered scan cannot
// reach them, so the lookups try them when it finds nothing.
constexpr int kVerbsOutOfOrder = 4;
constexpr int kKeywordsOutOfOrder = 4;
extern const int16_t verbsoutoforder[kVerbsOutOfOrder];
extern const int16_t keywordsoutoforder[kKeywordsOutOfOrder];

// ---------------------------------------------------------------- I-code maps
//
// Indexed by I-code number (split by range); built once at start-up by
// buildverbcodemap/buildkeywordcodemap/buildfunctioncodemap. A number that
// names no entry maps to the table's "none" index.

constexpr int kVerbCodeHighBase = 256;
constexpr int kVerbCodeMax = 1041;
constexpr int kKeywordCodeMidBase = 256;
constexpr int kKeywordCodeHighBase = 697;
constexpr int kKeywordCodeMax = 1158;
constexpr int kFunctionCodeMidBase = 256;
constexpr int kFunctionCodeHighBase = 500;
constexpr int kFunctionCodeMax = 1334;

extern int32_t verbcodemaplow[256];
extern int32_t verbcodemaphigh[kVerbCodeMax - kVerbCodeHighBase + 1];
extern int32_t keywordcodemaplow[256];
extern int32_t keywordcodemapmid[kKeywordCodeHighBase - kKeywordCodeMidBase];
extern int32_t keywordcodemaphigh[kKeywordCodeMax - kKeywordCodeHighBase + 1];
extern int32_t functioncodemaplow[256];
extern int32_t functioncodemapmid[kFunctionCodeHighBase - kFunctionCodeMidBase];
extern int32_t functioncodemaphigh[kFunctionCodeMax - kFunctionCodeHighBase + 1];

void buildverbcodemap();
void buildkeywordcodemap();
void buildfunctioncodemap();

// Map reads for the interpreter: the table index of an I-code number, or the
// "none" index when the number is out of every range or names no entry.
// They set no message code.
int keywordofcode(int number);
int functionofcode(int number);

// ---------------------------------------------------------------- lookups

// word: a 10-character field, upper-cased and blank-padded, of 2 to 10
// significant characters. Returns the verb index or kNoVerb.
int findverb(const char* word);
// The same over the keyword table; kNoKeyword when not found.
int findkeywordpadded(const char* word);
// text: a zero-terminated word in any case; lengths other than 2 to 10 give
// kNoKeyword.
int findkeyword(const char* text);
// Looks up the 1-based span start..end of gwork->cmdtext; *out receives the
// keyword index, kNoKeyword when the span is not 2 to 10 characters or
// matches nothing. Sets no message code.
void findkeywordat(int start, int end, int* out);
// Looks up the 1-based span start..end of gwork->cmdtext among the function
// names 0..293 (digits after the capitals are not optional here). *out
// receives the function index; when nothing matches, kNoFunction with
// "UIDFUN" and the error column at end.
void findfunction(int start, int end, int* out);
// Verb index of an I-code verb number (100..128, 700..1041). The message
// code is cleared first; a number that names no verb gives "AICODE" and
// kNoVerb.
int verbofcode(int number);
// A verb list (JOUrnal, TRACe) names each verb by its I-code number; a verb
// that compiles into control structures has none (SET, IF ...) and is named
// by this base plus its verb index instead, above every I-code number.
constexpr int kVerbListIndexBase = 2000;
// 1 when text equals one of the reserved words exactly (length and case),
// else 0; null or empty gives 0.
int icheckreserveword_impl(const char* text);
// True for the functions whose call arguments are kept by the scanner.
bool keepsfunctionargs(int index);
// True when the keyword index is one of the drawing keywords.
bool isdrawingkeyword(int index);
