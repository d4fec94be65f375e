// What the calculator keys and the variable lists type into a value entry,
// decided from the entry's text and caret alone. Texts are UTF-8 and a
// caret is given as the keypads see it: the index (in characters) of the
// character before the caret, -1 at the start or without an entry. Any
// text and index are taken: an index past the end counts as the last
// character.
#pragma once

#include <string>

// A digit key: "+" goes in front after a name or a closing bracket at the
// end of the entry, so that 5 after L reads L+5.
std::string PadDigitText(const std::string& digit, const std::string& text, int caret);
// The "/" key: "1/" at the start (or before a leading blank), else "/".
std::string PadSlashText(const std::string& text, int caret);
// A fraction key of n-ths: "/n" after a letter, digit or ")", else "1/n".
std::string PadFractionText(int n, const std::string& text, int caret);
// A preset (an angle key's caption or a variable's name): "+" in front
// when it would follow the entry's last character and that is no blank or
// operator, so that W after L reads L+W and after L* just W.
std::string PadAppendText(const std::string& word, const std::string& text, int caret);
// The entry after DEL: the selection [start, end) removed, or the one
// character before the caret when nothing is selected; caret then tells
// where the caret goes (-1: nothing removed, the text unchanged).
std::string PadRemoveText(const std::string& text, int start, int end, int* caret);
// The caret index of a selection as the key rules read it: the character
// before the selection start; with wantend the selection start itself when
// something is selected.
int PadCaretIndex(int start, int end, bool wantend);

// A right click at character index at of text over a step call: 1 when the
// word "step" (any case) starts at at or at most three characters before it
// (the nearest first) and is followed by "(" and a ")", with [start, end)
// the call through the first ")"
// and inner the text between the brackets; 2 when such a word lacks its
// "(" (or its ")"); 0 when no step call is there.
int FindStepCall(const std::string& text, int at, int* start, int* end, std::string* inner);
