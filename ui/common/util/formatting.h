// Numbers as the front end shows them: every dialog, prompt and tool
// formats lengths, areas and plain values through these, so that all of
// them read alike in the application's units.
#pragma once

#include <string>

namespace qb::desk {
class ComboBox;
}

// The core's number text of value: right-aligned in 15 characters.
std::string FormatNumber(float value, int letter, int places, float finest);
// The same without its leading blanks: the usual way to show a number.
std::string FormatValue(float value, int letter, int places);
// A length in user units in the format of the unit record: selector 0 the
// metric one, 1 the imperial one, -1 the one of the current units. Empty
// without an application.
std::string FormatLengthForUnits(float value, int selector);
// An area with as many places as its size leaves room for.
std::string FormatArea(float value);
// Up to six places, trailing zeros dropped.
std::string FormatDecimal(float value);
// A world length as an expression with its unit ("*#I" or "*#M"), so a
// value typed back is read in the unit it was shown in.
std::string FormatLengthAsExpr(float value, float unitfactor);
// "width x height" of a size record (its second and third float words).
std::string FormatSizePair(const float* record);
// Text sizes 8 to 100 in the steps a user picks from.
void FillTextSizeCombo(qb::desk::ComboBox& combo);
// Steps 20 to 200 by 5, the current one chosen (or typed in when none fits).
void FillSizeStepCombo(qb::desk::ComboBox& combo, int current);
// The smallest step the current units display: 10 to the minus places of
// the current unit format (0.001 without an application).
float GetUnitStep();
// Product, version, stage and build, as the title bar shows them.
std::string GetProductVersionText();
