// The colour list of the text and property pages: the 40-colour palette
// under its button, with or without a first row for the default colour and
// a last row that opens the CMYK dialog. A pick is translated once here;
// the caller then reads the CMYK from the table (palette rows) or from the
// list's custom colour (the dialog's row).
#pragma once

#include <cstdint>

#include "platform/base/dc.h"
#include "ui/common/controls/dropdowns.h"

// The screen colour of CMYK percentages: the core's red, green and blue
// percentages times 2.55, each cut to its low 8 bits.
qb::colorref CmykToColour(int c, int m, int y, int k);
// The list as the palette (8 columns; the default row first when asked,
// its data the default colour; the 40 cells; "CMYK 颜色..."). With a
// parent the list is hidden and placed against its place: up offset < 0 at
// its top, else above it by its height and the offset.
void FillColourList(CDropDownListBox* list, qb::colorref defaultcolour, qb::desk::Window* parent, bool withdefault,
                    int upoffset);
// The button's palette with a default row of the colour, the button 32 x
// 22 where it stands showing bitmap 12019; false when the list cannot be
// made. The palette opens under the button, or above it with opensup.
bool CreateColourDropDown(qb::desk::Window* parent, CDropDownButton* button, qb::colorref colour, bool opensup);
// A row picked in the button's list: the swatch and the list's custom
// colour follow; the dialog's row asks for the colour (cancelled: false,
// nothing chosen). usedefault is 1 for the default row, else 0.
bool PickColour(CDropDownListBox* list, CDropDownButton* button, qb::desk::Window* parent, int row, int* usedefault,
                bool withdefault);
