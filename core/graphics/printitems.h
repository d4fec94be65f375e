// Print items of printed artwork.
#pragma once

// Start-up step of the print-item table.
void initprintitemtable();
