// Exported pen maps (plot styles), their selection texts, colour
// conversions and the rule type definitions of the rule-type manager.
#pragma once

#include <cstdint>
#include <string>

struct zdoc_tag;
struct zview_tag;
struct zplotstyle;
struct zstyleseldata;
struct zhatchprops;
struct zlogfont;
struct zruletexts;
struct zitemtree;
struct zselitemref;

// ---- pen maps
int32_t igetplotstylecolor(zdoc_tag* doc, zview_tag* view, int code);
void iaddpensel(zplotstyle* style, const char* selection, int code, int pen, int klass, int32_t colour, int subtype);
zplotstyle* iclrpenmap(zplotstyle** style);
zplotstyle* ideletepenmap(zplotstyle** style);
zplotstyle* inewplotstyle(const char* name, zplotstyle** out);
// Makes the name (kStyleNameSize bytes) unique among the user pen maps.
void inewplotstylename(char* name);
zplotstyle* imergeuserplotstyle(zplotstyle* style);
void ideleteuserplotstyle(zplotstyle** style);
void icheckplotstyledocdelete(zdoc_tag* doc, zview_tag* view, zplotstyle* style, zplotstyle* replacement);

// ---- selection texts of pen map entries
bool igetstyleseldata(const char* text, float unitfactor, zstyleseldata* data, char* message, int size);
void igetstyleseltypetext(const uint8_t* flags, bool generic, std::string* out);
bool igetstyleselsubtypetext(const uint8_t* flags, std::string* out);
void igetstyleselpoitext(const zstyleseldata* data, std::string* out);
void igetstyleselslottext(const zstyleseldata* data, float unitfactor, std::string* out);

// ---- colours, fonts, hatch defaults
// CMYK percentages to RGB percentages with the document's calibration; the
// message is fetched afterwards.
void iconvcmyk(float cyan, float magenta, float yellow, float black, float* red, float* green, float* blue);
// RGB (0..255 a channel) to CMYK percentages; the message is fetched.
void iconvrgbcmyk(float red, float green, float blue, float* cyan, float* magenta, float* yellow, float* black);
// The installed face of a family name, under the core lock.
uint8_t iGetTrueTypeFont(const char* face, zlogfont* out);
zhatchprops* iinithatchpropdefaults(zhatchprops* rec);
// 1 when the two records describe the same hatch (the placement options
// compared only with options set).
int isamehatchpropdefaults(const zhatchprops* a, const zhatchprops* b, int options);

// ---- rule type definitions
// Defines (or redefines, by name) a rule type from the manager's texts; its
// code (40 + entry), 0 when the table cannot be reached.
int idefnewltype(zdoc_tag* doc, const char* name, const char* help, int kind, const char* texta, const char* textb,
                 const char* common, const char* label, const char* wname);
// The rule-type list text the front end shows (names separated by two
// backslashes; empty or null: none): the document's copy replaces the old.
void isetprotectedtypenames(zdoc_tag* doc, const char* names);
// The code a definition will get.
int igettcodetobe(zdoc_tag* doc, const zselitemref* selection, bool fresh, int entry, const zruletexts& def);
// The texts of a rule type entry (or of the one named in out->name); 1 when
// found by its name.
int igetruledata(zdoc_tag* doc, zview_tag* view, int entry, zruletexts* out);
// 1 and the detail section holding the section a path or item reference
// names, from the view's working section; 0 and none otherwise.
int ifinddetsec(zdoc_tag* doc, zview_tag* view, const char* name, zitemtree** section);
// The side of a tack on the outline the text names.
int ichecktackside(zdoc_tag* doc, zview_tag* view, const char* text, int side);
