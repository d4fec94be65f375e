// Number parsing over the command text buffer (1-based positions of
// gwork->cmdtext).
#pragma once

#include <cstdint>

// Characters first..last as an unsigned decimal integer. A non-digit sets
// "UIDINV", a further digit once the value has reached 214,748,364 sets
// "UIDVAL" (the digit is dropped); the scan goes on after an error. An empty
// range (first > last) gives 0.
void parseunsigned(int first, int last, int32_t* value);
