// The knife overlap command's item ranges.
#pragma once

#include <cstdint>
#include <vector>

// The "ITEms" pairs of the parsed command as item-number ranges: each whole
// number times 100 (plus 0.1 before it is cut); an upper value over 300
// reaches the last item (30001). At most 800 ranges.
void readknifeitemranges(std::vector<int16_t>* low, std::vector<int16_t>* high);
