// The settings of EPSF plots, read from the tuning file "TUNE." followed by
// the device name: the colour and width of 27 pens, the page size and
// margins, a file to insert, the end-of-job flag and a colour map that bends
// colours towards those the printing process needs.
//
// Lines that do not read are ignored and leave no message; so does a
// missing file. Mapped colours stay within 0..100.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kEpsfPens = 27;

struct zepsfpen {
  float cmyk[4];
  float width;      // points
};

struct zepsfsettings {
  zepsfpen pens[kEpsfPens + 1];   // 1..27
  float minwidth, minheight;
  float pagewidth, pageheight;
  uint8_t pagesizeflag;
  float margins[4];               // left, right, bottom, top
  char insertfile[260];
  uint8_t endofjob;
  // The file named by the last COLORMAP line; such lines count only while
  // the colour-map option of the command language (gcolourmap) is on.
  char colourmap[260];
};

extern zepsfsettings gepsf;

void resetepsfsettings();
// Reads the lines of a tuning text (every line, then the colour map).
void readepsftuningtext(const char* text, size_t length);
// Resets the settings and reads "TUNE." + the device name (at most 255
// characters of it); a file that cannot be read keeps the defaults.
void loadepsftuning(const char* device);
// Rebuilds the 16 corners and adds the entries of the file (or of a text).
void loadcolourmap(const char* name);
void loadcolourmaptext(const char* text, size_t length);
int colourmapcount();
void mapcolour(float c, float m, float y, float k, float* oc, float* om, float* oy, float* ok);
// The plain real value given with keyword k in the current command.
float getkeyreal(int k);
