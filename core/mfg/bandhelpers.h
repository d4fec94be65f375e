// Chain helpers of the edge waste bands, also called by the rubber and
// blanking tools: gaps between consecutive items closed, long items
// dropped, and two open chains bridged into one loop.
#pragma once

struct zitem;

// Consecutive items that do not meet are trimmed or extended to the
// crossing of their lines, or joined by a straight connector (a copy of
// the first made straight; a strip line's copy becomes a plain line); in a
// closed chain the last item and the first too. Items under 0.005 go.
// True when a connector was inserted.
bool closechaingaps(bool closed, zitem** chain);
// Every item longer than the length deleted.
void droplongitems(zitem** list, float length);
// The other chain appended to the target with straight connectors from
// the target's end and back to its start where they are 0.005 or more
// apart; the other chain is consumed.
void bridgeopenends(zitem** target, zitem* other);
