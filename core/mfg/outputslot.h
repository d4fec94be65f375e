// The tooling record of the running temporary output. The outputs that make
// a temporary output (the die and strip output, the rubber output) keep
// their tooling record here for as long as the output exists; the deletion
// of the temporary output takes it back and clears the slot.
#pragma once

struct zoutputtooling;

zoutputtooling* outputtoolingslot();
void setoutputtoolingslot(zoutputtooling* tooling);
