// The screen driver's fonts as the text preparation of output searches asks
// for them.
#pragma once

struct ztextitem;

// a: the screen driver's current text font height; b: always 20.
void screenfontsizes(float* a, float* b);
// Gives a text the screen font to draw it with; filled: the text lies in a
// filled graphics section.
void setscreenfont(ztextitem* text, const void* devicedata, int devicevalue, bool filled);
