// Colours of a design and of the screen: CMYK to RGB through the measured
// ink colours (colourcalibration), the iterative inverse, the RGB colour of
// a document's colour entry, the 5 × 5 × 5 colour cube and the pen colour
// table with its background.
//
// A colour value is R + 256 × G + 65536 × B. Percentages become bytes as
// trunc(p × 2.556).
#pragma once

#include <cstdint>

struct zdoc_tag;

constexpr int kFirstPen = -8;
constexpr int kLastPen = 30;

// CMYK percentages to RGB percentages.
void cmyktorgb(float c, float m, float y, float k, float* r, float* g, float* b);
// The colour value of CMYK percentages.
int32_t iconvcmykrgb_impl(float c, float m, float y, float k);
// RGB bytes (as reals 0..255) to CMYK percentages, tidied so that whole and
// dropped components keep the same bytes.
void rgbtocmyk(float r, float g, float b, float* c, float* m, float* y, float* k);
// A percentage as a byte.
int percenttobyte(float p);
// The bytes of colour entry n ("TYPES.C%d."): from its CMYK members, or its
// RED, GREEN and BLUE percentages when those cannot be read. True when no
// message code is pending.
bool ifindcolorrgb_impl(zdoc_tag* doc, int n, int16_t* r, int16_t* g, int16_t* b);
// The entry's four values rounded; all -1 when it cannot be read.
void getcolourcmyk(zdoc_tag* doc, int n, int32_t* c, int32_t* m, int32_t* y, int32_t* k);
// Each byte multiplied by the factor, truncated, modulo 256.
int32_t idarkenColor_impl(int32_t colour, float factor);
// Colour value of cube number n (0..124; black outside); a palette
// reference 16777216 + n on a palette display.
int32_t colorcuberef(int n);

// Fills the pen colour table (once at core start-up).
void initpencolours();
// The cube code of a pen (0 outside -8..30; pen -4 holds the background
// colour value instead).
int pencolourcode(int pen);
// The colour value of a pen's code on the screen.
int32_t pencolour(int pen);
// Pen -4 := the colour; pens 0 and 1 take black and white by its lightness.
void isetbackcolor_impl(int32_t colour);
int32_t iGetPenColorref1_impl(int pen);
int32_t iGetPenColorref_impl(int pen);
// The two cube codes of the command layer's text windows.
int textwindowcolour(int which);
