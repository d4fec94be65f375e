// The engine's side of a shown menu form: storing typed answers into the
// items' variables, checking them, choosing the item that takes the cursor
// (the seed), running the form's and the items' actions as execution levels
// of their own, deciding what happens when such an action returns, the
// answers that cancel, reset or start the form again, the end of a menu
// definition and the rows that show the items' values.
//
// Checks and wrong answers leave their code as the form message
// (promptarea.formmessage, shown on the form) and the message code blank:
// "VCHECK" a condition that failed, "VSMALL" / "VLARGE" a number outside the
// bounds of a range check, "VSHORT" a text shorter than its minimum, or the
// code that the check or the number left.
#pragma once

#include <cstdint>

// Runs the item's check and sets its valid flag; *invalid 1 when it failed
// (the item then takes the cursor).
void checkmenuitem(int item, int* invalid);
// The same for the items in order up to the first that fails (0: none).
void checkallmenuitems(int* firstinvalid);
// Stores an answer into the current item's variable: a text converted by
// the item's case and packing, a number read as a number (*failed and the
// form message when it is none). An empty answer stores nothing.
void storeanswertext(const char* text, int length, int* failed);
// storeanswertext of the console's answer, at most the field's width; the
// answer is emptied.
void storeanswer();
// Puts the values saved by MVARiable or the first showing back; with redraw
// a shown form's items are written again.
void restoremenudefaults(int redraw);
// CANcel (202) and RESet (206).
void specialanswer(int answer, int* close);
// The first selectable item that answers with an answer code, else the last
// selectable item: it becomes the form's current item with its answer.
void findseed(int* current, int* seed);
// Carries out an answer on the current form (item 0: the seed's).
void runanswer(int accept, int item, int answer, int* close, int* start, int* resume);
// What the form does when an action started from it has returned: close,
// carry out the next answer, or wait again.
void returnaction();
void startitemaction(int item);
void startformaction(int item);
void startinitaction();
// A command typed at the form's prompt runs as a level of its own (the
// form's state 5); when it returns, or fails, the form is shown again with
// the failure as its message.
void starttypedcommand(const char* text, int length);
// The form waits for the user again: the file goes back into the block.
void resumeform();
// ENDMENu of a text command file: the statement is compiled (*done set for
// the dispatcher), then finishmenudefinition at the current line.
void endmenudefinition(uint8_t* done);
// The end of the innermost menu block at the end position (a text file's
// line * 256, a compiled file's code position); "ABFORM" when no form was
// begun. On failure the block is left and the form closed.
void finishmenudefinition(int32_t endposition);
// The pull-down menus defined since the current form level began are built
// again.
void refreshpulldowns();
// Writes an item's value into its row (store: its value is saved as the
// item's default first; show: the field is written on the grid); text
// receives the value shown (kScreenColumns + 2 bytes). "UIDROW" when the
// field passes the console width.
void showmenuitem(int item, int store, int show, char* text);
void showmenuitems();
// The item that takes the cursor when a form is shown ("NOSEED" when none).
void findmenuseed();
// A console seed (MSEEd) becomes the form's current item when an item
// answers to it and it can take the cursor; the seed is cleared.
void applyconsoleseed();
