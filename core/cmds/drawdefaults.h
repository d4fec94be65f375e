// Drawing defaults of the current document (construction and text) and the
// console's default number formats.
#pragma once

struct zdrawdefaults;

// Reads the text-default keywords (FONt/TYPe, SIZe, ORIent, SLAnt, FORmat,
// SCAle, the justification words) into the copy; *given tells whether any
// of them changed something. The message code tells failure.
void readtextdefaults(zdrawdefaults* copy, bool* given);
// Writes the format display of a number-format letter and digits, ending the
// line.
void outformatdisplay(char letter, int digits);
