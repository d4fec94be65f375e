// The device table of the command layer: plotters and punches by name.
#pragma once

constexpr int kDeviceListSize = 132;

// The names of the plotter (punch) devices of the device table into a
// 132-character field, separated by commas or blanks and padded with blanks.
void listplotters(char field[kDeviceListSize]);
void listpunches(char field[kDeviceListSize]);
