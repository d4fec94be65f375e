/*
 * Moves unit and text settings between option groups and the running application. The application
 * registers its callbacks in one shared transfer object; each group reads through them as it is
 * constructed and writes back on request. In between, a plain record carries the values, with one
 * method to copy it into the group and another to copy it out. Number formats are packed into a
 * character code in the record but kept as a fraction style and a zeros switch in the group, so
 * they are converted on the way.
 */
#include "defaults/catalogue/formats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace qbdef;

// Returns a reference to a single object built on first use, so callbacks assigned through it are
// seen by every later caller.
qbformatapp& FormatAppTransfers() {
  static qbformatapp transfers;
  return transfers;
}

void DecodeUnitFormat(int32_t format, int32_t* fractions, bool* trailingzeros) {
  *fractions = GetFormatChoice(format);
  *trailingzeros = HasTrailingZeros(format) != 0;
}

// Styles 0 to 3 produce a fresh code and ignore the old one. Any other style yields 'D' in the low
// byte under the old upper bytes: style 5 with old 0x0146 gives 0x0144.
int32_t EncodeUnitFormat(int32_t fractions, bool trailingzeros, int32_t old) {
  // A choice no control offers keeps whatever the record held above the
  // format letter.
  if (fractions < 0 || fractions > 3) return static_cast<int32_t>((static_cast<uint32_t>(old) & 0xffffff00u) | 'D');
  return MakeFormatCode(fractions, trailingzeros ? 1 : 0);
}

// Also falls back to 0.001 when the callback is registered but reports failure. With no decimal
// places the step is 1.
float GetCompareTolerance() {
  qbunitsrecord r;
  const qbformatapp& app = FormatAppTransfers();
  if (!app.readunits || !app.readunits(&r)) return 0.001f;
  // Millimetres only at a factor of exactly 1, as the application decides.
  int places = r.factor == 1.0f ? r.mmplaces : r.inplaces;
  float step = 1.0f;
  // Takes whole blocks of eight places first, then single ones: 10 places divide by 100000000 once
  // and by 10 twice.
  for (; places >= 8; places -= 8) step /= 100000000.0f;
  for (; places > 0; --places) step /= 10.0f;
  return step;
}

CUnitsFormatDefaults::CUnitsFormatDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addfloat(this, "Units", 1.0f);
  addint(this, "DecimalPlacesIn", 2);
  addint(this, "DecimalPlacesMM", 0);
  addint(this, "FractionsIn", 1);
  addint(this, "FractionsMM", 0);
  addbool(this, "UseTrailingZerosIn", 0);
  addbool(this, "UseTrailingZerosMM", 0);
  addint(this, "UseTwentieths", 0);
  // Runs last because RecordToGroup sets values by name, so they must already exist. The class is
  // named explicitly since virtual dispatch in a constructor does not reach a derived override.
  CUnitsFormatDefaults::ReadAppSettings();
}

// The two locals serve both formats, so the inch results must be stored before the millimetre
// format is decoded.
void CUnitsFormatDefaults::RecordToGroup(const qbunitsrecord& r) {
  SetNumber("Units", r.factor);
  SetNumber("DecimalPlacesIn", r.inplaces);
  SetNumber("DecimalPlacesMM", r.mmplaces);
  int32_t fractions = 0;
  bool zeros = false;
  DecodeUnitFormat(r.informat, &fractions, &zeros);
  SetNumber("FractionsIn", fractions);
  SetNumber("UseTrailingZerosIn", zeros ? 1 : 0);
  DecodeUnitFormat(r.mmformat, &fractions, &zeros);
  SetNumber("FractionsMM", fractions);
  SetNumber("UseTrailingZerosMM", zeros ? 1 : 0);
  SetNumber("UseTwentieths", r.twentieths);
}

// The record must come in already filled: its old format codes feed EncodeUnitFormat, and the two
// spare fields are left as they were.
void CUnitsFormatDefaults::GroupToRecord(qbunitsrecord* r) const {
  r->factor = GetFloat("Units");
  r->mmplaces = GetInt("DecimalPlacesMM");
  r->mmformat = EncodeUnitFormat(GetInt("FractionsMM"), GetBool("UseTrailingZerosMM"), r->mmformat);
  r->inplaces = GetInt("DecimalPlacesIn");
  r->informat = EncodeUnitFormat(GetInt("FractionsIn"), GetBool("UseTrailingZerosIn"), r->informat);
  r->twentieths = GetInt("UseTwentieths");
}

void CUnitsFormatDefaults::ReadAppSettings() {
  qbunitsrecord r;
  if (FormatAppTransfers().readunits && FormatAppTransfers().readunits(&r)) RecordToGroup(r);
}

// Reads the current record, changes the mapped fields and writes it back, so what no option maps
// survives. That is why both callbacks are required and a failed read writes nothing.
void CUnitsFormatDefaults::WriteAppSettings() {
  qbformatapp& app = FormatAppTransfers();
  if (!app.readunits || !app.writeunits) return;
  qbunitsrecord r;
  if (!app.readunits(&r)) return;
  GroupToRecord(&r);
  app.writeunits(r);
}

bool CUnitsFormatDefaults::ParseSection(const std::vector<std::pair<std::string, std::string>>& lines) {
  const bool ok = CDefaultData::ParseSection(lines);
  const float units = GetFloat("Units");
  // Factors within 0.005 of 25.4 or 1 stay as read, so 25.403 is kept while 2.54 becomes 25.4. The
  // negated comparisons also send a NaN to 25.4. The result returned is still that of the base
  // parse.
  if (!(std::fabs(units - 25.4f) < 0.005f) && !(std::fabs(units - 1.0f) < 0.005f)) SetNumber("Units", 25.4);
  return ok;
}

CTextDefaults::CTextDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addtext(this, "FontName", "Helvetica");
  addtext(this, "FontWorkspace", "HELVET.FT");
  addlength(this, "Kerning", 0);
  addint(this, "Rotate", 0);
  addfloat(this, "Scale", 1);
  addint(this, "Align", 6);
  // Twenty hundredths of an inch, as the dimension texts: a single
  // hundredth would give every new design's texts one point.
  addlength(this, "Size", static_cast<float>(0.254 * 20.0));
  for (const char* name : {"Color0", "Color1", "Color2", "Color3"}) addint(this, name, 0);
  addbool(this, "DefaultColor", 1);
  CTextDefaults::ReadAppSettings();
}

namespace {

const char* const kColours[] = {"Color0", "Color1", "Color2", "Color3"};

// Stops at the first zero byte or at the end of the array, so a field filled to its last byte
// needs no terminator.
std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Clears the whole field, then copies at most size - 1 bytes, which leaves a terminating zero. The
// size must be at least 1. With a limit of 50, a 60-byte name is cut to 50, or shorter if the
// array is smaller.
void putfield(char* out, size_t size, size_t most, const std::string& text) {
  std::memset(out, 0, size);
  std::memcpy(out, text.data(), std::min(text.size(), std::min(most, size - 1)));
}

}  // namespace

void CTextDefaults::RecordToGroup(const ztextpropdefaults& r) {
  SetText("FontName", field(r.fontname, sizeof r.fontname));
  SetText("FontWorkspace", field(r.fontfile, sizeof r.fontfile));
  SetNumber("Kerning", r.kern);
  // The angle is kept as a whole number and the cast drops the fraction: 12.7 becomes 12.
  SetNumber("Rotate", static_cast<int32_t>(r.rot));
  SetNumber("Scale", r.scale);
  SetNumber("Align", r.ali);
  SetNumber("Size", r.size);
  for (size_t k = 0; k < 4; ++k) SetNumber(kColours[k], r.clr[k]);
  SetNumber("DefaultColor", r.dfclr != 0 ? 1 : 0);
}

void CTextDefaults::GroupToRecord(ztextpropdefaults* r) const {
  putfield(r->fontname, sizeof r->fontname, 50, GetText("FontName"));
  putfield(r->fontfile, sizeof r->fontfile, 19, GetText("FontWorkspace"));
  r->rot = static_cast<float>(GetInt("Rotate"));
  r->size = GetFloat("Size");
  r->ali = GetInt("Align");
  r->kern = GetFloat("Kerning");
  r->scale = GetFloat("Scale");
  for (size_t k = 0; k < 4; ++k) r->clr[k] = GetInt(kColours[k]);
  r->dfclr = GetBool("DefaultColor") ? 1 : 0;
}

void CTextDefaults::ReadAppSettings() {
  ztextpropdefaults r{};
  if (FormatAppTransfers().readtext && FormatAppTransfers().readtext(&r)) RecordToGroup(r);
}

// Unlike the units, this starts from a zeroed record and does not read the current one, so a field
// GroupToRecord leaves alone goes out as zero.
void CTextDefaults::WriteAppSettings() {
  if (!FormatAppTransfers().writetext) return;
  ztextpropdefaults r{};
  GroupToRecord(&r);
  FormatAppTransfers().writetext(r);
}
