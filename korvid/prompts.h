// GET and PROmpt: variables of the command language filled from an answer
// line. GET takes the next line of the command file (or of the typed input
// at the top level) as data; PROmpt shows its prompt text and takes a typed
// line, a digitised point, or item references picked on the plotted design
// (a loop between two picks, a selection of picks and windows, or the items
// a window catches whole or by one end).
//
// The line is split into one field per variable: blanks and commas outside
// brackets and quotes end a field, the last variable takes the rest of the
// line, and a single text variable takes the whole line. Real variables get
// their field evaluated as an expression, text variables the field itself.
// A PROmpt answer that cannot be used shows its message and "? " and the
// prompt waits again; GET fails at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/geom/geomtypes.h"

struct zseldata;
struct zselblock;
struct zpickresult;

constexpr int kAnswerMax = 4095;   // characters of an answer or command text
constexpr int kPickListMax = 799;  // items of one pick answer

// The fields of an answer line for count variables: [start, end) byte
// ranges. A single text variable takes the whole line (whole set).
struct zanswerfield {
  int start;
  int end;
};
std::vector<zanswerfield> splitanswer(const char* line, int length, int count, bool whole);
// A word of 3 or 4 characters abbreviating "EXIt", or a lone TAB.
bool isexitanswer(const char* line, int length);

// The message of the pending code, "? " after it, the code cleared.
void promptretry();
// PROmpt FROm: the pointer moves to the point's pixel in the graphics
// window (x / 0.29 + 0.5 and height - (y / 0.29 + 0.5), truncated).
void promptpixel(zcoord_tag point, int32_t height, int32_t* x, int32_t* y);
void promptfrom();

// While a pick is answered the view's class filter leaves out classes 798
// and 799 (the pick marks): the class-range block gets a gap there, or one
// is made with the ranges 0-797 and 800-32767. restorepickclasses undoes it.
struct zpickclasses {
  zselblock* block = nullptr;  // the block changed or made
  bool made = false;
  int16_t lower = 0;           // the old bounds of the range split
  int16_t upper = 0;
  bool split = false;
};
void excludepickclasses(zseldata* filter, zpickclasses* save);
void restorepickclasses(zseldata* filter, zpickclasses* save);
// Whether two filters have the same blocks with the same values.
bool samefilterlists(const zseldata* a, const zseldata* b);

// True while a PROmpt pick is being answered: its pick filter stands in the
// view, and a refresh of the window draws with the view's own filter.
bool pickinprogress();

// One item picked (mode as the nearest-item search takes it): a point is
// read from the pointer device and the item nearest to it within the pick
// aperture found in the current view. False when none lies there (the
// result empty) or the read failed (the code set).
bool pickitem(int mode, zpickresult* result, zcoord_tag* point);
// The item picked once more, for tests: replaces pickitem's reading and
// searching (null restores them).
using zpicksource = bool (*)(int mode, zpickresult* result, zcoord_tag* point);
zpicksource setpicksource(zpicksource source);

// The picks of a PROmpt as item references written into the answer line.
void pickloopanswer(char* line, int* length);
void pickselectionanswer(char* line, int* length);
void pickendsanswer(char* line, int* length);

// A list of picked items written as item references ("UIRERR" beyond 799).
struct zpicklist {
  struct entry {
    std::string path;
    int number;  // hundredths
  };
  std::vector<entry> items;
  bool add(const char* path, int pathlength, int number);
  // The references, blank-separated; "UITLNG" past 4,095 characters.
  void write(char* line, int* length) const;
};

// Items in a window from the picked point to a second corner read from the
// pointer, added to the picks; with fill the closed outline round the point
// is taken instead when there is one.
void windowselect(zcoord_tag point, bool fill, zpicklist* picks);

// ---- picks traced through the design
// The item chain between two picks (each at its fraction of its item),
// added to the list.
void looptwopoints(const zpickresult& first, float fraction1, const zpickresult& second, float fraction2,
                   zpicklist* out);
// The chain of a picked line or Bezier (mode 1 by rule type, 2 any), added.
void pickchain(const zpickresult& pick, int mode, zpicklist* out);
// The closed item outline round a point, added; false when there is none.
bool outlinepick(zcoord_tag point, zpicklist* out);
