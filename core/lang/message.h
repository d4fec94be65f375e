// The pending six-letter message code of the work record.
//
// A blank first byte means success; every core routine tests it after each
// step and returns when it is not blank.
#pragma once

#include "core/model/work.h"

// Sets the message code (exactly six characters are taken).
void setmsg(const char* code);
// Sets the code together with the error column of the command text.
void setmsgat(const char* code, int column);
// Blanks the first byte: the code reads as success again.
inline void clearmsg() { gwork->messagecode[0] = ' '; }
inline bool msgok() { return gwork->messagecode[0] == ' '; }
// True when the pending code equals the six characters of code.
bool msgis(const char* code);
// Warnings (W...) count as success for callers that test for failure.
inline bool msgfailed() { return gwork->messagecode[0] != ' ' && gwork->messagecode[0] != 'W'; }
