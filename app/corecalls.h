// Running command lines of the core from the front end, and how a core
// failure is shown.
#pragma once

#include <string>

struct zdoc_tag;
struct zview_tag;

// Shows an error box: string 21670, a colon, then the text; with the core
// message, an empty line (when the text is not empty), string 21668 and the
// core's message for its last code. Returns when the box is closed.
void ShowErrorBox(const std::string& text, bool withcoremessage);
// Runs one command line (UTF-8) in the document and view. True on success
// (failed receives 0); on failure failed receives 1, or without failed the
// error box shows string 21660 and the line with the core's message. No
// lock, no redraw.
bool RunCommandLine(zdoc_tag* doc, zview_tag* view, const std::string& text, int* failed = nullptr);
