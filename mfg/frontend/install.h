// Puts the manufacturing dialogs into the desktop program: the machine
// selection of a new layout and the settings commands of its views.
#pragma once

void InstallMfgDialogs();
// Takes them out again (tests).
void RemoveMfgDialogs();
