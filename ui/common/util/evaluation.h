// The front end's doorway to the core's expressions: each evaluates a
// text (UTF-8) in a document and view, or in the application's own core
// document and view when either is missing. With failed given, a failure
// sets it to 1 (0 on success) and shows nothing; without it the error box
// shows string 21669 with the text and the core's message. Commands run
// through RunCommandLine (app/corecalls.h).
#pragma once

#include <string>

#include "app/corecalls.h"

struct zdoc_tag;
struct zview_tag;

float EvalRealExpr(zdoc_tag* doc, zview_tag* view, const std::string& text, int* failed = nullptr);
float EvalReal(const std::string& text, int* failed = nullptr);
bool EvalBool(zdoc_tag* doc, zview_tag* view, const std::string& text, int* failed = nullptr);
std::string EvalText(zdoc_tag* doc, zview_tag* view, const std::string& text, int* failed = nullptr);
class CMessageHandler;

// After a geometry command failed: the command (without a leading
// "loggeom ") and the core's short message of code (null: the last error)
// in the command error dialog, when the handler (null: the application's)
// is the desktop's own. Another handler is told the short message as an
// error; so is the desktop's own while boxes are answered by a script and
// dialogs are not, with the command before it.
void ShowCommandError(const std::string& command, CMessageHandler* handler = nullptr, const char* code = nullptr);
// The system's text for the last error of this thread (errno).
std::string GetLastErrorText();
