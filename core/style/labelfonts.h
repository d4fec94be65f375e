// The label font and plain text geometry of labels.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zfont;
struct zitem;

// The alternative label font of the document and its number.
zfont* getalttextfont(zdoc_tag* doc, int16_t* number);
// The text item as plain text geometry (a new list; the text is only read).
zitem* texttoplain(zdoc_tag* doc, const zitem* text);
