// Verb handlers of the expression functions and parametric standards that the dispatcher calls.
//
// Each runs its verb from the parsed command of the work record (keygetters.h)
// and reports failure through the message code.
#pragma once

#include <cstdint>

struct zdoc_tag;

void cmdasize(zdoc_tag* doc);
void cmddsize(zdoc_tag* doc);
void cmdkmvarexe();
void cmdkmvaritem();
void cmdkmvarset();
void cmdreadtable();
void cmdtsize(zdoc_tag* doc);

// Services of later work that the execution loop and the dispatcher call.
// Starts a new execution level (1 command file, 4 menu or item action,
// 5 procedure, 6 list-variable run); "AEXLEV" at the level limit.
void startexeclevel(int type, const char* name, int position);
// Ends the current execution level (or all of them above the top), clearing
// the command state.
void endexeclevel(int all, int endoffile, int menu);
