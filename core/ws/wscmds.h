// Services of the workspace verbs.
#pragma once

// Settles the pending message a restore left (gwork->pendingcode) for the
// REStore verb: "NICODW" stays, naming the file, when typed or with CHECK;
// any other code stays as "UILEXT" or becomes "UFAINC" when typed; from a
// command file it is dropped, unless LAYOUT keeps it as "UFAINC" (an
// "UILEXT" is dropped all the same).
void settlerestorepending(const char* filename, bool typed, bool check, bool layout);
