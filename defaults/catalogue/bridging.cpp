/*
 * Builds the rows and tables of bridging settings with their default values, and copies a bridging
 * row to or from the document's 28-word bridging record. Each constructor adds its values in a
 * fixed order. For CBridgingDefaults that order matters beyond display: kRecordField pairs it by
 * position with the words of the record, and TransferRecord relies on the two agreeing.
 */
#include "defaults/catalogue/bridging.h"

#include <cstring>

#include "core/model/doc.h"

using namespace qbdef;

namespace {

// The record field of each value of a bridging row, in the row's order;
// -1 for UseBridges, which follows BridgeType.
constexpr int kRecordField[28] = {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 0,  1,  2,  3,
                                  4,  5,  6,  7,  8,  9,  -1, 10, 22, 23, 24, 25, 26, 27};
// Positions in the row, not in the record: the twenty series values take 0 to 19, so UseBridges is
// 20 and BridgeType 21.
constexpr size_t kUseBridges = 20;
constexpr size_t kBridgeType = 21;
constexpr int kUseBridgesField = 11;

}  // namespace

CBridgingDefaults::CBridgingDefaults(CTableDefaults* table, std::string name) : CTableData(table, name) {
  struct series {
    const char* stem;
    float mm[5];
  };
  static const series kSeries[] = {{"ArcLength", {19.05f, 82.549995f, 304.8f, 0, 0}},
                                   {"LengthForWidth", {63.5f, 0, 0, 0, 0}},
                                   {"LineLength", {1.190625f, 1.5875f, 3.175f, 4.7625f, 0}},
                                   {"Width", {0, 3.175f, 12.7f, 19.05f, 0}}};
  // Four stems of five numbers give ArcLength0 to Width4. Adding, dropping or moving a value
  // shifts those after it, so kRecordField and the two positions above must change too.
  for (const series& s : kSeries)
    for (int n = 0; n < 5; ++n) addlength(this, (s.stem + std::to_string(n)).c_str(), s.mm[n]);
  addbool(this, "UseBridges", 1);
  addint(this, "BridgeType", 1);
  addlength(this, "InsetDistance", 19.05f);
  addlength(this, "MinBridgeDist", 38.1f);
  addlength(this, "MaxBridgeDist", 101.6f);
  addlength(this, "MinOneBriLength", 12.7f);
  addlength(this, "InsetFactorLimit", 50.8f);
  addfloat(this, "InsetFactor", 0.285f);
  SetKeyName(name);
  SetLabelText(name);
}

void CBridgingDefaults::TransferRecord(zbritune* record, int direction) {
  uint32_t words[28];
  static_assert(sizeof words == sizeof(zbritune));
  // The record is copied out in both directions, so that on writing, whatever no row value reaches
  // goes back unchanged.
  std::memcpy(words, record, sizeof words);
  // For example, row value 0 (ArcLength0) pairs with word 12, and row value 10 (LineLength0) with
  // word 0.
  for (size_t k = 0; k < 28 && k < Count(); ++k) {
    CCADDefault* v = At<CCADDefault>(k);
    if (v == nullptr || kRecordField[k] < 0) continue;
    if (direction == 1) v->SetCurrentWord(words[kRecordField[k]]);
    else words[kRecordField[k]] = v->CurrentWord();
  }
  // BridgeType alone decides the flag, both ways: type 0 gives 0, type 2 gives 1. The row's own
  // UseBridges value is never written to the record.
  const bool bridges = At<CCADDefault>(kBridgeType)->GetInt() != 0;
  if (direction == 1) {
    At<CCADDefault>(kUseBridges)->SetInt(bridges ? 1 : 0);
  } else {
    // The use-bridges flag is the first byte of its field.
    unsigned char* flag = reinterpret_cast<unsigned char*>(&words[kUseBridgesField]);
    // The other three bytes of this word keep what the record held.
    flag[0] = bridges ? 1 : 0;
    std::memcpy(record, words, sizeof words);
  }
}

CBridgingOnTeethDflt::CBridgingOnTeethDflt(CTableDefaults* table, std::string name) : CTableData(table, name) {
  addlength(this, "BridgeWidth", 12.7f, "", 24092);
  addint(this, "InsetCount", 2, "", 24091);
  addint(this, "NumberTeethSkipped", 4, "", 24093);
  addint(this, "MinTeethCount", 2, "", 24094);
  addradio<CStartRuleSegment>(this, "StartRuleSegment", 2, "", 24084);
  addradio<CBridgePosition>(this, "BridgePosition", 1, "", 24085);
  SetKeyName(name);
  SetLabelText(name);
}

CBridgingDefaultsTable::CBridgingDefaultsTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CBridgeOnTeethDfltTable::CBridgeOnTeethDfltTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CBurnName::CBurnName(CDefaultContainer* parent, std::string keyname) : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("bnam.");
  addlength(this, "CharacterHeight", 7.62f, ".hght", 26640);
  addradio<CBurnNameFont>(this, "Font", 1, ".font", 26641);
  addradio<CBurnNameRotate>(this, "Rotate", 1, ".rot", 26642);
}
