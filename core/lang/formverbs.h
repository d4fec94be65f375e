// The verbs with which a command file builds a menu form: MINIt, MTITle,
// MPRInt, MSTAtus, the item verbs MPROmpt, MBUTton, MCHEckbox, MRADio and
// MSUBmenu with ENDRADio, and the verbs that attach data, actions, checks,
// help, seeds and steps to the form and its items (handlers.h declares the
// handlers). A form verb outside a form definition fails with "ABFORM".
#pragma once

#include <cstdint>

#include "core/lang/formrecords.h"

// A help text or exit request: a six-letter message code (upper-case
// letters, digits and "-") or a text of at most 80 characters.
struct zhelptext {
  uint8_t iscode;
  char text[kFormHelpSize];
  int16_t length;
};
// Reads the command's leading text into help.
void sethelptext(zhelptext* help);

// Where an action of the current statement begins: the code position past
// the statement in a compiled file; in a text file line * 256 plus the
// column where the action's statements begin (negative for a one-line
// action unless negate is false), or the position of the subroutine named
// after the word GOSUB. Nothing when a message code is set.
void setaction(zformaction* action, bool negate = true);
// The update mode of the command: 2 REPrint, 1 UPDate, 0 none.
void setupdatemode(zformaction* action);
// After the word GOSUB of the statement, the position of the subroutine of
// that name ("UIFLNG" too long, "UIDMIS" none, "UISNEX" unknown); any other
// word leaves the position as it is.
void resolvegosub(int32_t* position);
// The 10-character label of answer code 200 + index (1 to 12).
void answerlabel(int index, char* label);
// Writes text at the form's cursor (attribute) and returns the column after
// it.
int formputtext(uint8_t attribute, const char* text, int length);
// Clears the console for a form that is printed anew and draws its frame.
void redrawformframe();
// The subroutines defined by DEFSUBrout (core end).
void freesubroutines();
