// Strokes of graphic groups as outline areas, and texts moved to the
// built-in stroke font for outputs that draw with it.
#pragma once

struct zdoc_tag;
struct zitem;
struct ztextitem;

// Every outermost stroked graphic group of the list becomes its outline.
void outlinestrokes(zitem* list);
// One group converted in place; returns the group.
zitem* strokegroup(zitem* group);
// The text moved to the built-in font (number 0) keeping its visible width;
// 0 when the text's font does not exist.
int builtinfonttext(zdoc_tag* doc, ztextitem* text);
