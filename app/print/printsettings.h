// The print dialog's settings that outlive the program: the printer, the
// stored plot device, the paper, justification, stretches, side,
// orientation and plotting style, kept under the application's "Print" key.
#pragma once

#include <string>

#include "app/print/printlayout.h"

namespace qb::print {

struct printsettings {
  int printerType = 0;
  std::string printerName;
  std::string camTuneDescription, camTuneFile, camDriver, camDevice;
  int camDeviceType = 1;
  std::string camDriverOptions;
  int camOutToFile = 1;
  fpoint paperSize;
  frect margins;
  fpoint paperStart;
  int hJustification = 1, vJustification = 1;
  float hStretch = 1.0f, vStretch = 1.0f;
  int sideUp = -1;
  int orientation = -1;
  std::string plotStyleName;
};

// The key of the settings under the per-user store.
extern const char kPrintSettingsKey[];

// Reads (save false) or writes (save true) the settings. A value that is
// missing or of another type leaves its member as it is; texts longer than
// a name can be are cut. Writing answers false when the store refused.
bool serializesettings(printsettings& s, bool save);

}  // namespace qb::print
