// Rule-type catalogue names of NEWLTYPE and the parameter words it evaluates.
#pragma once

#include <string>

// The catalogue code of a name (exact, case-sensitive): negative for a
// special rule kind, positive for a generic rule type, 0 for no such name.
int catalogcode(const char* name);
// Upper-cases the blank-separated words; a word holding a letter is
// evaluated as a real expression and, when that succeeds, written "%8.6f".
// True when a word was replaced (the text is rewritten only then).
bool evalwordsinplace(std::string* text);
