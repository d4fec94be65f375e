// The pieces of placeholder building that the update verb shares with the
// maker: texts, sub-sections by number or name, outline copies.
#pragma once

#include <functional>
#include <string>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zdocfont;
struct zitem;
struct zitemtree;
struct zsize_tag;
struct ztextitem;

int placefontnum(const zdocfont* font);
// A text item of the font (20 without one), measured.
zitem* placetext(zdocfont* font, float size, float angle, zcoord_tag pos, int just, const std::string& text,
                 int fontnum);
// The leaves and sub-sections directly inside a section, in number order.
void eachcontent(zitemtree* section, const std::function<void(zitemtree*)>& fn);
zitemtree* childat(zitemtree* section, int number);
zitemtree* childnamed(zitemtree* section, const char* name);
zitem* firstitemof(zitemtree* section, int type);
zitem* copiesof(zitemtree* section);
void emptysection(zitemtree* node);
void deletechild(zitemtree* node);
zitemtree* addsub(zitemtree* parent, const std::string& name, int number, int classcode);
void additems(zdoc_tag* doc, zitemtree* section, zitem* list);
zcoord_tag extentcentre(const zsize_tag& e);
void turnlist(zitem* list, zcoord_tag about, float angle);
zcoord_tag starttangentof(const zitem* item);
zcoord_tag midpointof(const zitem* item);
const zitem* lastleftward(const zitem* list);

// The description (returned), the content (when the flag is set) and the
// expression carrier (when carrier is given) of a placeholder.
zitem* placeholdertexts(zdoc_tag* doc, const std::string& desc, const std::string& expr, const std::string& content,
                        zdocfont* font1, zdocfont* font2, float size1, float size2, float angle, bool contentflag,
                        zcoord_tag position, zcoord_tag centre, zitemtree* outline, zitem** contentout,
                        zitem** carrierout);
// Fills W with W1 (behind the description) and W2 (behind the content).
void makewhiteboxes(zdoc_tag* doc, const ztextitem* content, zitemtree* w, const ztextitem* desc, float angle);
// The image scaled by f, turned to the angle and centred on the point.
void placeimage(zdoc_tag* doc, zitem* image, float f, float angle, zcoord_tag centre);
// Turns the outline by quarter turns about its centre and refits the image
// of the image node; the new description position.
zcoord_tag turnplaceholder(zdoc_tag* doc, zitemtree* outline, zitemtree* imagenode, int quarters, float angle);
