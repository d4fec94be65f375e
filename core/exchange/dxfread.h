// The core's reader of ASCII DXF drawings, with the item helpers that the
// exchange importers share.
//
// readdxffile reads one file in one call into a table of designs (entry 0
// the drawing, later entries the blocks placed as includes), the list of
// attribute combinations met (layer, line type, colour as 70-character
// texts) and the list of fonts met. Every item it builds carries the
// 1-based attribute index in its rule type code; texts carry
// justification x 1000 + font number in their justification field; items
// of paper space carry item number 1 until the driver has placed them.
// Failures are message codes: "ERROR!" (a record cut short), "UIMISF" (no
// ENTITIES section, or the sections before it broken), "UIDTMB" (more block
// designs than the table holds), "ZZSTOP", or the code of a failing open.
#pragma once

#include <cstdint>
#include <string>

#include "core/geom/geomtypes.h"

struct zitem;

constexpr int kImportDesigns = 10001;
constexpr int kImportNameSize = 260;

struct zimportdesign {
  char name[kImportNameSize];
  zitem* items;
};

// tuning: empty, or an import tuning file; a first byte of code 2 selects
// inch coordinates (factor 25.4) and the rest names the tuning file.
// *unitscale is written only when the HEADER section is read: 1 for
// $MEASUREMENT 1, 25.4 for 0, -1 otherwise.
void readdxffile(const char* file, void* handle, const char* tuning, zimportdesign* table, int* count,
                 int* flag, zitem** attributes, zitem** fonts, float* unitscale);

// The tuning line: up to eleven integers; the ninth is the dimension text
// option, the tenth (when exactly ten) the hidden-layer option.
void dxfreadtuning(const char* file, int* hidden, int* dimtext, int* spare);
// The hidden-layer option the next call starts with (kept across calls).
int dxfhiddenlayeroption();
void setdxfhiddenlayeroption(int value);

// --- Shared item helpers.
// Translates the text control codes in place (text holds 512 bytes; the
// result is cut to 511); the change of length.
int dxftranslatetext(char* text);
// The symbol codes of a text of any length (an MTEXT whose format codes
// are already read): "<>", the %% codes.
std::string dxftranslatelong(const std::string& text);
// A plain text item (rule type 41, justification 6, size 4.572) of the
// translated text.
void dxfnewtextitem(zitem** out, const char* text);
// Pads with blanks to n characters (text holds n + 1 bytes); longer texts
// stay as they are.
void dxfpadtext(char* text, int n);
bool dxfisblank(const char* text);
// A section item (name blank-padded or cut to 10) followed by its end marker.
void dxfnewsectionitem(zitem** out, const char* name, int code);
// A straight line, or the arc of the bulge between the two points.
void dxfnewlineitem(float x1, float y1, float x2, float y2, int secondcode, zitem** out, int code,
                    float bulge);
void dxfappendnumber(char* text, int n);
// The block name as a design name: without # & * @ \ ^ and reduced to a
// base name that names no folder ("BLOCK" when nothing is left).
void dxfcleanname(const char* name, char* out, int outsize);
// PostScript name, height and width factor of a shape or Type 1 font file.
void dxffontmap(const char* fontfile, const char** name, float* height, float* width);
// 40 + position of the name in the font list; 41 and false when absent.
bool dxffontnumber(const zitem* fonts, const char* name, int* number);
void dxfaddfont(zitem** fonts, const char* name);

// Frees a flat item list.
void freeimportitems(zitem* list);

// The DXF reader's module tag: "DXFc" and a zero word.
struct zmoduletag {
  char id[4];
  int32_t zero;
};
void dxfinittag(zmoduletag* tag);
