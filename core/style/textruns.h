// A text laid out as text runs: one text item per run of characters of one
// size and position, lines separated by "{NL}", the symbol codes {O}, {R},
// {r}, {\xD8} and stacked fractions {W+N/D} drawn at their own sizes and
// heights.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/item.h"

struct zdoc_tag;
struct zitem;
struct ztextitem;
struct zplotlist;

// The runs of the text of the size record (its height the measured block
// height) placed by the justification, appended to the list.
void textitemtoruns(zdoc_tag* doc, const char* text, int length, const ztextcell& cell, int justification,
                    int16_t font, float spacing, float widthfactor, zplotlist* list);
// The same for a text item.
void textitemruns(zdoc_tag* doc, const ztextitem* item, zplotlist* list);
