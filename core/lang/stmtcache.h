// Compiled statements of text command files, kept so that a statement run
// again (a loop of GOTo) is not compiled again.
//
// An entry is keyed by the command file (file code and its open channel),
// the statement's place (line number, start in the line), the statement
// kind and the exact statement text, so an edited file or changed text never
// meets a stale entry. Every command statement is kept (but DICTIONARY,
// whose compile switches text translation), and the conditions of IF and
// GOTo, when their code does nothing but compute, read and store variables
// and values, close keywords and end in at most one verb. Compiling is
// bypassed whenever its result depends on state that may change between
// runs: variable binding and usage recording, text translation, analysis
// and capture modes, list variables and local names, macros, trace, nested
// compiles (computed statements), code pages other than the memory code.
#pragma once

#include <cstdint>
#include <string>

#include "core/lang/icode.h"

// What compiling a statement leaves besides its code: the lexer positions
// it moved, the failure column, the compile position after the code.
struct zcompilestate {
  int16_t cmdtextlen, wordstart, wordend, wordlen, restpos, nextpos, errorcolumn;
  int16_t localnamecount, listvarcount, exprcoordcount;
  int32_t cmdcode;
  int32_t handlespan[2];
  zcompilepos after;
};

// A statement as the cache keeps it: its text before compiling (the key),
// its code (ending in its end instruction), where it was compiled, the
// state compiling left and the command text as compiling left it (a blank
// and an end written after the last character).
struct zkeptstatement {
  int kind = 0;
  uint8_t assign = 0;
  zcompilepos start{};
  std::string key;
  std::string code;
  zcompilestate state{};
  std::string text;
};

// The lookup for the statement in the command text buffer about to be
// compiled at the compile position start: true when its code was copied to
// the compile position and the compile state set as compiling would have.
// Nothing is done (false) when the statement may not be taken from the
// cache.
bool stmtcachefetch(int kind, uint8_t assign, const zcompilepos& start);
// After a successful compile of the same statement: keeps it when it
// qualifies. start: the compile position before compiling.
void stmtcachestore(int kind, uint8_t assign, const zcompilepos& start);
// Nested compiles (a computed statement compiled while code runs) are never
// cached: compilecmd counts its depth.
void stmtcacheenter();
void stmtcacheleave();

// Switches: the cache on or off (on at start); the check mode compiles every
// statement found in the cache again and counts each difference in its code
// or compile state (stmtcachemismatches). Both clear the cache.
void setstmtcache(uint8_t on);
void setstmtcachecheck(uint8_t on);
long stmtcachemismatches();
long stmtcachehits();
void clearstmtcache();

// For running a remembered line without compiling it (fastline.cpp).
// stmtcachebegin forgets the statement noted last; stmtcachelast gives the
// statement of the given kind that was then fetched or kept at the outer
// depth.
void stmtcachebegin();
const zkeptstatement* stmtcachelast(int kind);
// Puts the state and the text compiling left, as a fetch does.
void putcompilestate(const zkeptstatement& k);
// True when a statement compiled now at the outer depth could be taken from
// the cache (the cache on, no check mode, no compile-dependent state set).
bool stmtcachequiet();
// Counts n statements run from their kept code as hits.
void stmtcachenotehits(long n);
