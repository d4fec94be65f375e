// Lines of a text command file that ran before and are read again over the
// same channel bytes (a loop after GOTo) run straight from what their first
// run left on the remembered line: SET statements and IF conditions from
// their kept code, LABel, GOTo and ENDIf from their known split, without
// reading, splitting or compiling again. Every state the slow path leaves
// (channel, line numbers, statement text and lexer positions, compile
// state, value stack, control levels) is left the same wherever a verb, a
// report or the caller can read it: within a run of such lines the channel
// is moved, and a SET's or IF's lexer positions are put, only before a
// block verb or a jump and at the run's end. Anything that may fail or that
// depends on a mode (trace, macros, variable binding, check mode, a skip in
// progress) goes the slow path, which ends the run; the modes are looked at
// again when the next run starts.
#pragma once

#include <cstdint>

// Runs the next statements of the command file filecode from their
// remembered lines while they may, following each line to the next by its
// link and a jump back to its label's line: true when at least one ran
// (*done, the message and all state as the last one left them), false with
// nothing changed otherwise.
bool runfastline(uint8_t filecode, uint8_t* done);
// Before a statement takes the slow path.
void beginslowline();
// After a statement of filecode ran the slow path and succeeded (done 0):
// keeps what running its line again needs. ran: the statement was not
// passed over by a skip.
void noteslowline(uint8_t filecode, bool ran);
// Switches the fast path (on at start); tests compare both ways.
void setfastlines(uint8_t on);
long fastlinecount();
