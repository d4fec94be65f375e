// CDEfault, BDEfault and FORmat: store new defaults silently, or list the
// current ones when no keyword is given.
#include "core/cmds/drawdefaults.h"

#include <cmath>
#include <cstdio>

#include "core/cmds/handlers.h"
#include "core/func/numformat.h"
#include "core/lang/consoleline.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "core/style/fonts.h"
#include "korvid/context.h"

namespace {

constexpr double kRadToDeg = 57.29577951308232;

// Without a document the scale is 25.4, millimetres to the inch, and inchunits agrees by answering
// true.
float unitscaleofdoc(const zdoc_tag* doc) { return doc != nullptr ? doc->unitscale : 25.4f; }
bool inchunits(const zdoc_tag* doc) { return doc == nullptr || doc->unitscale > 10.0f; }
int listdecimals(const zdoc_tag* doc) { return inchunits(doc) ? 3 : 2; }

// The result is an index into the command's values; 0 tells that the keyword came without one,
// which the scale keyword in readtextdefaults tests for.
int firstvalue(int k) {
  const zkeyslot& slot = keyslot(k);
  return slot.valuecount > 0 ? slot.firstvalue : 0;
}

// Degrees normalised to (-180, 180], whole.
long wholedegrees(float radians) {
  // fmod leaves a value strictly between -360 and 360, so one turn either way is enough: 270
  // becomes -90, and -180 becomes 180.
  double d = std::fmod(static_cast<double>(radians) * kRadToDeg, 360.0);
  if (d <= -180.0) d += 360.0;
  if (d > 180.0) d -= 360.0;
  return std::lround(d);
}

// Plain decimal form keeping exactly the decimals.
void outfixed(float value, int decimals) {
  // The buffer is static and reused by the next call, so its text is put out before returning.
  static char buffer[kNumTextSize];
  int pos = 0;
  formatreal('E', 0, decimals, buffer, 0, &pos, static_cast<double>(value));
  outbytes(buffer, pos);
}

void outwhole(long v) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", v);
  outtext(text);
}

}  // namespace

void outformatdisplay(char letter, int digits) {
  char text[64];
  // One character holds the count, so it is a digit only for 0 to 9. In the default branch 99
  // prints "(None)" instead, whatever the letter.
  const char digit = static_cast<char>('0' + digits);
  switch (letter) {
    case 'F': std::snprintf(text, sizeof text, "%c/  (big fractions)", digit); break;
    case 'Q': std::snprintf(text, sizeof text, "%c//  (fractions)", digit); break;
    case 'f': std::snprintf(text, sizeof text, "%c./  (big fractions with trailing zeros)", digit); break;
    case 'q': std::snprintf(text, sizeof text, "%c.//  (fractions with trailing zeros)", digit); break;
    case '`': std::snprintf(text, sizeof text, "`  (sixteenths)"); break;
    default:
      if (digits == 99) std::snprintf(text, sizeof text, "(None)");
      else if (letter == 'D') std::snprintf(text, sizeof text, "%c  (decimal places)", digit);
      else std::snprintf(text, sizeof text, "%c  (decimal places with trailing zeros)", digit);
      break;
  }
  outline(text);
}

void cmdcdefault() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const float unit = doc->unitscale;
  // Values are read into locals and stored together at the end, so a failing keyword leaves all
  // three defaults as they were.
  int16_t type = doc->drawdefaults.contype;
  float width = doc->drawdefaults.conwidth;
  float length = doc->drawdefaults.conlength;
  const bool any = haskey(KEY_TYPE) || haskey(KEY_WIDTH) || haskey(KEY_LENGTH);
  if (haskey(KEY_TYPE)) {
    getkeyint(firstvalue(KEY_TYPE), &type);
    if (!msgok()) {
      unparsekeyword(KEY_TYPE, unit);
      return;
    }
  }
  // No message test is needed here, because a failed type has already returned; the length is read
  // only if the width went through.
  if (haskey(KEY_WIDTH)) getkeylength(KEY_WIDTH, unit, &width);
  if (msgok() && haskey(KEY_LENGTH)) getkeylength(KEY_LENGTH, unit, &length);
  if (!msgok()) return;
  if (any) {
    doc->drawdefaults.contype = type;
    doc->drawdefaults.conwidth = width;
    doc->drawdefaults.conlength = length;
    return;
  }
  outline("  Current defaults:");
  outtext("    Type     = ");
  outwhole(type);
  newline();
  outtext("    Width    = ");
  // Lengths are stored multiplied by the unit scale and divided back for display: a stored 50.8 at
  // scale 25.4 is listed as 2 with three decimals.
  outfixed(width / unit, listdecimals(doc));
  newline();
  outtext("    Length   = ");
  outfixed(length / unit, listdecimals(doc));
  newline();
}

// Changes the copy field by field and gives up at the first message, so after a failure it may be
// half updated. Callers should pass a scratch copy, as cmdbdefault does, and store it only when no
// message is pending.
void readtextdefaults(zdrawdefaults* copy, bool* given) {
  *given = false;
  zdoc_tag* doc = getcurdoc();
  const float unit = unitscaleofdoc(doc);
  if (haskey(KEY_FONT) || haskey(KEY_TYPE)) {
    // The font keyword is looked up through the document, so it needs one whose low byte of loaded
    // is set. A plain type number does not, and the font keyword wins when both are given.
    if (haskey(KEY_FONT) && (doc == nullptr || (doc->loaded & 0xff) == 0)) {
      setmsg("UWSCUR");
      return;
    }
    int16_t number = copy->fonttype;
    if (haskey(KEY_FONT)) {
      fontfromkeyword(doc, &number);
    } else {
      getkeyint(firstvalue(KEY_TYPE), &number);
      if (!msgok()) unparsekeyword(KEY_TYPE, unit);
    }
    if (!msgok()) return;
    copy->fonttype = number;
    *given = true;
  }
  if (haskey(KEY_SIZE)) {
    getkeylength(KEY_SIZE, unit, &copy->textsize);
    *given = true;
  }
  if (msgok() && haskey(KEY_ORIENT)) {
    getkeyangle(KEY_ORIENT, unit, &copy->textrotation);
    *given = true;
  }
  if (msgok() && haskey(KEY_SLANT)) {
    getkeyangle(KEY_SLANT, unit, &copy->textslant);
    *given = true;
  }
  if (msgok() && haskey(KEY_FORMAT)) {
    int16_t code = 0;
    getkeycount(firstvalue(KEY_FORMAT), &code);
    if (!msgok()) return;
    char letter = 'D';
    int width = 0, digits = 0;
    // The format arrives packed in one 16-bit code. The width it yields is not used, only the
    // letter and the digits.
    decodenumformat(static_cast<uint16_t>(code), &letter, &width, &digits);
    // The limit also turns away 99, the count that is listed as "(None)".
    if (digits > 6) {
      setmsg("UIDINV");
      return;
    }
    copy->numformat = letter;
    copy->numdecimals = static_cast<int16_t>(digits);
    *given = true;
  }
  if (msgok() && haskey(KEY_SCALE)) {
    const int v = firstvalue(KEY_SCALE);
    if (v <= 0) {
      setmsg("UIDMIS");
      return;
    }
    copy->widthfactor = cmdvalue(v);
    *given = true;
  }
  if (!msgok()) return;
  const bool anyjustify = haskey(KEY_TOP) || haskey(KEY_BOTTOM) || haskey(KEY_LEFT) || haskey(KEY_RIGHT) ||
                          haskey(KEY_CENTER);
  int16_t justify = copy->justification;
  getjustification(&justify);
  if (!msgok()) return;
  // Code 4 is the middle of the grid and is taken only when the centre keyword was written. Naming
  // the justification already in force does not set given, so a command with nothing else goes on
  // to the listing in cmdbdefault.
  if (anyjustify && (haskey(KEY_CENTER) || justify != 4)) {
    if (justify != copy->justification) *given = true;
    copy->justification = justify;
  }
}

void cmdbdefault() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  // The whole block is copied and written back in one assignment, so a message part way through
  // leaves the document's defaults untouched.
  zdrawdefaults copy = doc->drawdefaults;
  bool given = false;
  readtextdefaults(&copy, &given);
  if (!msgok()) return;
  if (given) {
    doc->drawdefaults = copy;
    return;
  }
  // Under the dimension verb given values are stored as above, but nothing is listed.
  if (gwork->parsedcmd.cmdcode == VERB_DIMENSION) return;
  const zdrawdefaults& d = doc->drawdefaults;
  const float unit = doc->unitscale;
  outline("  Current defaults:");
  outtext("    Type     = ");
  outwhole(d.fonttype);
  newline();
  outtext("    Size     = ");
  // With 99 decimals there is no count to use, so the size falls back on 3 places for inch units
  // or 2 otherwise.
  outfixed(d.textsize / unit, d.numdecimals == 99 ? listdecimals(doc) : d.numdecimals);
  newline();
  outtext("    Rotate   = ");
  outwhole(wholedegrees(d.textrotation));
  newline();
  outtext("    Slant    = ");
  outwhole(wholedegrees(d.textslant));
  newline();
  outtext("    Justify  = ");
  // The code is row * 3 + column: 6 is row 2, column 0 and prints "Bottom Left", 5 prints "Right",
  // and "Center" appears for 4 alone.
  const int row = d.justification / 3, column = d.justification % 3;
  if (row == 0) outtext("Top ");
  else if (row == 2) outtext("Bottom ");
  if (column == 0) outtext("Left");
  else if (column == 2) outtext("Right");
  else if (row == 1) outtext("Center");
  newline();
  outtext("    Format   = ");
  outformatdisplay(d.numformat, d.numdecimals);
}

void cmdformat() {
  zdoc_tag* doc = getcurdoc();
  zcoresettings* s = coresettings;
  // The formats live in the console settings, so the command works without a document; inchunits
  // then answers true and the inch pair is the one set.
  if (s == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  if (slot.valuecount > 0) {
    int16_t code = 0;
    getkeycount(slot.firstvalue, &code);
    if (!msgok()) return;
    char letter = 'D';
    int width = 0, digits = 0;
    decodenumformat(static_cast<uint16_t>(code), &letter, &width, &digits);
    // Only the pair matching the document's units changes, and only after the code was read
    // without a message.
    if (inchunits(doc)) {
      s->inchformat = letter;
      s->inchdecimals = static_cast<int16_t>(digits);
    } else {
      s->metricformat = letter;
      s->metricdecimals = static_cast<int16_t>(digits);
    }
    return;
  }
  outtext("Default format (for units I) = ");
  outformatdisplay(s->inchformat, s->inchdecimals);
  outtext("Default format (for units M) = ");
  outformatdisplay(s->metricformat, s->metricdecimals);
}
