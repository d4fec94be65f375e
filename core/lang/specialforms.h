// Special value forms: fixed patterns of fields, word lists and the setting
// words of a few verbs. Spans are 1-based positions of gwork->cmdtext; fields
// end at the keyword compiler's separator marks. Success is a blank message
// code.
#pragma once

// --- The argument word scanner of the statement. It works on the command
// state of the lexer: skips blanks from gwork->nextpos; at the end of the line
// gwork->restpos becomes 0, otherwise restpos is the word's first position
// and nextpos the first blank after the word (or past the end). No message.
void nextargword();
// 1 when the current argument word (restpos .. nextpos - 1) is an accepted
// abbreviation of the 10-character table word (its capitals must be typed).
int matchcurrentword(const char* tableword);

// Field patterns.
void compiletwovalues(int start, int end, int type);
void compilethreevalues(int start, int end, int type);
void compilefourints(int start, int end);
void compilecmyk(int start, int end);
void compilepen(int start, int end);
void compileintnumbers(int start, int end);
void compileintrefs(int start, int end);
void compileconstructthrough(int start, int end);
// The first field as a reference or a coordinate (code 0 or 1), then the rest,
// when given, as a reference (code + 2) or a coordinate (code + 4).
void compilerefpair(int start, int end, int* code);
// compilerefpair and its code pushed; "UIDMIS" when empty.
void compilerefsorpoints(int start, int end);
// The leading value of CONstruct and EXTEND: "X n", "Y n", a reference or a
// reference pair, each followed by its form code.
void compileconstructref(int start, int end);
void compilepointnumber(int start, int end);
void compileaxispoints(int start, int end);
void compileaxisletters(int start, int end);
void compileendword(int start, int end);
// The number of blank-separated words of the span.
int countwords(int start, int end);

// Word lists: kind 294 literal words, 321 variable names, 333 file names,
// 334 section names.
void compilenamelist(int start, int end, int kind);
// A prompt answer word (ACCept .. DELETE push 201 .. 212); "UIKNAM" otherwise.
void compileanswer(int start, int end);
// compileanswer for every field of the span.
void compileanswerlist(int start, int end);
// A six-letter message code as a literal word, else the text from the rest
// position to the end of the line as a text expression.
void compilecodeortext();
// Verb words (ALL, IL, EXCept and the verbs of the table) as instruction
// numbers.
void compileverblist(int start, int end);
// The entries of SEArch from the rest position to the end of the line.
void compilesearchlist();

// Setting words, read with the argument word scanner from the next position.
void compileinputdevice();
void compilemapdevice();
void compileunits();
// The option words of OPTion in table order (the option number is the
// position from 1), 10 characters padded with blanks.
constexpr int kOptionWords = 20;
extern const char* const optionwords[kOptionWords];
void compileoption();
void compiletune();
void compilejournal();
void compiledictionary();
void compiledictvars();
void compilemacro();
