// Print items of printed artwork: the inks, varnishes and other stations of
// a design, kept in its "TYPES" variables, and the layers each one prints.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zimageitem;
struct zenviron;
struct zprintitem;
struct zseldata;

// Set while a plot prints overlay by overlay: the base section "S" is then
// left out and only layers of a positive class count.
extern uint8_t goverlayprint;

// Start-up step of the print-item table (resetprintstate).
void initprintitemtable();
// The command item filter back to all kinds and the overlay-print flag off.
void resetprintstate();

// The item numbers of the layers that the print item of the code (1 to 799)
// prints; every layer with contents numbered 50 to 10,100 when the code has
// no print item or its overlay text is empty or ends in a non-digit. At
// most 100 layers: with more the count is 0.
void getprintitemoverlay(zdoc_tag* doc, int classcode, std::vector<uint16_t>* list, int* count);
// The filter reset, its item-number ranges the layers the overlay text of
// the print item of the code lists (none when it lists none).
void printitemlayerfilter(zdoc_tag* doc, int classcode, zseldata* filter);
// True when the code is 0, the section lies directly in the root or its
// outermost layer has class 0, or that layer is printed by the code.
bool isinprintitemoverlay(zdoc_tag* doc, const zenviron* env, int code);
// Appends the layer's overlay number (layer / 100) to every print item
// that does not list it yet.
void addoverlaytoprintitems(zdoc_tag* doc, int layer);
// The index i of the first print item whose "TYPES.I<i>.ID" is the code;
// 0 when none (no code is left).
int findprintitemid(zdoc_tag* doc, int code);
// The code of print item i; 0 when there is none.
int getprintitemidat(zdoc_tag* doc, int i);
// The number of print items of a design ("TYPES.NITEMS" rounded; 0 when it
// has none); true when the design has its "TYPES" record.
bool getprintitemcount(zdoc_tag* doc, int16_t* count);
// The name of print item n ("TYPES.I<n>.NAME$") into text, which has room
// for *length characters and a NUL; *length is the name's length on return
// and *flag 0 when there is no such item.
void printitemnametext(zdoc_tag* doc, int number, int* flag, char* text, int* length);
// The name of the print item whose "ID" is the code, or the default name
// (printitemdefaultname) when it has none; *flag says whether it has a name
// of its own. text has room for *length characters and a NUL.
void getprintitemname(zdoc_tag* doc, int code, int* flag, char* text, int* length);
// A name already there (length not 0) is cut to 61 characters; else the
// document's file name without its design extension and ":<code>" for a
// code of 1 or more, within 61 characters. name holds at least 62 bytes.
void printitemdefaultname(int code, zdoc_tag* doc, char* name, int* length);

// The front end's record list of the print items; n records in order.
int igetprintitems_impl(zdoc_tag* doc, zprintitem** list);
zprintitem* inewpritem_impl();
void idelpritem_impl(zprintitem** list);
// The code of the i-th record (from 1); -1 past the end or for i < 1.
int igetprintitemid_impl(const zprintitem* list, int i);

// Drops an image's decoded pixels when nothing else uses them and a JPEG
// copy brings them back (the store keeps the rule).
void unloadimagedata(zimageitem* item);
struct zseldata;
// The layers whose class passes the filter's class ranges (all with no
// class block), in root order; when the print item lists overlays, only
// those of them among these layers.
void printitemlayers(zdoc_tag* doc, const zseldata* filter, int code, std::vector<uint16_t>* layers);
