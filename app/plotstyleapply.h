// The plotting styles the program hands to the core as pen maps.
#pragma once

// Takes the pen maps handed over by CKMApp::ApplyPlottingStyles out of the
// core again (at the program's exit).
void WithdrawPlottingStyles();
