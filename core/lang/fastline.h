// Lines of a text command file that ran before and are read again over the
// same channel bytes (a loop after GOTo, a file called again) run straight
// from what their first run left on the remembered line: every statement
// that compiles from its kept code (SET and IF conditions of plain values,
// texts, operators and the functions that work on values alone as
// operations on variable slots; any other statement, verbs included, by
// running its kept I-code), the block verbs and the statements a skip
// passes over from their known split, lines without a statement passed
// over as the reader passes them, without reading, splitting or compiling
// again. Every state the slow path leaves (channel, line numbers, statement
// text and lexer positions, compile state, value stack, control levels) is
// left the same wherever a verb, a report or the caller can read it: within
// a run of such lines the channel, the slot's text and the lexer state are
// put only before code or a verb that may read them and at the run's end.
// Anything that may fail or that depends on a mode (trace, macros, variable
// binding, check mode) goes the slow path or runs the statement's code,
// which meets the failure as the slow path does; the modes are looked at
// again when the next run starts and after code that might change them. A
// statement whose verb goes on to the dispatcher ends the run.
#pragma once

#include <cstdint>

// Runs the next statements of the command file filecode from their
// remembered lines while they may, following each line to the next by its
// link and a jump back to its label's line: true when at least one ran
// (*done, the message and all state as the last one left them), false
// otherwise, with nothing changed but the first buffer of a file just opened
// filled, as reading its first line fills it.
bool runfastline(uint8_t filecode, uint8_t* done);
// Before a statement takes the slow path.
void beginslowline();
// After a statement of filecode ran the slow path and succeeded (also when
// its verb goes on to the dispatcher): keeps what running its line again
// needs. ran: the statement was not passed over by a skip.
void noteslowline(uint8_t filecode, bool ran);
// Switches the fast path (on at start); tests compare both ways.
void setfastlines(uint8_t on);
long fastlinecount();
