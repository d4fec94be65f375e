// The plot drivers of the output devices as one list.
#pragma once

constexpr int kPlotDriverListSize = 132;

// The plot drivers, comma-separated, each up to its first blank, in a
// 132-character text whose rest is NUL.
void listplotdrivers(char* text);
