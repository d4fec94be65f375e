// The front end's services on the variables of expression texts: listing
// the variables an expression uses and renaming one inside it.
#pragma once

constexpr int kVarNameSlot = 50;     // one listed name: 49 characters and a NUL
constexpr int kVarsUsedSlots = 100;  // names the exported listing writes at most

// The number of variable references of text parsed as a text expression,
// each name written (NUL-terminated) into a 50-character slot of buffer, at
// most slots of them; -1 when the text does not parse. No code is left.
int igetvarsused_impl(const char* text, char* buffer, int slots);
// Renames every reference to oldname in text (4,095 characters and a NUL at
// most) to newname in place: 1 done, 2 when a name or the text does not parse
// or the result would be too long (the text unchanged; the code is cleared
// unless flag is set).
int ireplacevqvar_impl(int flag, const char* oldname, const char* newname, char* text);
