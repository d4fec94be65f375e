// The property sheet of a view's selection: its pages for the kinds of
// item selected, refreshed for the view and hidden again when a page
// accepts being left.
#pragma once

class CKMView;

// Opens the sheet (caption string 21661) for the view's selection; false
// when it could not be shown.
bool ShowSelectionPropertySheet(CKMView* view);
