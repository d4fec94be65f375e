// Exported single values of documents and views that the front end's pages,
// tool bars and status displays read and set: undo counts, plot styles, plot
// and rubber options, print items, drawing colours for bitmaps.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;
struct zplotstyle;
struct zprintitem;

// Undo and redo counts (0 unless positive with a list).
int igetnumundos(zdoc_tag* doc);
int igetnumredos(zdoc_tag* doc);
// 1 when the undo list holds as many steps as the undo count says.
int iHasDesignBeenRebuilt(zdoc_tag* doc);
// The undo settings of source into doc (limits, switches, replace mode);
// the steps stay with their own document.
void icopyundoinfo(zdoc_tag* doc, zdoc_tag* source);
int16_t igetcurrentprintitemid(zdoc_tag* doc);
// Makes the print item current: the document's id and "TYPES.CITEM".
void isetcurrentprintitemid(zdoc_tag* doc, int id);
// Board area and ink weight of a layout's estimate; 0 without one.
float iILGetCostBoardArea(zdoc_tag* layout);
float iILGetInkWeightParam(zdoc_tag* layout);
void isetoptnewolay(zdoc_tag* doc, int flag);
void isetRubberHltElmt(zdoc_tag* doc, int element);

zplotstyle* igetplotstyle(zdoc_tag* doc, zview_tag* view);
// Sets the view's plot style and, when a name is given, its style name.
void isetplotstyle(zdoc_tag* doc, zview_tag* view, int style, const char* name);
// The style of that exact name, else the first style; the view's style name
// becomes the given name either way (while there is any style).
void isetplotstylebyname(zdoc_tag* doc, zview_tag* view, const char* name);
// The style of exactly that name; null for an empty name or none.
zplotstyle* igetplotstylebyname(const char* name);
zplotstyle* igetallpenmaps();
// The tool of the first entry whose type range holds the type; 0 when none.
int igetplotstyletoolnum(zplotstyle* style, int type);
// The view's plot number format (16 bytes) and its value; the mode.
int igetplotdimformat(zview_tag* view, uint8_t* record);
int isetplotdimformat(zview_tag* view, int mode, const uint8_t* record);
void ishowdirection(zdoc_tag* doc, zview_tag* view, int flag, int marker);
void ishowendpoints(zdoc_tag* doc, zview_tag* view, int flag, int marker);
void isetrulelabeloption(zview_tag* view, int option);
// Drafting-aid options of the point prompt; false for a null view.
bool isetDAOpts(zview_tag* view, int options, int value1, int value2);
uint8_t igetplotrubberfill(zview_tag* view);
uint8_t isetplotrubberfill(zview_tag* view, int fill);
uint8_t igetplotrulepathends(zview_tag* view);
uint8_t isetplotrulepathends(zview_tag* view, int ends);
void igetPlotBlkGridIdOpts(zview_tag* view, uint8_t* show, float* size);
void isetPlotBlkGridIdOpts(zview_tag* view, uint8_t show, float size);
void igetPlotRubberElmtNum(zview_tag* view, uint8_t* opt1, uint8_t* opt2, uint8_t* opt3, float* size);
void isetPlotRubberElmtNum(zview_tag* view, uint8_t opt1, uint8_t opt2, uint8_t opt3, float size);

// The item unlinked and put at the end of the list; the list (the item
// alone when the list is empty).
zprintitem* iappendprintitem(zprintitem* item, zprintitem* list);
zprintitem* ifindprintitemid(zprintitem* list, int id);

// A bitmap plot draws its foreground in black: isetbitmapcolors hands the
// foreground slot's entry out and puts -100 there, iclearbitmapcolors puts
// it back.
int isetbitmapcolors(int* saved);
int iclearbitmapcolors(int saved);

// Evaluates the calculated report texts of the design for one value.
void ievaluatecalctextgeotool(zdoc_tag* doc, int value);
