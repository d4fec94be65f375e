// The plotting styles the program hands to the core as pen maps.
#pragma once

// Takes the pen maps handed over by CKMApp::ApplyPlottingStyles out of the
// core again (at the program's exit).
void WithdrawPlottingStyles();

class CKMView;

// The plotting style table's current style made the view's own; its
// document's views are drawn again with it.
void ApplyCurrentStyleToView(CKMView* view);
