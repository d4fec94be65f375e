// The menu forms of command files: one record serves the verbs that build a
// form, the run time that answers it, the form levels and the character
// grid on which the form is drawn.
//
// The console state (promptarea) keeps the stack of forms (form number 1 to
// 15, the enclosing form one lower; 0 none), the answer labels, the cursor of
// the form being written, the console's seed and answer, the pull-down
// records and the grid of 46 rows of 90 cells. A form keeps its layout, its
// actions, its state while it is shown and its items 1 to 133.
#pragma once

#include <cstdint>

struct zlongstring;

constexpr int kFormItems = 133;
constexpr int kFormLinks = 15;
constexpr int kPulldowns = 20;
constexpr int kAnswerLabels = 12;     // answer codes 201 to 212
constexpr int kAnswerLabelSize = 10;
constexpr int kScreenRows = 46;
constexpr int kScreenColumns = 90;
constexpr int kFormHelpSize = 80;
constexpr int kFormTitleSize = 132;
constexpr int kFormLineSize = 80;     // exit text and data line
constexpr int kFormAnswerSize = 4095;
constexpr int kPulldownNameSize = 50;
constexpr int kPulldownTextSize = 260;
constexpr int kPulldownCondSize = 80;

// Verb codes that make the kinds of form items.
enum : int16_t {
  kItemRadioGroup = 102,  // a radio item whose group was closed (ENDRADio)
  kItemButton = 188,      // MBUTton
  kItemCheckbox = 189,    // MCHEckbox
  kItemPrompt = 210,      // MPROmpt
  kItemRadio = 212,       // MRADio, its group still open
  kItemSubmenu = 219,     // MSUBmenu
};

// Answer codes (the answer words ACCept ... DELETE).
enum : int16_t {
  kAnswerAccept = 201,
  kAnswerCancel = 202,
  kAnswerOverview = 203,
  kAnswerNext = 204,
  kAnswerPrevious = 205,
  kAnswerReset = 206,
  kAnswerReinit = 207,
};

// Form states.
enum : int32_t { kFormClosing = 0, kFormWaiting = 1, kFormOwnAction = 3 };

// An action of an item or a form: where its code begins (a compiled file's
// code position, or line * 256 + column of a text file; negative for a
// one-line action) and how the form is shown again when it returns (0 not,
// 1 update, 2 reprint).
struct zformaction {
  int32_t position;
  int32_t updatemode;
};

// One choice of a radio group: where it stands and its text.
struct zradiochoice {
  int16_t line;
  int16_t column;        // where its text starts
  int16_t box;           // its box, after the text
  int16_t length;
  uint8_t enabled;
  char text[kScreenColumns + 1];
};

struct zitemblock {
  zitemblock* next;
  int16_t buffercount;
  void* buffers[8];      // malloc'd buffers owned by the block (radio choices)
};

struct zformitem {
  zformitem* nextfree;
  int16_t kind;          // kItem...
  int32_t tag;           // from the form that made it
  zlongstring* text;     // the label, trailing blanks cut
  zitemblock* blocks;    // the choices of a radio group
  int16_t choicecount;
  uint8_t enabled;
  uint8_t mandatory;     // also the owner flag of the grid's controls
  uint8_t optional;      // OPTional: an empty value shows dots
  uint8_t bwz;           // BWZ: a zero value shows an empty field
  uint8_t vertical;      // VERtical
  uint8_t pack;          // answers are packed (folded blanks) unless NOPACK
  uint8_t append;        // APPend
  uint8_t initmark;      // its value is an initial value (cleared by MSETINIT)
  uint8_t marked;        // chosen by the run time: the label is shown highlighted
  int8_t casemode;       // 1 upper, 2 lower
  int16_t minlength;     // shortest text answer
  uint16_t varslot;      // the variable's slot in the document, 0 none
  int16_t vartype;       // 0 real, 1 text, 2 none
  int32_t value;         // check box and radio group: the state
  int16_t line;          // where the label starts
  int16_t column;
  int16_t endcolumn;
  int16_t lastcolumn;    // last non-blank column of the label
  int16_t valueline;     // a prompt's value field
  int16_t valuecolumn;
  int16_t width;
  char formatletter;
  int16_t decimals;
  int16_t boxcolumn;     // check box and radio item
  int16_t seed;          // the answer a button gives (an item number or 201..212), 0 none
  int16_t defaultid;
  int16_t up;            // MUPARRow, MDOWNARRow
  int16_t down;
  uint8_t helpiscode;    // help is a six-letter message code
  char help[kFormHelpSize];
  int16_t helplength;
  zformaction action;
  zformaction preaction;
  zformaction assist;
  int32_t check;         // where the item's check begins, 0 none
  zlongstring* checktext;  // the check's condition, of a text command file
  uint8_t done;          // its action ran without failure
  uint8_t valid;         // its last check passed
};

// A value saved by MVARiable (restored by RESet and CANcel).
struct zsavedvalue {
  zsavedvalue* next;
  int32_t key;
  float value;
  uint16_t slot;
  int16_t type;          // 0 real, 1 text
  zlongstring* text;
};

struct zform {
  int32_t tag;
  int16_t itemcount;     // the last item number
  zformitem* items[kFormItems + 1];  // 1..133
  zsavedvalue* saves;
  uint8_t saved;         // the default values are saved
  char answerlabels[kAnswerLabels][kAnswerLabelSize];
  uint8_t shown;         // displayed while it is built
  int16_t lines;         // 2 to 46
  int16_t width;         // at most 90
  int16_t leftcolumn;
  int16_t rightcolumn;
  int32_t returnmode;    // 2 reprint, 1 update, 0 not shown again
  int32_t state;         // kForm...; 2, 4, 5 belong to the menu levels
  uint8_t initial;       // MINIt is not run again
  uint8_t overview;      // opened with OVERview
  int32_t initaction;    // MINIt
  zformaction action;
  zformaction preaction;
  zformaction assist;
  uint8_t preactflag;    // SETPREACT
  int16_t seed;          // MSEEd LASt
  int16_t curitem;       // the item that holds the cursor, 0 none
  int16_t seedanswer;    // the answer the current item gives
  int16_t winitem;       // chosen through the window front end
  int16_t actionitem;    // whose action ran last, 0 the form's own
  int32_t editflag;
  int16_t defaultid;
  int16_t firstrow;      // the first row of items (buttons of a row go above it)
  int16_t pdstart;       // pull-down count when the level began
  int32_t entryvalues[3];
  int16_t savedmenulevel;  // the execution menu level before this form
  int32_t blockstart;    // code position or line * 256 of its title
  int32_t blockend;      // where its definition ends
  uint8_t plotted;       // MPLOt drew into the view while it was shown
};

// A pull-down definition (MPULLDOWN, PULldown): a soft key of the forms.
struct zpulldown {
  char title[25];
  char entry[10];
  char name[kPulldownNameSize];   // blank-padded
  int16_t namelength;
  int32_t menubar;                // 1 MPULLDOWN, 0 PULldown
  char execfile[kPulldownTextSize];  // zero-filled
  char gosub[kPulldownTextSize];
  uint8_t condition[kPulldownCondSize];
  int16_t condlength;
  int32_t states[kFormLinks + 2]; // per form level: 0 enabled, 1 enabled again, 2 disabled
};

// A prompt whose value a drag of the window layer writes.

// One row of the grid: what it shall show and what was last sent.
struct zscreenrow {
  char shown[kScreenColumns];
  uint8_t shownattrs[kScreenColumns];
  int16_t length;
  char chars[kScreenColumns];
  uint8_t attrs[kScreenColumns];
  uint8_t dirty;
  uint8_t made;
};

// The console state: the prompt area of the forms.
struct zpromptarea {
  char answerlabels[kAnswerLabels][kAnswerLabelSize];
  int16_t formnumber;          // current form, 0 none
  zform* forms[kFormLinks + 1];  // 1..15
  int32_t resultcode;          // the last item verb, 376 none
  int32_t actioncode;          // action entry word: 201 first run, 99 again, 376 none
  uint8_t showflag;            // a form opened next starts shown
  uint8_t preactflag;          // MPREACT
  uint8_t startchecked;        // set by the last step of start-up
  zpulldown* pulldowns[kPulldowns + 1];  // 1..20
  int16_t pdcount;             // pull-downs defined (record 1 is the help key)
  int32_t defaultdisplay;      // copied into each form level
  // The form being written.
  int16_t screenwidth;         // 80
  int16_t screenlines;         // 24
  int16_t curline;
  int16_t curcolumn;
  int16_t colstep;
  int16_t headerline;
  int16_t curitem;             // item being added, 0 none
  char title[kFormTitleSize];
  int16_t titlelength;
  char exittext[kFormLineSize];
  uint8_t exitflag;
  char dataline[kFormLineSize];
  char pendingexit[6];
  uint8_t itemenabled;         // the item being added: also the defaults of new controls
  uint8_t itemmandatory;
  uint8_t radiochoice;
  int32_t updateposition;
  // The shown form.
  char formmessage[6];         // blank: none
  int16_t consoleseed;         // MSEEd
  uint8_t terminate;
  uint8_t seedflag;
  char answer[kFormAnswerSize + 1];
  int16_t answerlength;        // 0: empty
  uint8_t exitstate;           // set by the window front end
  int16_t entry;               // the current answer item of selectformentry
  uint8_t pendingbyte;
  // The grid.
  zscreenrow rows[kScreenRows + 1];  // 1..46
  int16_t rowsinuse;
  int16_t cursorrow;
  int16_t outputrow;
  uint8_t flushed;
  uint8_t refreshed;
  int16_t pendingcontrol;
  uint16_t defvarslot;
  int16_t defvartype;
  int16_t posrow;              // set by the last position code of a text
  int16_t poscolumn;
  int16_t prevline;            // where the last text written ended
  int16_t prevend;
  int16_t margin;              // the window's form margin column, -1 none
};

extern zpromptarea promptarea;

void initpromptarea();
void freepromptpanels();
void setstartchecked();
// The current form's record (null when there is none).
zform* currentform();
void newformitem(zformitem** out);
// Releases the current form's items (their labels, choices and records).
void releaseformitems();
void releaseitemblocks(zformitem* owner);
void releaseformsaves();
zsavedvalue* newsavedvalue();
// A buffer of the item's block chain (a new block when the last is full).
void* additembuffer(zformitem* owner, int size);
// Frees the form level records and the pools of items (core end).
void freeformlevels();
