// Raster images in a workspace design: the image records 247/218 (with
// 213/212 for external images) and the image data area (key 16), where each
// numbered image's data is written once, in number order.
//
// Image header of 247 (73 bytes) and 218 (78 bytes), from the code byte:
//   1 six reals   trans: tx, ty, m11, m12, m21, m22
//  25 16-bit      width          27 16-bit height
//  29 16-bit      bits low byte; pixelkind in the high byte when above 4
//  31 16-bit      polarity       33 byte pixelkind
//  34 byte        fourcorner     35 nine reals: corners[0..3] x, y, then xres
//  71 16-bit      image number (1.. in this file)
//  73 byte        compression kind (encoding; 218 only)
//  74 32-bit      compressed data length (sourcelen; 218 only)
// 213 carries byte 1, extreals[0], extreals[1] and the image's name when it has one.
#pragma once

#include <cstdint>

struct zimageitem;
struct zwsstate;

// Fills the header bytes of a 247 (code 247) or 218 record; out holds 78
// bytes, out[0] the code.
void packimageheader(const zimageitem* image, int number, int code, uint8_t* out);
// The reverse, for the image reader: len is the record's length by the
// file's format level (35, 71, 73 or 78); what a shorter header lacks is left
// as it was (number 0). The nine reals are taken only with the explicit-
// transform flag.
void unpackimageheader(const uint8_t* rec, int len, zimageitem* image, int* number);

// The image data area (key 16) after the item stream.
void putimagearea(zwsstate* writer, zwsstate* st);
// One image's data: new form (4 unset bytes, then the compressed bytes), or
// the old form's rows and palette.
void putimagedata(zwsstate* st, zwsstate* writer, int number);
// The palette of a palette image (old form): count, then red, green, blue.
void putimagepalette(const zimageitem* image);

// ---- reading (the item reader calls these for records 218 and 247)
// Clears what the image reader keeps for one file: the images read so far
// (numbered 1, 2, ... in reading order) and the image data position.
void resetwsimageread();
// The palette of a palette image (data kinds 5 and 6).
void readimagepalette(zwsstate* st, zimageitem* image);
// The image's data: from format level 1003 in the image data area at the
// kept data position, before it following the record. The bytes are kept as
// stored (compressed data, or the rows with their length words); decoding
// them is the image code's work. A short or damaged area sets "UIFWSP".
void readimagerows(zwsstate* st, zimageitem* image);
// An image already read that the one at the current position repeats: by
// its image number when that was read already, else by comparing headers
// and data. Null when there is none.
const zimageitem* findsharedimage(zwsstate* st, const zimageitem* header, const char* name);
// Reads one image item from its header record (the current record of st)
// and the 212/213 values given; the item or null with a message code.
zimageitem* readwsimage(zwsstate* st, const uint8_t* rec, int len, uint8_t extflag, const float extreals[2],
                        const char* extname);
// Number of images read from the current file.
int wsimagesread();
