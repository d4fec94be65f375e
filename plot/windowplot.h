// The off-screen forms of a window plot: the small bitmap of BITMAP plots
// (written as an RLE4 Windows bitmap, to a file or into the core's output
// block), the metafile mode, and the design thumbnails made by a BITMAP plot.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"

struct zoutdevice;
struct zseldata;
struct zplotoptions;
namespace qb {
class RasterDC;
}

// Side of the bitmap of BITMAP plots and thumbnails, in pixels.
inline constexpr int kBitmapPlotSide = 100;

// Paints the environment's section for the plot command into the channel,
// with the BITMAP keyword into a 100 x 100 bitmap written by writebitmap,
// and in metafile mode (device kind 2) into a metafile. 1 when the paint
// succeeded.
int plottowindow(zoutdevice* ch, zenviron env, zseldata* filter, const ztransform_tag* transform, const void* layers,
                 zplotoptions* options, bool endmarker);

// Metafiles are a recording of a Windows drawing context: without an output
// file "UIDMIS", else "NOTIMP".
void startmetafile(zoutdevice* ch, const zenviron* env, const ztransform_tag* transform);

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
