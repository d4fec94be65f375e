// The loop removal shared by the chain offset and the loop-by-loop offset.
#pragma once

#include <cstdint>
#include <vector>

struct zitem;

// The offset items of each run (consumed) are cut where they cross and the
// pieces nearer to the source items than |d| dropped; the rest is chained
// again. Runs whose offsets meet are cleaned together as a group: a closed
// loop must turn the wanted way (the group's closed runs' own orientation,
// else left for d < 0) unless anyturn is set, and open paths are kept only
// in a group without closed runs. Returns 0.
int cleanoffsetitems(std::vector<std::vector<zitem*>>& runs, const std::vector<uint8_t>& closed,
                     const std::vector<uint8_t>& orientation, const std::vector<const zitem*>& source, bool anyturn,
                     float d, zitem** result);
// The list's first start and last end agree within 0.005 per axis.
bool ischainclosedtol(const zitem* list);
