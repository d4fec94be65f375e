// Closing the files the command language keeps open between commands.
#pragma once

// Ends every execution level, returns the console output to the screen and
// closes the journal ("Closing journal file."), the trace file ("Closing
// TRACE file.") and the numbered GET and OUTPUT files ("Closing GET file.",
// "Closing OUTPUT file."); a failing journal close leaves "UIJCLO", a failing
// file close its own code. Used by BYE, the core's end and after a trapped
// system error.
void closeallfiles();
