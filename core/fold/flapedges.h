// Flap edges of the strips made from a rule-107 line beside a rule-4 line.
#pragma once

struct zitem;

// Each end of the chain is tied with a rule-107 line to the nearest end of
// a rule-107 item of the loop, when that lies over 0.005 and under 30 away.
void closetoflapedge(const zitem* loop, zitem** chain);
