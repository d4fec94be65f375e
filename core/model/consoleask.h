// Talking to the user outside the message codes: the report of an internal
// error of the core's own tables, and the yes/no questions of the older
// console commands.
#pragma once

// Writes the internal-error report on standard output and, only when both
// standard input and standard output are terminals, waits for Enter. The
// message code is not touched; the caller goes on.
void internalerror(const char* code);
// Internal errors reported since the process started (tests and callers that
// want to know whether a run was clean).
int internalerrorcount();

// Asks until an accepted answer: Y, YE, YES (yes), N, NO (no), EXIT (exit);
// a single word starting with another character ends the question with the
// results as they were. When the console takes no answers (input mode 1 or
// less) the answer is yes at once. At the end of the console input the
// answer is no and exit.
void askyesnoexit(bool* yes, bool* exitflag);
// One key: "Y" or "y" yes; "N", "n", a blank or the interrupt key no; any
// other key asks again.
void askyesnokey(bool* yes);

// Where answer lines come from: one line without its end (at most capacity
// characters kept) and false at the end of the input. The default reads the
// process's standard input; the command layer's input events may take over.
using answerlinesource = bool (*)(char* text, int capacity, int* length);
// Replaces the source (null restores the default); returns the previous one.
answerlinesource setanswerlinesource(answerlinesource source);
bool readquestionline(char* text, int capacity, int* length);
