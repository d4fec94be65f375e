// Keyword class sets: which keywords each verb admits.
//
// Every verb has the set of keyword classes it accepts and every keyword the
// set of classes it belongs to; a keyword counts as one of a command's
// keywords only when the two sets share a class. The sets are bit sets in
// the run-time form (word 0 holds the number of words in use); the 66
// classes fit in three words.
#pragma once

#include <cstdint>

#include "core/lang/vocab.h"

constexpr int kClassCount = 69;
constexpr int kClassSetWords = 4;  // count word + three member words

// Indexed by verb index (the implied drawing command 375 included) and by
// keyword index (the sentinel 290 has no set). Zero (empty) until start-up
// fills them; constant afterwards.
extern uint32_t verbclasssets[kVerbCount][kClassSetWords];
extern uint32_t keywordclasssets[kNoKeyword][kClassSetWords];

// Builds every class set once at start-up.
void initclasssets();

// 1 when the two class sets share a member (either may be empty).
int classsetsmeet(const uint32_t* a, const uint32_t* b);
// 1 when the keyword's classes meet the given (verb's, possibly adjusted)
// classes; the sentinel and out-of-range indexes never do.
int keywordallowed(int keyword, const uint32_t* allowed);
