/*
 * Moves a printsettings struct to or from the per-user registry through one list of value names
 * that serves both directions. serializesettings hands the members to a transfer, whose save flag
 * decides whether a member is written out or overwritten. The transfer calls share one ok flag
 * that failed writes alone clear, so a load answers true even when nothing was stored.
 */
#include "app/print/printsettings.h"

#include <cstring>

#include "platform/base/registry.h"

namespace qb::print {

const char kPrintSettingsKey[] = "Software\\Plenor\\Quorbyx\\Print";

namespace {

// Names, paths and options of the dialog fit in this.
constexpr size_t kLongestText = 259;

struct transfer {
  bool save;
  bool ok = true;

  void integer(const char* name, int& v) {
    if (save) {
      // The store call stands before "&& ok", so the remaining values are still written after one
      // has failed.
      ok = regSetDword(RegRoot::CurrentUser, kPrintSettingsKey, name, static_cast<uint32_t>(v)) && ok;
      return;
    }
    RegValue r;
    if (regGetValue(RegRoot::CurrentUser, kPrintSettingsKey, name, r) && r.type == RegType::Dword)
      v = static_cast<int>(static_cast<int32_t>(r.dword));
  }
  // Floats are kept as the raw 32 bits of the value.
  void real(const char* name, float& v) {
    uint32_t bits;
    if (save) {
      // Copying the bits keeps fractions that a cast to an integer would drop: 1.0f is stored as
      // 0x3F800000.
      std::memcpy(&bits, &v, sizeof bits);
      ok = regSetDword(RegRoot::CurrentUser, kPrintSettingsKey, name, bits) && ok;
      return;
    }
    RegValue r;
    if (regGetValue(RegRoot::CurrentUser, kPrintSettingsKey, name, r) && r.type == RegType::Dword) {
      bits = r.dword;
      std::memcpy(&v, &bits, sizeof v);
    }
  }
  void text(const char* name, std::string& v) {
    if (save) {
      ok = regSetString(RegRoot::CurrentUser, kPrintSettingsKey, name, v) && ok;
      return;
    }
    RegValue r;
    // An empty stored text is one saved with no characters at all: it
    // leaves the member as it was.
    if (regGetValue(RegRoot::CurrentUser, kPrintSettingsKey, name, r) && r.type == RegType::Sz) {
      // Cuts at the first NUL or at 259 characters, whichever comes first. Without a NUL, find
      // gives the largest size, so the length limit decides.
      const std::string got = r.text.substr(0, std::min(r.text.find('\0'), kLongestText));
      if (!got.empty()) v = got;
    }
  }
};

}  // namespace

// The names tie stored values to members: after renaming one, a load no longer finds the old value
// and the member keeps its content.
bool serializesettings(printsettings& s, bool save) {
  transfer t{save};
  t.integer("Printer Type", s.printerType);
  t.text("Printer Name", s.printerName);
  t.text("CAM Tune Description", s.camTuneDescription);
  t.text("CAM Tune File", s.camTuneFile);
  t.text("CAM Driver", s.camDriver);
  t.text("CAM Device", s.camDevice);
  t.integer("CAM Device Type", s.camDeviceType);
  t.text("CAM Driver Options", s.camDriverOptions);
  t.integer("CAM Out To File", s.camOutToFile);
  t.real("CAM Paper Size X", s.paperSize.x);
  t.real("CAM Paper Size Y", s.paperSize.y);
  t.real("CAM Paper Margin Left", s.margins.left);
  t.real("CAM Paper Margin Right", s.margins.right);
  t.real("CAM Paper Margin Top", s.margins.top);
  t.real("CAM Paper Margin Bottom", s.margins.bottom);
  t.real("CAM Paper Start X", s.paperStart.x);
  t.real("CAM Paper Start Y", s.paperStart.y);
  t.integer("Horizontal Justification", s.hJustification);
  t.integer("Vertical Justification", s.vJustification);
  t.real("Horizontal Stretch", s.hStretch);
  t.real("Vertical Stretch", s.vStretch);
  t.integer("Side Up", s.sideUp);
  t.integer("Orientation", s.orientation);
  t.text("View Style", s.plotStyleName);
  return t.ok;
}

}  // namespace qb::print
