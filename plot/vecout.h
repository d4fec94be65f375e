// The shared state of the vector writers: error accounting that turns the
// problems of one output run into a six-letter message code, guarded line
// writing, copying outside files into the output, the creation-date line,
// and small text and plane-geometry helpers.
//
// The output of a run is collected in memory and written to its file as a
// whole when the run finishes (a fresh file moved over the target), so a
// failed run never leaves a half-written file behind.
#pragma once

#include <cstdint>
#include <string>

#include "core/geom/geomtypes.h"

struct zvecoutstate {
  uint8_t mask;          // character mask of names
  char letter;           // first character of the message code
  int threshold;         // writing stops once an error at or below it is recorded
  int slots[5];          // the five lowest errors, ascending (91: none)
  int lowest;
  uint8_t stop;
  bool open;             // an output is being collected
  std::string name;      // the file it goes to
  std::string bytes;     // what was written so far
};

extern zvecoutstate gvecout;

void resetoutputstate(int mask, char letter, int threshold);
void recordoutputerror(int code);
// Six blanks without an error, else the letter and the five slots ("-" above 90).
void outputmessagecode(char code[6]);
bool outputwritable();
// The text and a line feed.
void writeoutputtext(const char* text);
void writeoutputbytes(const char* data, size_t length);
// Copies an outside file into the output: the name may be a logical name
// (a setting naming the real file). Error 66 when it cannot be read.
void copyfiletooutput(const char* name);
// "%%CreationDate: " and the local date and time in 24 characters.
void writecreationdate();
// "Www Mmm dd hh:mm:ss yyyy" of the given time.
std::string creationdatetext(long long seconds);
// Starts collecting output for the file (nothing is created yet).
void vecoutopenfile(const char* name);
// Writes what was collected to the file; error 66 or 67 when it cannot be
// created or written (no partial file is left). The output is closed.
void vecoutclosefile();
// Drops what was collected without writing.
void vecoutabandonfile();

// The first occurrence of the pattern replaced (every one with all), cut to
// 4094 characters.
void replacetext(const char* pattern, std::string* text, const char* replacement, bool all);
// Distance and unit vector from a to b ((0, 0) under 0.005).
void unitdirection(zcoord_tag a, zcoord_tag b, zcoord_tag* direction, float* length);
// The arc from a through b to c (a straight line for collinear points).
void arcfromthreepoints(zcoord_tag a, zcoord_tag b, zcoord_tag c, zgeomline* out);
