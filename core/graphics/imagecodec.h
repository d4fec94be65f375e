// Compressed and row forms of raster image data.
#pragma once

#include <cstdint>

struct zimageitem;

// Makes the image's compressed data from its pixels when it has none
// (kind 2 for data kinds other than 3 and 4, kind 3 with the given quality
// for 3 and 4) and keeps the data and its length with the image.
void encodeimagedata(zimageitem* image, int quality);
// Copies one pixel row in its stored form into buffer (at least 54,000
// bytes) and gives its byte count.
void getimagerow(zimageitem* image, int row, uint8_t* buffer, int* count);
