// Special value forms: fixed patterns of fields, word lists and the setting
// words of a few verbs. Spans are 1-based positions of gwork->cmdtext; fields
// end at the keyword compiler's separator marks. Success is a blank message
// code.
#pragma once

// Field patterns.
void compiletwovalues(int start, int end, int type);
void compilethreevalues(int start, int end, int type);
void compilefourints(int start, int end);
void compilecmyk(int start, int end);
void compilepen(int start, int end);
void compileintnumbers(int start, int end);
void compileintrefs(int start, int end);
void compileconstructthrough(int start, int end);
void compilepointnumber(int start, int end);
void compileaxispoints(int start, int end);
void compileaxisletters(int start, int end);
void compileendword(int start, int end);
// The number of blank-separated words of the span.
int countwords(int start, int end);

// Word lists: kind 294 literal words, 321 variable names, 333 file names,
// 334 section names.
void compilenamelist(int start, int end, int kind);
