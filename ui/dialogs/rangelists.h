// Range lists of the plot selection ("..1/8,0.5..1.25,3..") turned into
// lists of the indexes whose values fall in them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb::ui {

// The blank-separated decimal indexes i (in the order of the list's items)
// with from <= values[i] <= to for each comma-separated item: "x", "..y"
// (from the first value), "x.." (to the last value) or "x..y".
std::string RangeListToIndexes(const std::vector<int16_t>& values, const std::string& list);
// Whether word occurs in text as a whole blank-separated word.
bool IsWordInList(const std::string& text, const std::string& word);

}  // namespace qb::ui
