// Raster images in a workspace design: the image records 247/218 (with
// 213/212 for external images) and the image data area (key 16), where each
// numbered image's data is written once, in number order.
//
// Image header of 247 (73 bytes) and 218 (78 bytes), from the code byte:
//   1 six reals   trans: tx, ty, m11, m12, m21, m22
//  25 16-bit      width          27 16-bit height
//  29 16-bit      vals[0] low byte; pixelkind in the high byte when above 4
//  31 16-bit      vals[1]        33 byte pixelkind
//  34 byte        fourcorner     35 nine reals: corners[0..3] x, y, then xres
//  71 16-bit      image number (1.. in this file)
//  73 byte        compression kind (encoding; 218 only)
//  74 32-bit      compressed data length (sourcelen; 218 only)
// 213 carries byte 1, fvals[0], fvals[1] and the image's name when it has one.
#pragma once

#include <cstdint>

struct zimageitem;
struct zwsstate;

// Fills the header bytes of a 247 (code 247) or 218 record; out holds 78
// bytes, out[0] the code.
void packimageheader(const zimageitem* image, int number, int code, uint8_t* out);
// The reverse, for the image reader (len 73 or 78 bytes from the code).
void unpackimageheader(const uint8_t* rec, int len, zimageitem* image, int* number);

// The image data area (key 16) after the item stream.
void putimagearea(zwsstate* writer, zwsstate* st);
// One image's data: new form (4 unset bytes, then the compressed bytes), or
// the old form's rows and palette.
void putimagedata(zwsstate* st, zwsstate* writer, int number);
// The palette of a palette image (old form): count, then red, green, blue.
void putimagepalette(const zimageitem* image);
