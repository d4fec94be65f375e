// The console output line: listings, traces, prompts and error texts.
#pragma once

// Appends the zero-terminated text to the console line and ends the line.
// Sets "NOTIMP": the console line comes with later work.
void outline(const char* text);
