// Keyword value getters over the parsed command (gwork->parsedcmd).
//
// Each getter converts the raw numbers or texts of one keyword (k, 0..290,
// 290 = the values written without a keyword) or of one value index (v) or
// text slot (s) into one kind of quantity and sets a message code when the
// value is out of its range; handlers test the message code after each call.
// f is the unit factor: the document's unit scale, 25.4 without a document.
// Where a getter "shows the keyword", the keyword and its values are written
// as the message argument (unparsekeyword) before the code is set.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/lang/parsedcmd.h"

struct zlongstring;

// --- Numbers
// value v × f; "UILSIZ" beyond 1,000,000 (the result is stored all the same).
void getvaluelength(int v, float* out, float f);
void getkeylength(int k, float f, float* out);
// The first value in degrees as radians; "UIDVAL" beyond 4 pi (keyword shown).
void getkeyangle(int k, float f, float* out);
// Signed whole number up to 30,000 in magnitude: out 0 first; "UIDVAL",
// "UIDINT" (more than 0.02 from a whole number).
void getkeyint(int v, int16_t* out);
void getkeyinteger(int k, int16_t* out);   // keyword's first value, keyword shown
// Whole number 0 to 30,000 (-0.02 still passes as 0).
void getkeycount(int v, int16_t* out);
void getkeycount32(int k, int32_t* out);
// The pointage of "POIntage": 255 for 1.5, else a whole number 0..250.
void getkeybyte(int16_t* out);
// Value × 100 as a whole number 1..30,000 (item numbers); 30,001 for 1e10 and
// more; "UILINV".
void getkeyhundredths(int v, int16_t* out);
// As getkeyhundredths, but 0 and values below 0.9 pass; negatives fail.
void getkeyhundredths2(int v, int16_t* out);
// First and (when given) second value of keyword k in hundredths.
void getkeyhundredpair(int k, int16_t* out1, int16_t* out2);
// Item number of keyword k: first value in hundredths, and the second one
// when the keyword has two (0 otherwise); factor f only chooses the form in
// which a failing keyword is shown.
void getkeyitemnum(int k, int16_t* out1, float f, int16_t* out2);
void getkeypoint(int k, float f, zcoord_tag* point);
// Two corners from four values; with order set p1 gets the smaller, p2 the
// larger x and y.
void getkeybox(int k, float f, bool order, zcoord_tag* p1, zcoord_tag* p2);
// Number-format code for a unit scale (with "FORmat", its value is taken into
// the settings first).
void getkeynumformat(float unit, int32_t* code);
void setnumformat(float unit, int32_t code);
// Justification 0..8 from TOP/BOTtom/LEFt/RIGht/CENter; out unchanged when
// none is given; "UIDSUR" for TOP with BOTtom or LEFt with RIGht.
void getjustification(int16_t* out);
inline void getjustifykeys(int16_t* inout) { getjustification(inout); }

// --- Texts. Every copy is bounded by the caller's buffer: a text that does
// not fit sets "UITBUF" (nothing is copied beyond the buffer).
// The keyword's first text, terminated; upper-cased unless "LOWercase" is
// given. size is the destination's size in bytes, terminator included.
void getkeytext(int k, char* dest, int size);
// The same into a 260-byte buffer, zero-filled; result 0, or 260 (and
// nothing copied) for more than 259 characters.
int getkeypathpadded(int k, char* dest);
// Characters of slot s (a lone "*" repeats the nearest earlier slot not
// starting with "*"); result the count, no terminator. 0 and "UITBUF" when
// the text exceeds size.
int getslottext(int s, char* dest, int size);
// First text of keyword k as a blank-padded 10-character name and its count;
// "UITBUF" beyond 10 characters.
void getkeyname(int k, char* name10, int16_t* count);
// The first text written without a keyword as a 10-character name; "UIDINV"
// beyond 10 characters.
void getvarnametext(char* name10);
// Upper-cased first text of keyword k in a zeroed 260-byte buffer ("UITBUF"
// beyond 259 characters).
void gettokenupper(int k, char* dest260);
inline void getkeytextupper(int k, char* dest260) { gettokenupper(k, dest260); }
void getfirsttext260(char* dest260);
// Text slot 1 upper-cased and terminated into a buffer of size bytes.
void getfirsttext(char* dest, int size);
// Characters of slot s and their count, no terminator; "UITBUF" (count 0)
// beyond size.
void getslotchars(int s, char* dest, int16_t* count, int size);
// At most 132 characters ("UITBUF" beyond).
void getkeyline(int k, char* dest, int16_t* count);
// A terminated file name of at most 259 characters into 260 bytes.
void getkeypath(int k, char* dest260);
// At most 4,095 characters.
void getkeylongtext(int k, char* dest, int16_t* count);
// The keyword's first text as a long string, replacing the one at head.
void getkeylongstr(int k, zlongstring** head);
inline void getkeytextlong(int k, zlongstring** head) { getkeylongstr(k, head); }

// --- Named arguments ("WITh" name=value pairs).
bool findnamedreal(const char* name, float* value);
bool findnamedtext(const char* name, char* dest, int size);

// --- Command analysis for the services that rewrite logged commands.
// What the last analysecmdrefs found in its command.
constexpr int kMaxCmdRefs = 200;
struct zcmdrefs {
  int count;                    // overlay references recorded (at most 200)
  int16_t overlay[kMaxCmdRefs]; // overlay number of each (above 0)
  int16_t position[kMaxCmdRefs];// 1-based position of each reference's ":"
  int16_t length[kMaxCmdRefs];  // characters of ":O<n>"
  int16_t refend;               // position of the ")" ending the last bracketed
                                // item reference, 0 when none
  int16_t errorend;             // rejected: the position just after the word the
                                // parser rejected, 0 when not known
};
extern zcmdrefs gcmdrefs;
// Puts the text (cut to 4,095 characters) into the command buffer and
// compiles it as a statement without running it; the caller's parser
// positions and the compiled-code writer are kept. The references of the
// text are recorded in gcmdrefs, in text order. Returns the number of overlay
// references, or -1 when the parser rejects the line (its message code left
// set, gwork->errorcolumn and gcmdrefs.errorend telling where; its references
// are recorded all the same).
int analysecmdrefs(const char* text);

// The item references and sections of a command are in core/lang/cmdrefs.h.
