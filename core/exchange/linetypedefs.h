// The dash patterns of named line types, from the line-type definition file
// "LinetypeDefinitions.xml", for the line types a written drawing defines.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

// One line type's pattern: dash lengths in millimetres (in the drawing's
// units once read for it), positive for a dash and negative for a gap;
// unitless patterns are taken as they stand.
class CLineDefinition {
 public:
  virtual ~CLineDefinition() = default;
  int count = 0;
  std::vector<double> dashes;
  bool unitless = false;
  // The length of one repeat: the sum of the dash sizes.
  double patternlength() const;
};

using zlinedefinitions = std::map<std::string, std::shared_ptr<CLineDefinition>>;

// The most dashes one definition may hold; a definition asking for more is
// not kept.
constexpr int kMaxLineDashes = 256;

// Reads the definitions of the file into the map (left empty when the file
// is missing or unreadable). The children named "Linetype" of the first
// "Definitions" element are kept when they have a non-empty "name" and a
// "count" above 0; a later one replaces an earlier of the same name. In an
// inch drawing the dashes of patterns with units are divided by 25.4.
void readlinedefinitions(const char* file, bool inch, zlinedefinitions* out);
// The same from the text of a file (the tests and the fuzz target).
void parselinedefinitions(const char* text, bool inch, zlinedefinitions* out);

// "LinetypeDefinitions.xml" on the library search list as a text file, else
// in the installation's "ClientLib" folder; empty when neither has it.
std::string findlinedefinitions();
