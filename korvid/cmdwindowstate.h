// What the printing verbs ask of the command window before they write.
#pragma once

// The column of the text window's cursor (1 at the start of a line); 2 when
// there is no text window, so that nothing is set apart from what came
// before.
int commandwindowstate();
