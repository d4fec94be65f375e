// Compiling the statement of the command text buffer into I-code and running
// it at once.
#pragma once

#include <cstdint>

constexpr int kStmtCommand = 294;   // a command statement
constexpr int kStmtText = 323;      // expression statements of the evaluation services
constexpr int kStmtLogical = 326;
constexpr int kStmtNumber = 328;

// Compiles the statement in the command text buffer into the memory code
// pages and runs it. kind: kStmtCommand or an expression kind; assign: the
// statement may be an assignment; *done: a verb is ready for the dispatcher
// (or the statement runs through a list-variable level). assign: a line
// holding "[" may be a computed statement built at run time. The compile
// position is restored afterwards, except for a list-variable statement
// whose code stays for its level.
void compilecmd(int kind, uint8_t assign, uint8_t* done);
