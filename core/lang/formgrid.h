// The character grid on which menu forms are drawn, and the controls of a
// form (the items of core/lang/formrecords.h seen by the grid).
//
// The grid keeps what each cell shall show and what was last sent, and
// sends only changed rows to the console output line (position code 148,
// attribute bytes before cells whose attribute changes, 145 at the end of a
// row). Rows and columns are numbered from 1; a blank cell is a blank with
// attribute 128.
#pragma once

#include <cstdint>

// Cell attributes.
enum : uint8_t {
  kAttrTitle = 1,         // the first row of the form display
  kAttrRadioMark = 4,
  kAttrCheckMark = 5,
  kAttrPlain = 128,
  kAttrField = 134,       // a prompt's value field
  kAttrSubmenu = 139,
  kAttrSpecial = 149,     // a cell of a three-cell special glyph
  kAttrHighlight = 158,   // an enabled label
};

// --- Cells and rows.
void putcell(int column, int row, uint8_t attribute, char ch);
// Writes length bytes of text at (row, column): a leading position code
// (148, column + 8, row + 8; the column counted from the form's left column)
// moves the start and is taken off; a leading 149 writes the next three
// bytes as special cells. The text is cut at the form's right column (at
// column 80 on rows at or below the output row). *outrow and *outcolumn
// receive the row and the column after the text (either may be null).
void puttext(int column, int row, uint8_t attribute, const char* text, int length, int* outrow,
             int* outcolumn);
void fillcells(int column, int row, uint8_t attribute, char ch, int count);
// Attributes of count cells from column (within the screen width, special
// cells left alone).
void setcellattrs(int column, int row, uint8_t attribute, int count);
// Blanks the row from column to its length (the length stays).
void clearrowfrom(int column, int row);
// Blanks the cells from the row's length up to length, which becomes its
// length.
void padrow(int length, int row);
void markallrows();
// Forgets what was sent: every existing row is sent again.
void blankshadows();
// Sends the changed rows.
void flushscreen();
// Sends the changed rows once per output (the flushed flag): with a code
// below 127 what was sent is forgotten afterwards; unless the code is 148 the
// console goes to column 1 of the output row; 128 ends the sequence.
void flushscreenonce(int code);
// Blanks every row, the form is to be reprinted, and the console goes below
// the rows.
void clearformscreen();
// The current form sent again from scratch (the text window cleared first
// unless already flushed).
void refreshform();
void invalidatescreen();
// Blanks the 46 rows and marks them changed (nothing is sent).
void consoleclearall();
// While a form is shown: every row blanked, the text window cleared and the
// blank rows sent; nothing otherwise.
void clearmenuscreen();
// Marks every row up to the current form's line count as changed.
void consoletouchall();

// --- Controls of the current form (items 1 to 133).
// Makes or makes again control index from the current command: kind the
// command's code, owner and enabled from the console's item flags, the
// variable from the console's defaults (none when the command names none),
// help "NOHELP", the label with trailing blanks cut, and the flags of its
// kind. "VFMNUM" above 133 (nothing made).
void newformcontrol(const char* label, int length, int index);
// A row of buttons from up to six values of the command: each names an
// answer code whose label becomes a button. "VFMNUM" when the form would
// pass 133 controls, "UIDROW" when the row falls off the form, "UIDVAL" for
// more than six values.
void addbuttonrow();
// Clamps a check box to 0..1 and a radio group to 1..its choices; a value
// in range is rounded. The result is returned; a clamped value is also
// stored in the control's variable.
int setcontrolvalue(int index, float value);
// Position, width and enabled state of a control, or of a radio group's
// choice (the last one when there are fewer).
void controlposition(int index, int option, int* line, int* column, int* width, int* enabled);
void drawcontrolmark(int index, char mark);
void setcontrolstate(int index, int value);
// An enabled button, prompt or sub-menu; an index beyond the count is
// active when it is an answer code (above 200).
bool controlisactive(int index);
// The answer a control gives: a button's seed when it has one, else its
// number.
int controlid(int index);
// The control that gives an answer: the last button of that seed for an
// answer code, the control itself for a number within the count, else 0.
int controlindex(int id);
// The next control after index that can take the cursor (a button whose
// seed is an answer code or that is mandatory and enabled, a mandatory and
// enabled sub-menu, an enabled prompt); when none, the last button,
// sub-menu or prompt passed, else 0.
int nextcontrol(int index);
// Takes the pending control id of the window front end: an active control
// becomes the form's current item with its answer.
void takependingcontrol();

// --- The drag prompts: the cells a running drag echoes its values into.
// Appends a prompt's value field and its drag mode to the command drag's
// prompt items (a full list keeps its entries).
void adddragprompt(int column, int width, char letter, int decimals, int line, int mode);
void cleardragprompts();
