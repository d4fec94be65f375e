// Verb handlers of the command layer runtime that the dispatcher calls.
//
// Each runs its verb from the parsed command of the work record (keygetters.h)
// and reports failure through the message code.
#pragma once

#include <cstdint>

struct zwork_tag;

void cmdcheckbit();
void cmddrag();
void cmdendmenu();
void cmdget();
void cmdgetprompt();
void cmdlv();
void cmdmplot();
void cmdnow();
void cmdplot(zwork_tag* work);
void cmdpunch();
void cmdreplot();
void cmdsmooth();
void cmdtiffread();
void cmdtune();
void cmdvectorise();
void cmdwindow();
void cmdwintitle();
void cmdzoom();

// Typed input of the command window (services of later work).
// Readies the input: a line typed ahead goes into the pending command text.
void prepareinput();
// Reads one typed line of up to 4,095 characters into text; *length offers
// the previous line's length and receives the new one. "UIFEOF" when no more
// input comes.
void readinputline(char* text, int16_t* length);
