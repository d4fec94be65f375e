// The plot window commands: PLOt draws a section to the screen, a device or
// a bitmap file fitted to its paper; MPLOt into a menu's plot; REPlot and
// REZoom draw the current plot again; ZOOm rescales or re-windows it;
// WINdow refits it to a window that changed size; WINTITLE names a window.
// The painting itself is the plotting core's (plotcore.h).
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"
#include "korvid/plotsetup.h"

struct zplotoptions;
struct zplotstyle;
struct zview_tag;
struct zseldata;
struct zenviron;

// The set-up of one PLOt.
struct zplotsetup {
  ztransform_tag transform{0, 0, 1, 0, 0, 1};
  float scale = 1.0f;
  bool askscale = false;         // SCAle without a value
  bool keeptransform = false;
  bool originrelative = false;
  bool fitted = false;
  zenviron* env = nullptr;
  zseldata* filter = nullptr;
  zplotoptions* options = nullptr;
  zplottarget target;
};

// The paper of the target, PAPer applied, the plot fitted when it is not
// placed by POSition, FROm, BY or ABOut, and its scale checked.
void setupplotarea(zplotsetup* setup);
// The command's move, rotate and scale; POSition counts from the view's
// offset on the screen (not for MPLOt) and from the paper origin of an open
// device; a kept plot keeps the view's transform.
void plotplacement(zplotsetup* setup, bool menu);
// Whether the view's plot would be drawn the same way: the same filter
// blocks, item kinds and filter words, plot environment and pens.
bool sameplotsettings(const zview_tag* view, const zseldata* filter, const zenviron* env,
                      const zplotstyle* style);
// The scale that fits the section to the paper (asked for with SCAle
// alone), and the plot placed on the paper.
void fitplotscale(zplotsetup* setup);
// "  Change scale [", the scale, "] ? " until a usable answer: an empty
// answer (or the end of the input) keeps the scale.
float askplotscale(float scale);

// The ZOOm / WINdow refit of a transform for a window that changed from
// the old size to the new: see the body.
void fittransform(float ratio, float cap, float oldwidth, float oldheight, float newwidth, float newheight,
                  const zsize_tag& extent, ztransform_tag* transform);
// The world rectangle a partial repaint covers: the damaged pixels widened
// by 2 left and right and 1 up and down.
zsize_tag repaintarea(int16_t left, int16_t top, int16_t right, int16_t bottom, int32_t height);
// Sample tiles of TILE: the count and the eight values of drawsampletiles.
void tilelayout(const ztransform_tag& transform, int* count, float values[8]);

// A 32-bit picture (red, green, blue of the white rendering; alpha 255
// less the largest difference of a channel) from two renderings on white
// and on black (rows of width x 3 bytes padded to rowbytes); empty when a
// rendering is missing.
std::vector<uint8_t> blendbitmaps(const uint8_t* white, const uint8_t* black, int32_t width, int32_t height,
                                  int32_t rowbytes);
