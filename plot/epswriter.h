// The PostScript vector writer: opens its output, writes the header (an
// Illustrator document or plotter output), turns an item stream into path,
// paint, group, colour, dash and text operators, and writes the trailer.
//
// Items arrive in millimetres and are written in points (72 / 25.4). The
// writer keeps a small graphics state so that an operator is written only
// when its value changes. The prologue, setup and trailer files are outside
// data ("AI3PROLOG", "AI3PROLOGP", "AI3SETUP", "AI3TRAILER"), copied as they
// are.
#pragma once

#include <string>

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;
struct zlongstring;

// A font of the header's font list: font number 41 + its index.
struct zepsfont {
  zepsfont* next;
  const char* name;     // PostScript name; a single blank: unused
};
// A custom colour of the header's colour list.
struct zepscolour {
  char name[20];
  float cyan, magenta, yellow, black;   // percent
  zepscolour* next;
};

// Header settings of plotter output (the EPSF tuning).
struct zepsplotheader {
  const char* headerfile;   // copied after the date when not empty
  uint8_t pagesize;         // write a page size
  float paperwidth, paperheight;   // millimetres
  float margins[4];         // left, right, bottom, top
};

// mode 1: plotter output. The message receives the open's status.
void epsoutopen(const char* name, int mode, char message[6]);
bool epsoutisopen();
void epsoutheader(const zepsfont* fonts, const zepscolour* colours, const char* title, const zsize_tag* extent,
                  int version, const zepsplotheader* plot);
// Closes the groups, writes the trailer (and with the flag the end-of-job
// byte) and the file. The message receives the run's code.
void epsouttrailer(bool endofjob, char message[6]);
// The plot entry: takes the item (or none) and frees it.
void epsoutitem(zitem* item, char message[6]);
// Dash pattern 0..4.
void epsdash(int style);
// A colour record becomes current and is written (named or process).
void epssetcolour(const zepscolour* colour);
void epsstrokecolour(bool force);
void epsfillcolour(bool force);
void epsclosegroups();
// The writer's paint flags (from the last group marker).
bool epsfillmode();
bool epsstrokemode();
// The module tag "EPSFOUTd".
void epsouttag(char* buffer);
// Appends the tag to a blank-separated list of module tags.
void epsouttagappend(std::string* list);
// The EPSF plot module's tag "EPSFb".
void epsftag(char* buffer);
// A text's string operand as written (tests).
void epstextoperand(const char* text, int length, char* out, int size);
// The open path painted (the path ends).
void epsendpath();
// A process colour becomes current and is written as fill colour in fill
// mode, else as stroke colour in stroke mode. While a spot-coloured stroke
// is in force its spot colour is set again instead.
void epsprocesscolour(float c, float m, float y, float k);
