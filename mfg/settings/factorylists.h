// The factory value lists as data, in the order they are written.
#pragma once

#include <string>
#include <vector>

namespace mfgfactory {

struct Entry {
  std::string name;
  enum Kind { inches, millimetres, plain, words } kind;
  float value;
  std::string text;
};

std::vector<Entry> DieEntries();
std::vector<Entry> ManEntries();
std::vector<Entry> PrintingEntries();
// The variable families of a manufacturing document, in definition order.
const std::vector<std::string>& Families();

}  // namespace mfgfactory
