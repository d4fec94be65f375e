// The off-screen forms of a window plot: the small bitmap of BITMAP plots
// (written as an RLE4 Windows bitmap, to a file or into the core's output
// block), the metafile mode, and the design thumbnails made by a BITMAP plot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"

struct zoutdevice;
struct zseldata;
struct zplotoptions;
namespace qb {
class RasterDC;
class MetafileDC;
}

// Side of the bitmap of BITMAP plots and thumbnails, in pixels.
inline constexpr int kBitmapPlotSide = 100;

// Paints the environment's section for the plot command into the channel,
// with the BITMAP keyword into a 100 x 100 bitmap written by writebitmap,
// and in metafile mode (device kind 2) into a metafile. 1 when the paint
// succeeded.
int plottowindow(zoutdevice* ch, zenviron env, zseldata* filter, const ztransform_tag* transform, const void* layers,
                 zplotoptions* options, bool endmarker);

// Begins the metafile of a metafile-mode plot: the transform's translation
// moves the plot's lower left corner to (1, 1) and the channel takes the
// extent grown by 1. "UIDMIS" without an output file name, "UIDEMF" when the
// metafile cannot be made (an empty picture). The scale is 100 logical units
// a plot unit, less for a picture that would pass the records' 16 bits.
void startmetafile(zoutdevice* ch, const zenviron* env, ztransform_tag* transform);
// Closes the metafile and writes it, after its placeable header, to the
// output file (nothing without one).
void writemetafile(qb::MetafileDC* metafile, const zenviron* env, ztransform_tag* transform);
// The placeable header (width by height at 1000 units an inch) and the
// metafile's bits, written in pieces of kMetafilePiece bytes to a fresh file
// that replaces the old one only when everything was written: "UFAOPN" when
// it cannot be made, "UIFWRT" when a piece cannot be written; no partial file.
inline constexpr size_t kMetafilePiece = 16384;
bool writemetafilefile(const char* file, uint16_t width, uint16_t height, const std::vector<uint8_t>& bits);

// The bitmap as a whole BMP file: 4 bits a pixel in the 16 standard colours
// (each pixel the nearest one), RLE4 compressed, rows bottom-up.
std::vector<uint8_t> encoderle4bitmap(const qb::RasterDC& dc);
// Writes the encoded bitmap into the core's output block (tomemory) or to
// the file, replacing it whole: "UFAOPN" when the file cannot be made,
// "UIFWRT" when it cannot be written; no partial file is left.
bool writebitmap(const qb::RasterDC& dc, const char* file, bool tomemory);

// The thumbnail of the current document: a BITMAP plot run as a command,
// the RLE4 bitmap handed over (the caller frees it with free). The command
// state and the view's environment are kept; no message code is left. 1
// when a bitmap was made.
int iDBGetDesignRLEThumbnail_impl(void** address, int32_t* size);
