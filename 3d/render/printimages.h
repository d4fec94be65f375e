// The printed artwork of a folded design as pictures for its textures: one
// print image per board side of the whole design, rendered flat from the
// faces' print sections; a side where only a few faces carry print is
// packed into an atlas (the printed faces side by side, one swatch per
// plain colour) with texture coordinates to match; a see-through side shows
// the reverse board's print through it; and the board-edge picture.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zimageitem;
struct zitem;
struct zitemtree;
struct zsize_tag;

// Print classes of a side.
constexpr int kPrintNone = 0;
constexpr int kPrintItems = 1;
constexpr int kPrintLinked = 2;      // linked pictures, or a see-through side
constexpr int kPrintBoardOnly = 4;   // only a board picture

// One face of a side: its class (0 plain, 1 printed, else the colour code
// of an item covering the whole face: up to 1,000 a design colour, above a
// print colour number plus 1,000), area, flat extent (x min, x max, y min,
// y max) and its rectangle in the atlas (x0, x1, y0, y1).
struct zprintcell {
  zfoldface* face = nullptr;
  int32_t cls = 0;
  float area = 0.0f;
  float extent[4] = {0, 0, 0, 0};
  float atlas[4] = {0, 0, 0, 0};
};

// The packing of one side. Without cells the side is rendered whole.
struct zprintlayout {
  float extent[4] = {0, 10, 0, 10};   // the printed faces' region, widened
  float width = 0.0f, height = 0.0f;  // the atlas in design units
  float unitsperpixel = 100.0f;       // finest embedded picture of the side
  int32_t texheight = 0, texwidth = 0;
  std::vector<zprintcell> cells;
  float gap = 0.0f;
  float swatchx = 0.0f, swatchwidth = 0.0f, slotheight = 0.0f;
  int32_t colourfaces = 0;            // faces covered by a print colour
};

// Whether a face is covered by a print colour (and so has a swatch slot of
// its own) rather than plain board.
inline bool printcolourclass(int cls) { return cls > 1000; }

// Rows and columns of cells of the size over width x height, at most
// 10,000 each (the cell grows to keep within); returns the cell.
float gridsize(float width, float height, float cell, int* rows, int* columns);
// A cut-out or a mark on the edge rather than print: at most 5 % of the
// face's area and its middle within 0.4 of the face's outline.
bool issmalldetail(const zitemtree* entry, zitem* outline, float facearea);
// The side's class; the layout gets its cells when the side may be packed.
// side 0 outside, 1 inside.
int classifyprint(zdoc_tag* doc, zfolddesign* design, int side, zprintlayout* layout);
// Lays out the cells when packing pays (the printed area, print-colour
// faces counting 4 each, between 0.01 and 60 % of the faces' area, and the
// printed faces side by side within that share too); otherwise leaves the
// layout without cells. Returns whether it packed.
bool packprintlayout(zprintlayout* layout, float facesarea);
// The texture pair in the atlas of a flat point of the cell's face.
void atlaspoint(const zprintlayout& layout, const zprintcell& cell, int side, float x, float y, float* s, float* t);
// The rendered side image (the printed faces' region at the atlas density,
// mirrored for the outside) turned into the atlas: the strips copied, the
// swatches filled (plain faces in the side's colour, print-colour faces in
// their own). coords gets one pair per flat point of the design's faces,
// face by face. False without pixels to work on.
bool composeatlas(zdoc_tag* doc, const zprintlayout& layout, int side, zimageitem* image, zfolddesign* design,
                  std::vector<float>* coords);
// The opaque pixels of a rendering over white and one over black (those
// alike in both) written into the image's rows, at the mirrored column for
// a mirrored image.
void overlayopaque(const uint8_t* onwhite, const uint8_t* onblack, int width, int height, int rowbytes,
                   uint8_t* pixels, bool mirrored = true);

// A side's board picture laid tile by tile (the picture is a tile, placed,
// mirrored and turned as the picture is, repeating along its own sides)
// over the flat extent of the master's faces at the side's texture detail,
// kept on the master's render record.
// A picture kept stays unless forced or coarser than 0.85 of the detail
// asked. None without a record or a picture.
zimageitem* renderflatboardpicture(zdoc_tag* doc, zfolddesign* design, const zimageitem* picture, int side,
                                   bool forced);
// The side's laid-out board picture: a copy's master's as it is; the one
// kept unless it is to be made again; else made from the side's board
// picture when there is one.
const zimageitem* flatboardpicture(zdoc_tag* doc, zfolddesign* design, int side);

// The outside print image of the whole design (level: the texture level),
// building what is missing of both sides onto the master's render record;
// none for a design without one, or without print.
zimageitem* buildprintimages(zdoc_tag* doc, zfolddesign* design, int level);
// The print pictures of one face (level: the texture level): each side of
// the master's matching face whose print section holds print gets a
// picture of that print over the face's flat extent, kept on the face: over
// the side's laid board picture when there is one, else with the reverse
// board seen through a see-through side (a side along whose crease the
// band runs gets one without print too); at a level below 2 a side that
// has one keeps it. Returns the outside's, none without print there.
zimageitem* buildfaceprintimages(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int level);
// Each face's own print pictures larger than 1,024 texels a side are
// replaced by copies halved until they fit (the sides keep their powers of
// two); the number replaced.
int boundfacepictures(zdoc_tag* doc);
// For the save: the picture of each face side's image group that covers
// the whole face is replaced by a copy of at most about 1,600 x 1,600
// pixels cut to what the group shows (dropped when it shows none of it);
// the number replaced or dropped.
int rescalefaceimages(zdoc_tag* doc);
// The print of one side plotted flat over rect onto the side's colour as a
// picture of w x h pixels (mirrored across for the outside, which is seen
// from the other face of the board): of the one face, or of every face of
// the design's master when face is none. None when the plot fails.
zimageitem* plotsideprintflat(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int side, const zsize_tag& rect,
                              int w, int h);
// The face of the master at the same place as the design's face.
zfoldface* masterface(zfolddesign* design, zfoldface* face);
// Every design that is its own master and has a render record gets the
// print images of the whole design it lacks (texture level 1); the texture
// pairs follow with its buffers, which are made again for new pictures.
void refreshprintimages(zdoc_tag* doc);
// The print images of the masters of the selected designs are made anew,
// from their print as it now stands.
void refreshselectedprintimages(zdoc_tag* doc);
// The board-edge picture of the design: mode 10 the design's own edge
// texture when it has one not itself of kind 21, else a new picture of
// kind 21 (the caller's)
// turned upside down; other modes the one kept with the design, made when
// missing. Its width follows the edge texture's repeat count.
zimageitem* buildedgeimage(zdoc_tag* doc, int mode, zfolddesign* design);
