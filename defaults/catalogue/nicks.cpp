/*
 * Defines nick formulas, with their numbered size, offset and spacing values, and nick styles,
 * whose size groups are created on demand. A style first reads SizeCount, then AfterValuesRead
 * lets CreateSizes add the groups that count calls for through AddSize.
 */
#include "defaults/catalogue/nicks.h"

#include <algorithm>
#include <cstdio>

using namespace qbdef;

CNickFormulaDefaults::CNickFormulaDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addregkey(this, "NickFormulaRegKey", "");
}

CNickFormulaItem::CNickFormulaItem(CTableDefaults* table, std::string name) : CTableData(table, std::move(name)) {
  // Inch fractions as the 32-bit floats they are stored as.
  static const float kSizes[20] = {0.254f, 0.38099998f, 0.508f, 0.635f, 0.76199996f, 2.38125f, 3.175f};
  static const float kOffsets[10] = {4.7625f, 6.35f, 7.9375f, 9.525f};
  static const float kBetween[10] = {2.38125f, 3.175f, 4.7625f, 6.35f};
  addint(this, "PlacementOption", 3);
  // Names count from 1 and the arrays from 0, so NickSize6 takes kSizes[5], 2.38125. Entries the
  // initialisers leave out are zero: NickSize8 to NickSize20, and the offsets and spacings from 5
  // to 10.
  for (int n = 1; n <= 20; ++n) addlength(this, ("NickSize" + std::to_string(n)).c_str(), kSizes[n - 1]);
  for (int n = 1; n <= 10; ++n) addlength(this, ("NickOffset" + std::to_string(n)).c_str(), kOffsets[n - 1]);
  addint(this, "Number", 1);
  for (int n = 1; n <= 10; ++n) addlength(this, ("BetweenNicks" + std::to_string(n)).c_str(), kBetween[n - 1]);
  addtext(this, "DefNickSize1", "");
  addfloat(this, "Offset", 10);
  addfloat(this, "OffsetFromEnd", 10);
  addfloat(this, "MinRadiusForCorner", 3);
  addfloat(this, "CornerOffset", 10);
  addfloat(this, "BetweenSets", 20);
  addint(this, "AvoidCorner", 1);
  addint(this, "AvoidEndLine", 1);
}

CNickStyleItemData::CNickStyleItemData(CDefaultContainer* style, std::string name)
    : CTableData(style, std::move(name)) {
  addlength(this, "Size", 0);
  addint(this, "OutputType", 1);
  addlength(this, "NickStart", 1.5875f);
  addlength(this, "NickEnd", 8.0645f);
  addtext(this, "WorkspaceName", "");
  // Twenty hundredths of an inch.
  addlength(this, "TextSize", 20 * 0.254f);
  addlength(this, "LengthFactor", 1);
  addlength(this, "SizeFactor", 1);
}

CNickStyleItem::CNickStyleItem(CTableDefaults* table, std::string name) : CTableData(table, std::move(name)) {
  addint(this, "SizeCount", 0);
}

CNickStyleItemData* CNickStyleItem::AddSize(const std::string& name) {
  CNickStyleItemData* size = new CNickStyleItemData(this, name);
  // A new size starts shorter at its end than the factory size.
  static const struct {
    const char* name;
    float value;
  } kStart[] = {{"Size", 0},        {"OutputType", 1},          {"NickStart", 1.5875f}, {"NickEnd", 7.9375f},
                {"TextSize", 20 * 0.254f}, {"LengthFactor", 1}, {"SizeFactor", 1}};
  // Sets current values over the constructor's defaults. OutputType is the integer among them and
  // needs SetInt; NickEnd ends at 7.9375 while its default stays 8.0645.
  for (const auto& s : kStart) {
    CCADDefault* v = size->Find(s.name);
    if (v->Kind() == defaultkind::integer) v->SetInt(static_cast<int32_t>(s.value));
    else v->SetFloat(s.value);
  }
  size->Find("WorkspaceName")->SetText("");
  size->SetLoaded(true);
  return Add(size);
}

std::vector<CNickStyleItemData*> CNickStyleItem::Sizes() const {
  std::vector<CNickStyleItemData*> out;
  // SizeCount is a child too, so entries that are not size groups are skipped.
  for (size_t k = 0; k < Count(); ++k)
    if (CNickStyleItemData* s = At<CNickStyleItemData>(k)) out.push_back(s);
  return out;
}

void CNickStyleItem::CreateSizes() {
  // A count of 5000 makes 1000 sizes; zero or a negative count makes none. Sizes beyond the count
  // are not removed.
  const int count = std::min(GetInt("SizeCount"), kNickStyleMaxSizes);
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "NickStyle%d", i);
    bool held = false;
    // Matching is by key name, not position. With SizeCount 3 and just NickStyle1 held, NickStyle0
    // and NickStyle2 are added behind it, so the order becomes 1, 0, 2.
    for (CNickStyleItemData* s : Sizes())
      if (s->GetKeyName() == name) held = true;
    if (!held) AddSize(name);
  }
}

bool CNickStyleItem::AfterValuesRead() {
  // Comparing the counts reports whether groups were added. SizeCount must already hold its stored
  // value here, or too few sizes are made.
  const size_t before = Count();
  CreateSizes();
  return Count() != before;
}

CNickFormulasTable::CNickFormulasTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CNickStylesTable::CNickStylesTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}
