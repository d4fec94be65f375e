#include "korvid/screenfonts.h"

#include <cstdlib>

#include "korvid/screentext.h"

void screenfontsizes(float* a, float* b) {
  *a = static_cast<float>(std::abs(gtextfont.font.height));
  *b = 20.0f;
}

// The screen chooses its font for each text when it draws it (settextfont),
// from the text's own cell: a device font needs nothing kept on the text.
void setscreenfont(ztextitem*, const void*, int, bool) {}
