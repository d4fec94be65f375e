// The stack of form levels and the menu blocks of command files.
//
// A menu definition (MTITle ... ENDMENu) of a command file opens a form
// level and a control level of kind 221 (core/lang/controllevels.h) whose
// start is the title's line * 256 (a text file) or code position (compiled
// code) and whose end is the definition's end. While the form is shown its
// actions run as execution levels of their own; when one returns, the file
// goes back into the block (to its start or its end) or past it when the
// form closes.
#pragma once

#include <cstdint>

// --- Form levels.
// A new form level (the form number goes up; its record is made and cleared
// the first time the number is used). "AEXLEV" beyond 15 levels.
void pushformlevel();
// Prepares the current level for MTITle from the command: OVERview, the
// initial flag (INItial 0 sets it, a value up to 1.5 clears it, none or a
// larger value takes it from the action entry word 99), shown flag, return
// mode (2, or 1 when the level below is shown), then resetformlevel.
void startformlevel();
// The cursor of the form to line 1, column 0, column step 40, header line 1;
// the answer labels copied into the level; no items, no action, no item
// being added.
void resetformlevel();
// Marks level n shown (a level neither shown nor with a return mode is
// shown again with mode 1).
void markformlevel(int n);
// The console's current answer item: the given item (a button forwarding to
// an item takes that item), or with 0 the last item that can be current;
// on a shown form its line, column and width become the entry values.
void selectformentry(int entry);

// --- Closing forms.
// Closes the current form: the message code (or "ZZEXIT" after CANcel)
// becomes the form message, the form leaves the console and the enclosing
// form is shown again when there is a message or the answer was OVErview;
// closing the last form hands the message to the message code when the
// command window exists.
void closeform();
// Closes forms until no more than count are open.
void closeformsto(int count);

// --- Menu blocks of the running command file (the innermost control level
// of a menu of the current execution level).
// The file goes back to the block's start (the form is shown again) or, for
// a form whose return mode is 0, to its end.
void returntoformblock();
// The file goes past the block's end.
void leaveformblock();
// leaveformblock, closeform and the block's control level dropped.
void leavemenublock();
// Compiled code: the start (instruction 6) and the end (instruction 2) of a
// menu definition at code position.
void startmenuop(int32_t position);
void endmenuop(int32_t position);
// The menu level of the window front end takes the seed of MSEEd: for a
// form above the first that is not shown, when the enclosing form has its
// seed set below its item count.
int menuseedhandled(int form);
// For a form above the first that has not been shown: whether the form below
// it holds a pending item (its current item) before its last.
bool hasitempending(int form);
// True when the condition code (compiled by compileexprtext) is empty or
// its value is above 0.
bool evalcondcode(const uint8_t* code, int length);
