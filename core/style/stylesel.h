// Selection texts of plot styles as the front end's check-box data and
// back: type codes, subtypes, pointages and slot widths, and the other
// filter blocks as text.
#pragma once

#include <cstdint>
#include <string>

constexpr int kStyleMessageSize = 256;
constexpr int kStyleTypeFlags = 273;
constexpr int kStyleSubtypeFlags = 101;
constexpr int kStylePointageFlags = 9;   // 0, 1, 1.5, 2, 3, 4, 6, 8, 9 and above

struct zstyleseldata {
  uint8_t types[kStyleTypeFlags];
  uint8_t generic;                        // the type flags came from a generic-type filter
  uint8_t subtypes[kStyleSubtypeFlags];
  uint8_t pointages[kStylePointageFlags];
  uint8_t other;                          // blocks of kinds 12 or 13
  std::string pointagetext;
  float slotmin;
  float slotmax;
  std::string slottext;
  std::string othertext;
};

// Parses "SELECT <text>" into the current selection (commandfilter). False
// with the message text of the failure in message (the code cleared); a
// text that does not fit the command buffer fails with "UITBUF".
bool parsestylesel(const char* text, char* message, int size);
// The selection data of a selection text; the result of parsestylesel.
bool igetstyleseldata_impl(const char* text, float unitfactor, zstyleseldata* data, char* message, int size);
// "TYPE" (or "GENTYPE") and the runs of set flags; empty when none or all.
void igetstyleseltypetext_impl(const uint8_t* flags, bool generic, std::string* out);
// "SUBTYPE" and the runs; false when no subtype is selected.
bool igetstyleselsubtypetext_impl(const uint8_t* flags, std::string* out);
void igetstyleselpoitext_impl(const zstyleseldata* data, std::string* out);
void igetstyleselslottext_impl(const zstyleseldata* data, float unitfactor, std::string* out);
