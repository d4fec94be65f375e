// The process-wide rule class table (one class per rule type code 0..272).
#pragma once

constexpr int kRuleCodes = 273;

// Fills the table once at core start-up.
void initrulekinds();
// The class of a code: 1 plain die rules, 2 to 8 other families, 0 none;
// codes outside 0..272 give 0.
int getrulekind(int code);
