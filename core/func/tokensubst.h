// The values of a report expression's named tokens written into the
// expression, as the calculated-text catalogue fills them in.
#pragma once

#include "core/func/exprtexts.h"

constexpr int kTokenSubstOut = 4096;

// Copies text into out (kTokenSubstOut bytes) with each token's place
// (start to end), and every later use of its name, replaced by its value
// ("%d"), the tokens taken in the order of their positions. A token outside the text or overlapping one
// before it is left out; a result too long is cut at a whole character.
void SubstituteTokenValues(const char* text, int count, const zexprtoken* tokens, char* out);
