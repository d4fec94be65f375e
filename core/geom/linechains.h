// Line geometry taken out of item lists for the drawing import, and the
// time stamp text of reports and exported files.
#pragma once

#include <cstdint>
#include <ctime>

struct zitem;

// Copies of the line, arc and Bezier items of the list, in order (a copied
// line shares the source's bridge record).
void copylinework(const zitem* list, zitem** out);
// One chain of copied lines, arcs and Beziers per run between section ends,
// each with the code of the outermost section met at depth 0. The arrays
// need room for one more chain than the list has section end markers.
void splitchains(const zitem* list, zitem** chains, int16_t* codes, int* count);

struct ztimestamp {
  int16_t length;
  char text[20];
};
// "MM/DD/YYYY-hh:mm:ss" of the local time now, or of the given time.
void timestamptext(ztimestamp* out);
void timestamptextat(std::time_t when, ztimestamp* out);
