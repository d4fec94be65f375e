// Etched outlines of lines, and the etch rule type of a manufacturing layer.
#pragma once

struct zitem;
struct zitemtree;

// The etched outline of a group of lines at the distance (the list is only
// read); none when nothing remains.
zitem* etchoutline(const zitem* list, float distance);
// The etch rule type code of the layer holding the node: "DIE" 18, "FSTRIP"
// 178, "MSTRIP" 193, "GUILL" 197, "BLANK" 201, "COUNTER" or a layer of class
// 9 107, any other 18.
int etchcodeoflayer(const zitemtree* node);
