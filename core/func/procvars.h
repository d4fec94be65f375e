// Process variables: the values an expression reads as "#NAME" (reals, 195
// names) and "#NAME$" (texts, 56 names), by their 1-based table number.
#pragma once

// Pushes the value of real process variable number (1..195).
void pvreal(int number);
// Pushes the text of text process variable number (1..56) as a new text.
void pvtext(int number);
