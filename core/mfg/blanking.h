// Blanking classes and the grid bar shapes of the blanker frame.
//
// Blanking sections carry class codes 20101 to 20299 (class n = code - 20100)
// whose names are the layout's text variables "BLKC.C<n>.W$". The class
// counts of the blanking sections and the bar shapes of ":BLKFRAME:GRID" are
// kept in two caches of the work record for the current document and built
// again when another document is current; both stay empty for documents
// that are no manufacturing layout.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;

constexpr int kBlankingClassBase = 20100;
constexpr int kMaxBlankingClasses = 199;
constexpr int kMaxGridShapes = 199;

// One straight line of a bar's centre line with the arcs around it.
struct zgridsegment {
  float length;       // the line plus half of the arc before and half of the arc after
  float linelength;
  float turn;         // radians to the next line, 0..2 pi; -1 for the last segment
  float radius;       // inner radius of the arc to the next line, 0 when none
  float offx;         // from the previous line's end to this line's start
  float offy;
};

struct zgridplacement {
  float startx;
  float starty;
  float endx;
  float endy;
  int16_t bar;        // bar number ("N<n>" sections)
};

struct zgridshape {
  std::vector<zgridsegment> segments;
  std::vector<zgridplacement> placements;
  float width;
  float direction;    // of the first line, radians
  float extwidth;
  float extheight;
  float centrex;      // extent centre less the first placement's start
  float centrey;
};

struct zgridcache {
  zdoc_tag* doc;
  std::vector<zgridshape> shapes;
};

struct zblkclasscounts {
  zdoc_tag* doc;
  int count;
  int32_t codes[kMaxBlankingClasses];
  int32_t counts[kMaxBlankingClasses];
};

// The name of a class code into text (capacity characters and a NUL); code
// 20100 gives an empty text; false when the name variable does not exist.
bool blankingclassname(zdoc_tag* doc, int code, char* text, int capacity);
// True when a class has that name (compared without regard to case); *code
// is that class, or the first free one when none matches.
bool findblankingclass(zdoc_tag* doc, const char* name, int* code);
// The class of a name, a new class when none has it; 0 for an empty name
// and when all classes hold other names.
int blankingclasscode(zdoc_tag* doc, const char* name);
// The class counts of the current document (built on first use), or none.
zblkclasscounts* blankingclasscounts();
void freeblankingclasscounts();
// The grid bar shapes of the current document (built on first use), or none
// when it has no ":BLKFRAME:GRID".
zgridcache* gridbarshapes();
void freegridbarshapes();
// The sum of the lengths of segments 1..k of shape s (1-based); true when
// segment k exists and is not the last one.
bool gridbarlengthupto(const zgridcache* cache, int shape, int count, float* total);
// The line length of segment k of shape s; true when it exists.
bool gridbarlinelength(const zgridcache* cache, int shape, int segment, float* value);
// The sum of the lengths of all segments of shape s; false when s is out of
// range.
bool gridbartotallength(const zgridcache* cache, int shape, float* total);
