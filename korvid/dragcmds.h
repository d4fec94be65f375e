// The echo of one quantity of the running drag element, as GETPROMPT reads
// it back.
#pragma once

// The echo text (at most 64 characters, terminated) and its length; the
// status -1 when no drag has started, -2 when the last construction had no
// solution, else the quantity's direction code (lengths, rises and runs 1
// or 2, angles their compass sector 1 to 8). Returns the status.
int getdragvalue(int code, char* text, int* length, int* status);
