// What the printing verbs ask of the command window before they write.
#pragma once

// The column of the text window's cursor (1 at the start of a line); 2 when
// there is no text window, so that nothing is set apart from what came
// before.
int commandwindowstate();

// Puts the text window back to plain text output at its cursor (a cursor
// address and the normal attribute) unless its output is plain already, so
// that what follows is not drawn in the colours of an earlier run.
void textmodeon();
