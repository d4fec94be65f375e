#include "defaults/catalogue/tackbridges.h"

#include <string>

using namespace qbdef;

namespace {

// The spacing every board but the stripping interior and its air holes
// starts from: 10 inch; those two 4 inch. Width 3/64 inch, side 0, type 3.
constexpr float kWideSpacing = 254;
constexpr float kNarrowSpacing = 101.6f;
constexpr float kTackWidth = 1.190625f;

void addboard(CDefaultContainer* g, const char* prefix, const char* board, float spacing) {
  const std::string p = prefix;
  const std::string v = std::string("tack.") + board;
  addlength(g, (p + "TackDistance").c_str(), spacing, (v + ".tkdis").c_str());
  addlength(g, (p + "TackWidth").c_str(), kTackWidth, (v + ".twid").c_str());
  addint(g, (p + "TackSide").c_str(), 0, (v + ".side").c_str());
  addint(g, (p + "TackType").c_str(), 3, (v + ".type").c_str());
}

}  // namespace

CTackBridgesDefaults::CTackBridgesDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  const char* interior = "Stripping board interior tack";
  const char* exterior = "Stripping board exterior tack";
  addtext(this, "DieBoardName", "Die board tack", "tack.die.name$");
  addtext(this, "StripBoardInteriorName", interior, "tack.strip.intr.name$");
  addtext(this, "StripBoardExteriorName", exterior, "tack.strip.extr.name$");
  addtext(this, "StripBoardAirHoleName", interior, "tack.strip.ahole.name$");
  addtext(this, "BlankerInteriorName", interior, "tack.blk.intr.name$");
  addtext(this, "BlankerExteriorName", exterior, "tack.blk.extr.name$");
  addboard(this, "Die", "die", kWideSpacing);
  addboard(this, "SIntr", "strip.intr", kNarrowSpacing);
  addboard(this, "SExtr", "strip.extr", kWideSpacing);
  addboard(this, "SHole", "strip.ahole", kNarrowSpacing);
  addboard(this, "BlkIntr", "blk.intr", kWideSpacing);
  addboard(this, "BlkExtr", "blk.extr", kWideSpacing);
}

CTackBridgeItem::CTackBridgeItem(CDefaultContainer* table, std::string name) : CTableData(table, name) {
  addlength(this, "TackDistance", kWideSpacing);
  addlength(this, "TackWidth", kTackWidth);
  addint(this, "TackSide", 0);
  addint(this, "TackType", 3);
  SetKeyName(name);
}

CTackBridgeTable::CTackBridgeTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}
