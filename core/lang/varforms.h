// Variable value forms: names of variables that a command fills, prompt
// variables with defaults and the arguments of a subroutine call. Spans are
// 1-based positions of gwork->cmdtext. Success is a blank message code.
#pragma once

// One or more variable names of the type (0 real, 1 text, 2 record), at most
// `maximum` of them.
void compilevarnames(int start, int end, int maximum, int type);
void compiletextvarref(int start, int end);
void compilelookvars(int start, int end);
void compilepromptvars(int start, int end);
void compilepromptformat(int start, int end);
void compilewithlist(int start, int end);
