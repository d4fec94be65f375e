/*
 * Moves print settings and dimension defaults between memory and the current user's registry, in
 * the direction given by one save flag. TransferRegistrySettings is the entry: it makes sure the
 * product key exists, then runs the print dialog's own transfer and the dimension defaults, which
 * go value by value through TransferDword and TransferString.
 */
#include "ui/dialogs/registrysettings.h"

#include <algorithm>
#include <cstring>

#include "app/print/printdlg.h"
#include "platform/base/registry.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/commondialogs.h"

const char kProductKey[] = "Software\\Plenor\\Quorbyx";

namespace {

// Text longer than N - 1 bytes is cut, and the rest of the field is zeroed, so the field is always
// terminated and keeps no old bytes.
template <size_t N>
void putfield(char (&field)[N], const std::string& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, N - n);
}

// The length is bounded by N, so a field filled to its last byte without a closing zero is still
// read correctly.
template <size_t N>
std::string fieldtext(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

}  // namespace

bool TransferDword(void* place, const char* name, const std::string& key, bool save) {
  if (save) {
    uint32_t bits = 0;
    std::memcpy(&bits, place, sizeof bits);
    return qb::regSetDword(qb::RegRoot::CurrentUser, key, name, bits);
  }
  uint32_t bits = 0;
  if (!qb::regGetDword(qb::RegRoot::CurrentUser, key, name, bits)) return false;
  std::memcpy(place, &bits, sizeof bits);
  return true;
}

bool TransferString(std::string& text, const char* name, const std::string& key, bool save) {
  if (save) return qb::regSetString(qb::RegRoot::CurrentUser, key, name, text);
  std::string got;
  if (!qb::regGetString(qb::RegRoot::CurrentUser, key, name, got)) return false;
  // Nothing stored leaves the text; stored with or without a closing zero,
  // the text ends at the first one.
  if (!got.empty()) text = got.substr(0, got.find('\0'));
  return true;
}

int TransferDimensionDefaults(zdimdefs3d& rec, const std::string& key, bool save) {
  const std::string sub = key + "\\Dimension Defaults";
  if (!qb::regCreateKey(qb::RegRoot::CurrentUser, sub)) return 0;
  TransferDword(&rec.size, "Size", sub, save);
  // The record's fields are narrower than four bytes, so they travel as floats and are converted
  // back only after a successful load.
  float format = static_cast<float>(rec.format), decimals = static_cast<float>(rec.decimals);
  if (TransferDword(&format, "Format Type", sub, save) && !save) rec.format = static_cast<int8_t>(format);
  if (TransferDword(&decimals, "Decimals", sub, save) && !save) rec.decimals = static_cast<int16_t>(decimals);
  std::string ws = fieldtext(rec.wsfont), font = fieldtext(rec.fontname);
  if (TransferString(ws, "Font Workspace", sub, save) && !save) putfield(rec.wsfont, ws);
  if (TransferString(font, "Font Name", sub, save) && !save) putfield(rec.fontname, font);
  return 0;
}

// One shared record, all zero until settings are loaded into it.
zdimdefs3d& AppDimensionDefaults() {
  static zdimdefs3d defaults{};
  return defaults;
}

void TransferRegistrySettings(bool save) {
  if (!qb::regCreateKey(qb::RegRoot::CurrentUser, kProductKey)) return;
  // A failure here skips only the print settings; the dimension defaults are still transferred.
  if (qb::regCreateKey(qb::RegRoot::CurrentUser, std::string(kProductKey) + "\\Print"))
    GetPrintDlg()->SerializeSettings(save);
  TransferDimensionDefaults(AppDimensionDefaults(), kProductKey, save);
}

bool HasProductSubKey(const std::string& text) {
  const std::string first = text.substr(0, text.find('\\'));
  // Text that is empty or starts with a backslash has no first part, and without this test the
  // product key itself would be looked up.
  if (first.empty()) return false;
  return qb::regKeyExists(qb::RegRoot::CurrentUser, std::string(kProductKey) + "\\" + first);
}

int ShowDesignProblemBox() {
  return qb::desk::messagebox(nullptr, std::string(qb::res::string(18777)), "PlenorCAD",
                              qb::kBoxOk | qb::kBoxTaskModal);
}
