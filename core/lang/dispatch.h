// The verb dispatcher: calls the handler of the current command code.
//
// Handlers read their arguments from the parsed command of the work record
// and report failure through the message code. Handlers of other subsystems
// are declared in that subsystem's handlers.h.
#pragma once

// Executes gwork->parsedcmd.cmdcode: 0..374 a verb, 375 the implied drawing
// command; anything else (376, no command) does nothing.
void dispatchcommand();

// PAUSE: the whole seconds that a value waits (value + 0.5 truncated);
// values below 0 or beyond a signed 32-bit count of milliseconds wait 0.
int pauseseconds(float value);
