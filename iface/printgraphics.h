// Exported services of the printed-graphics pages: varnish, highlighted
// extents, dynamic artwork, file windows, print items, palettes, saving
// images, and the font fields of dynamic artwork.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zenviron;
struct zimageitem;
struct zimagepal;
struct zplothints;
struct zprintitem;
struct zselitemref;
struct zpanelset;
struct zflaplogtexts;
struct zDynamicArtData;
struct zFilewinType;

// Varnish items for the panels at the points of the text, handed back (not
// added to the design); the message code is cleared.
int imakevarnish(zdoc_tag* doc, zview_tag* view, float d1, float d2, const char* pointtext, zitem** result);
// A copy of the item onto the current view's extend list; the hints are
// told to redraw the highlighting. Without hints nothing is done.
void iadd_extend_item(zdoc_tag* doc, zview_tag* view, zplothints* hints, const zitem* item, const zenviron* env);

// ---- dynamic artwork (the record is the front end's)
zitem* iDynamicArtDrag(zDynamicArtData* data, float value, const char* text);
float iDynamicArtOffset(zDynamicArtData* data, const zcoord_tag* point);
zitem* iDynamicArtPosDrag(zview_tag* view, float tolerance, zDynamicArtData* data, const zcoord_tag* cursor,
                          bool final);
void iDelDynamicArtData(zDynamicArtData* data);
int iIsSelDynamicArtRect(zDynamicArtData* data, zselitemref* selection);
// Writes the font fields of the texts; 0 without a document or record.
int iGetDynamicArtFontLog(zdoc_tag* doc, int secondtext, zflaplogtexts* out);

// ---- file windows
std::vector<zFilewinType*> iGetFileWindowList(zdoc_tag* doc, int selector);
void iFreeFilewinTypeList(std::vector<zFilewinType*>* list);
int icheckreportfilenumbers(zdoc_tag* doc);

// ---- print items
zprintitem* inewpritem();
void idelpritem(zprintitem** list);
int igetprintitemid(const zprintitem* list, int i);
void igetprintitems(zdoc_tag* doc, zprintitem** list);
// Unlinks and deletes the print item of the id from the list; the list's
// new head.
zprintitem* iremoveprintitemid(int id, zprintitem* list);
// Makes the print item at the index (as igetprintitemid counts) current
// when there is one.
void isetcurrentprintitemindex(zdoc_tag* doc, int index);
// The id of the print item whose name equals the text without regard to
// case (ASCII letters); 0 when none.
int ifindprintitemidbyname(zdoc_tag* doc, const char* name);

// ---- images
zimagepal* inewimagepal(int32_t count);
// Kind 2 PNG, 3 JPEG of the quality, else the image's compressed bytes; 1,
// or 0 with the code's message text in message (1,024 bytes).
constexpr int kSaveImageMessageSize = 1024;
int isavebitmapimage(zdoc_tag* doc, zview_tag* view, zimageitem* image, int kind, int quality,
                     const char* filename, char* message);

// The reference text of the panel edge found from the point among a panel
// set's lines; 1 when the point lies inside the panel found.
int igetfillpanelpoint2(zdoc_tag* doc, zview_tag* view, zpanelset* set, zcoord_tag point, char* text);
