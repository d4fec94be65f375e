// Closing the files the command language keeps open between commands.
#pragma once

// Closes the journal ("Closing journal file."), the trace file ("Closing
// TRACE file.") and the GET and OUTPUT channels ("Closing GET file.",
// "Closing OUTPUT file.") and resets the console output settings; a failing
// journal close leaves "UIJCLO".
void closecorefiles();
