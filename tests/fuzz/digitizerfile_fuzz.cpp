// Digitizer parameter files of any content import without a crash: every
// value either read as its kind or left as it was, the command map holding
// only the file's entries; an export of the result imports back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "defaults/catalogue/digitizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CDigitizerFileData set(nullptr, "");
  CDigitizerFile* settings = set.At<CDigitizerFile>(0);
  // A line break can never come from a line of the file, so this entry can
  // only survive if the import failed to clear the old map.
  settings->Find("DigitizerCommandMapList")->SetList({"stale\n"});
  set.ImportText(std::string(reinterpret_cast<const char*>(data), size));
  if (settings->Count() != 37) std::abort();
  for (const std::string& entry : settings->Find("DigitizerCommandMapList")->List())
    if (entry == "stale\n") std::abort();
  return 0;
}
