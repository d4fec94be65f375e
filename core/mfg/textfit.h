// Report texts fitted into their cells: wrapped into lines with "{nl}" to
// the cell's width and cut, marked with "*", where the height runs out.
#pragma once

struct zdoc_tag;
struct ztextitem;

// Wraps the shown text to the width, keeping within the height; false when
// the text is empty or its first line alone is too tall (it is left as it
// was). The new text is stored and its box measured again.
bool wraptextwidth(zdoc_tag* doc, ztextitem* text, float width, float height);
