// A rubber element's outline reshaped for another rubber type: the edges
// that run along a die rule moved to the new type's offset (and its strip
// width for the inner edges) by the steel thickness of the die's table, the
// outline then fitted to its waste region kept clear by the nearest of
// those distances, the separators rebuilt when their state or the offset
// changes.
#pragma once

struct zdoc_tag;
struct zitem;
struct zRubberParams;
struct zRubberType;
struct zRubberTypeSelect;

// The element's items (in/out) of the old type number (1-based) replaced by
// the outline reshaped for the new type; the separator parameters and
// selections as readrubberparams gives them, the stored types with their
// profiles. An outline no die rule runs beside keeps its shape.
void retyperubberelmt(zdoc_tag* doc, const zRubberParams* params, const zRubberTypeSelect* sels, int selcount,
                      const zRubberType* types, int typecount, int oldtype, const zRubberType* newtype,
                      zitem** items);
