// The command layer's own windows as start-up and shutdown see them.
#pragma once

// Checks that the display can show device-independent bitmaps with more than
// 4 bits per pixel and creates the screen palette; a text (owned by the
// caller, free with delete[]) saying why the display is unfit, or null.
char* checkdisplaycaps();
// An information box with the caption "PlenorCAD Message".
void showinfobox(const char* text);
// Closes the command window and the graphics window.
void closecmdwindows();
