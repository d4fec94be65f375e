// Plain text output of the PRInt and PUT verbs.
#pragma once

// Writes a text on the console: leading control bytes first (137, 138,
// 146 and 147 one byte each, 148 with its two position bytes), each flushed
// at once; then an empty line when the command window asks for one, the
// rest of the text and a flush of the console line and the window's text
// run. No end of line is written.
void printtext(const char* text, int length);
