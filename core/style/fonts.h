// Fonts of a design: the document's font table (one entry per "TYPES.F%d."
// font variable record) and the process-wide list of loaded font records
// that hold metrics and glyph caches. Two kinds of font exist: TrueType
// faces of the system (font names "TTF R", "TTF I", "TTF B", "TTF BI") and
// stroke fonts, which are workspace files whose variables hold the metrics.
//
// The font table is a cache of the font variables: findfont, RECOLOR and
// every release rebuild it, so an entry must not be used across a rebuild.
// Loaded font records live until core shutdown and are shared by documents.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct ztextitem;

constexpr int kFontChars = 224;           // characters 32..255
constexpr int kKernPairs = 200;
constexpr int kFontNameSize = 260;        // 259 characters and a terminator
constexpr int kFontFaceSize = 52;         // 51 characters and a terminator
constexpr int kEntryFaceSize = 51;        // 50 characters and a terminator
constexpr int kEntryNameSize = 261;       // 260 characters and a terminator
constexpr float kTrueTypeKernUnit = 184.64627f;
constexpr int16_t kFallbackFontNumber = 20;
constexpr int16_t kRebuildFontNumber = 32767;
constexpr int kFirstFontNumber = 41;

// Load states of a font table entry.
enum : int32_t { FONT_NOTTRIED = 0, FONT_FAILED = 1, FONT_LOADED = 2 };

// A loaded font record (shared by all documents).
struct zfont {
  char name[kFontNameSize];      // font name: "TTF R"... or the stroke font's file
  char face[kFontFaceSize];      // face name
  float kernunit;                // size of the width, offset and kerning tables
  float em;                      // scale of the kern values (kern × em / 200)
  float naturalslant;
  float leftslash;
  float rightslash;
  float italicangle;
  float digitnarrowness;
  uint8_t slantdone;
  uint8_t metricsdone;
  float density;
  int16_t plotmarker;
  float widths[kFontChars];      // "W%d"
  float xoffsets[kFontChars];    // "X%d"
  float yoffsets[kFontChars];    // "Y%d"
  uint8_t kernpairs[kKernPairs][2];
  int16_t kernvalues[kKernPairs];
  uint8_t glyphloaded[kFontChars];
  zitem* glyphs[kFontChars];
  uint8_t truetype;
  int32_t ttstyle;               // 1 regular, 2 italic, 3 bold, 4 bold italic
  // Device output: whether the device has the font itself, what the screen
  // driver is handed, the least size printed as text and the font number
  // that stands in for it (negative: none). Set by the device plotting code.
  uint8_t devicefont;
  const void* devicedata;
  int32_t devicevalue;
  float minsize;
  int16_t substitute;
  zfont* next;
};

// An entry of a document's font table.
struct zdocfont {
  char face[kEntryFaceSize];     // "NAME$"
  char name[kEntryNameSize];     // "WNAME$"
  int16_t number;                // "TCODE"
  int32_t loadstate;             // FONT_...
  zfont* font;
  zdocfont* next;
};

// --- The document's font table.
// Finds the font of that font name and face name in the document, adding it
// (as the next "TYPES.F%d." record, number 41 + the entries before it) when
// missing; *entry is the entry with its loaded record (none for the font
// name "NONE"). True when the font existed already.
bool findfont(zdoc_tag* doc, const char* fontname, const char* facename, zdocfont** entry);
// findfont, giving the loaded record and setting *number to the entry's
// number when there is an entry (left alone otherwise).
zfont* findfontnumber(zdoc_tag* doc, const char* fontname, const char* facename, int16_t* number);
// The loaded record of a font number, loading it on first use; none when the
// document has no such font or it cannot be loaded. 32767 only (re)builds
// the table.
zfont* getfont(zdoc_tag* doc, int number);
// None (number 20) when the face name is empty or nothing can be loaded;
// otherwise the record, whose plot marker and *number become the entry's
// number.
zfont* fontrecordbyname(zdoc_tag* doc, const char* fontname, const char* facename, int16_t* number);
// Builds the document's table from its font variables; the first entry.
zdocfont* loadfontlist(zdoc_tag* doc);
// Writes the entry as "TYPES.F%d." with index n (nothing while a message
// code is pending).
void writefontentry(zdoc_tag* doc, int n, const zdocfont* entry);
// Returns the document's table to the entry pool and leaves it without one.
void releasefonttable(zdoc_tag* doc);
// The font named by the current text settings, added when missing; number
// 20 and none when there is none.
zfont* getcurtextfont(zdoc_tag* doc, int16_t* number);
// The same with "TTF R" taken as "TTF I".
zfont* getcuritalicfont(zdoc_tag* doc, int16_t* number);

// --- Loaded font records.
// The record of a font name (and, for TrueType fonts, face name), loaded on
// first use; none with "UFANEX" or "UIVUND" when it cannot be loaded.
zfont* loadfontrecord(const char* fontname, const char* facename);
// Face name and, for a TrueType record, the style name found in its font
// name; "Korvid" and no style without a record.
void getfontstylename(const zfont* font, char* face, int facesize, char* style, int stylesize);
// The first loaded record (the list in load order); none before any load.
zfont* loadedfontlist();
// Sets every loaded record's plot marker to 0.
void clearfontplotmarks();
// Releases every loaded record with its glyphs (core shutdown) and the
// entry pool.
void freeloadedfonts();
// The entry pool.
zdocfont* newfontentry();
void freefontentries(zdocfont* chain);

// --- Measuring.
// Advance of a character before the next one (0 for none), at the size.
float charadvance(const zfont* font, int character, float size, int next);
// Width of the characters text[from..to) at the size with extra spacing
// expand (character units times size); 0 when to - from < 1.
float substringwidth(const zfont* font, const char* text, int from, int to, float expand, float size);
// The text's width and height measured again with the font (none: in
// character units); a width scale other than 1 applies as for text items.
void measuretextitem(zfont* font, ztextitem* text);
// The same with the text's own font of the document; nothing while a
// workspace file is open.
void measuretextitemextent(zdoc_tag* doc, ztextitem* text);

// --- TrueType faces of the system.
// What a face lookup fills: the face name as asked (at most 31
// characters), the installed family that answers it, and the style.
struct zlogfont {
  char face[32];
  char family[128];
  int32_t height;
  int32_t width;
  uint8_t italic;
  int32_t weight;
};
// A face of that family name is installed, or a family its metric aliases
// bind to (Arial answered by Liberation Sans).
bool findttface(const char* face, zlogfont* out);
bool iGetTrueTypeFont_impl(const char* face, zlogfont* out);
// 2 italic, 3 bold, 4 bold italic, anything else regular.
void setlogfontstyle(zlogfont* font, int style);
// The style code of a font name whose face is installed: "TTF R" 1, "TTF I"
// 2, "TTF B" 3, "TTF BI" 4; 0 otherwise.
int ttfstylecode(const char* fontname, const char* facename);
// Width of a text of a face (at most 4,095 bytes are measured); 0 when the
// face is not found.
float ttftextwidth(const char* face, int style, float expand, float size, const char* text, int length);
// Advance of the first character (one or two bytes) when the second follows;
// the size when the face is not found or an extent is 0.
float ttfpairadvance(const char* face, int style, float size, const char* first, const char* second);
// Releases the faces opened for measuring (core shutdown).
void freetruetypefaces();

// The current text settings (made at core start-up; both names empty): the
// size, face name and font name of the current text font.
struct ztextsettings {
  float size;
  char face[kFontFaceSize];
  char fontname[kFontNameSize];
};
ztextsettings* currenttextsettings();

// --- Fonts by keyword.
// The font the parsed command's "FONt" (font name, face name), "TYPe"
// (font number) and "FSTYLE" keywords choose; *number becomes its number, 20
// for a font the document lacks (then none).
zfont* fontfromkeyword(zdoc_tag* doc, int16_t* number);
// findfont on the current document.
bool findcurdocfont(const char* fontname, const char* facename, zdocfont** entry);

// The font type the current command's "FONt" keyword names: the number of
// the document's font of that font and face name (20 when it has none); 0
// without the keyword.
void getcmdfont(zdoc_tag* doc, int16_t* fonttype);
