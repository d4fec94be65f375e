// Evaluating expression texts outside a statement, and reading single
// variables of another workspace file (file variables).
//
// An expression text goes the way of a statement: it becomes the command
// text buffer, is compiled into the memory code pages and run; the value it
// leaves on the value stack (the parsed command's numbers and text slots) is
// the result. Failures never raise and never stay in the message code: the
// services return a failure result with the message text (the name of the
// undefined variable appended for "UIVUND") and leave the code blank.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;
struct zvarpath;

// Size of a message text buffer handed to these services (text and NUL).
constexpr int kEvalMsgSize = 421;
// Size of a result text buffer (the longest text value and NUL).
constexpr int kEvalTextSize = 4097;

// Runs a code buffer made by compileexprtext (compileentry.h) and returns
// its first number; the number stack is emptied. A length of 0 gives 0.
// Failures leave the message code set (the caller turns it into text).
float runexprcode(const uint8_t* code, int length);
// The text of an expression text (kind 323) compiled into a code buffer:
// runs it and copies the top text slot, NUL-terminated, into text (at least
// kEvalTextSize bytes); returns its length. An empty buffer gives "".
int runexprcodetext(const uint8_t* code, int length, char* text);

// A number expression: the first number, or 0 with the message text in
// msgtext (kEvalMsgSize bytes; empty on success).
float evalrealtext(const char* text, char* msgtext);
// The same, the failure's message code left set: true with the value.
bool evalrealcode(const char* text, float* value);
// A logical expression: 0 false, 1 true, 2 failure (message text in msgtext).
int evalbooltext(const char* text, char* msgtext);
// A text expression: 0 with the result in result (kEvalTextSize bytes,
// NUL-terminated), 1 on failure with the message text in msgtext.
int evaltexttext(const char* text, char* result, char* msgtext);

// The same for a given document and view, made current for the call: 1 with
// the result, 0 on failure (the message code cleared, the text left in the
// pending command text for the caller to show). An empty text gives an
// empty result (0 for a number) and 1.
int evaltextinview(zdoc_tag* doc, zview_tag* view, const char* text, char* result);
int evalrealinview(zdoc_tag* doc, zview_tag* view, const char* text, float* value);

// One variable of a workspace file (or, when the file is open as a
// document, of that document; or of a text variable file of "NAME = value"
// lines): 1 with the value, 0 when it cannot be read (the code cleared).
int getfilerealvar(const char* filename, const char* varname, float* value);
// text: at least kEvalTextSize bytes, NUL-terminated.
int getfiletextvar(const char* filename, const char* varname, char* text);

// The run-time part of a file-variable reference: reads the variable named
// by path from the file of the parsed command's file-variable name and
// pushes its value (a number, or a text as a new text slot). The undefined-
// variable code "UIVUND" when the file does not hold it.
void readfilevar(const zvarpath& path);
// The variables of a file as a document: with opendocs an open document of
// that name, else the file read as a workspace, else as a text variable
// file. *owned tells that the caller frees it (freedoc, delete). Null with
// the message set when the file cannot be read.
zdoc_tag* filevariablesdoc(const char* filename, bool opendocs, bool* owned);
