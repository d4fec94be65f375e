// Value position capture: where the numbers of a command line stand.
//
// A caller that wants to check or rewrite the numbers of a command sets
// gwork->capturestate (1 type check, 2 expression replacement, 3 expression
// analysis), empties gwork->capturecount, compiles the line with
// compilekeywords, switches the state back to 0 and reads
// gwork->capturetable. Each keyword value that compiled is split into its
// numeric parts (X and Y of a point, chosen arguments of a few functions)
// and noted with the keyword it belongs to. The I-code is not touched and no
// message code is ever set.
#pragma once

// Notes the numeric parts of the value start..end of a keyword (end as the
// keyword compiler passed it, before trailing blanks were dropped). Runs only
// while gwork->capturestate is above 0.
void capturevalue(int keyword, int start, int end);

// WITh of GEOMtool: notes the name=value words of start..end whose names are
// parameters of the geometry tool named by the first word after the verb
// (every such word in states 2 and 3). firstwordend: end of the first word.
void capturenamedvalues(int firstwordend, int end);

// *pos: last character before the first blank, control character or comma
// outside round brackets in start..end-1 (0 when none); *bracket: the
// position before the first "(" (0 when none, -1 when a ")" closes more
// brackets than were opened).
void firstseparator(int start, int end, int* bracket, int* pos);

// Skips blanks and commas from start, then gives the field up to the
// character before the next separator (the end when there is none).
void nextfield(int start, int end, int* fieldstart, int* fieldend);

// Moves start and end inside enclosing round brackets for as long as one
// pair encloses the whole value.
void stripbrackets(int* start, int* end);
