// Keyword compilation of a command line: splits the arguments of the
// statement in the command text buffer into keyword groups, admits a keyword
// only when its classes meet the verb's, and compiles every group's value
// (compilekeywordvalue) followed at the end by the verb's instruction.
//
// Positions are 1-based positions of gwork->cmdtext. The separator marks
// (gwork->sepmarks, one byte a position 1..line length + 1) set here tell the
// value compilers where the fields of a value end: a mark of 1 at p means a
// field ends just before p or on it.
#pragma once

#include <cstdint>

#include "core/lang/classsets.h"

constexpr int kMaxAcceptedKeywords = 20;

// State of one compilekeywords call, handed to each group.
struct zkeygroupstate {
  uint8_t leadingdone;                    // 1 once the leading values compiled
  uint32_t allowed[kClassSetWords];       // the verb's classes, changed by TO
  int16_t keycount;                       // accepted keywords recorded
  int16_t keys[kMaxAcceptedKeywords];     // in the order compiled
};

// Compiles the arguments of the statement in the command text buffer for the
// current command code at the current I-code output position. The caller has
// run nextword and lookupverb. Success is a blank message code; on failure
// the code and error column tell what and where, and the code written so far
// is left for the caller to discard.
void compilekeywords();

// Compiles one group: the value start..end (start > end: empty) of *keyword
// (kNoKeyword for the leading values), retrying other entries of the same
// spelling when the value fails; wordstart..wordend is the keyword as typed
// (0 for the leading values). Detects a keyword given twice ("UIKDUP").
void compilekeywordgroup(int* keyword, int nextkeyword, int valuestart, int valueend,
                         int wordstart, int wordend, zkeygroupstate* state);

// Writes, for each list variable of the statement, the prefix that runs the
// command once per list entry.
void compilelistvarprefix();

// Compiles the whole statement as a condition: "low..high" (two numbers, an
// empty end as 0 or 1e11) or a logical expression.
void compilecondition();

// The keyword entry after `from` that is spelt like the typed word
// wordstart..wordend (at most 10 characters, covering the entry's capitals)
// and whose classes meet `allowed`; kNoKeyword when there is none.
int nextkeywordentry(int from, int wordstart, int wordend, const uint32_t* allowed);
