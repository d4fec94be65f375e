// Report texts fitted into their cells: wrapped into lines with "{nl}" to
// the cell's width and cut, marked with "*", where the height runs out.
#pragma once

struct zdoc_tag;
struct ztextitem;

// Wraps the shown text to the width, keeping within the height; false when
// the text is empty or its first line alone is too tall (it is left as it
// was). The new text is stored and its box measured again.
bool wraptextwidth(zdoc_tag* doc, ztextitem* text, float width, float height);

#include <string>
#include <vector>

struct zitemtree;
struct zenviron;

// The text item a reference "(path,number)" names relative to the section
// (an empty path: the section itself); the section holding it and its
// number out. False when it does not resolve (the code is cleared).
bool finditemref(const char* ref, zitemtree* section, zitemtree** holder, int* number);
// Each referenced text is wrapped into the cell that the line items around
// it bound and moved to stay inside it.
void fittextsinframes(zdoc_tag* doc, zitemtree* section, const std::vector<std::string>& refs);
