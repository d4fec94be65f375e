// The process-wide rule class table (one class per rule type code 0..272).
#pragma once

// Fills the table once at core start-up.
void initrulekinds();
