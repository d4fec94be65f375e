// Input units from the input devices: keystrokes translated into editing
// codes, pointer picks expanded into command text.
#pragma once

#include <cstdint>

// Reads one input unit of at most maximum characters from device (0 the
// keyboard) with the key-translation mode; *length its length.
void readinput(int device, int mode, int maximum, char* text, int16_t* length, void* pick);
// Brings the view's position marker up to date before a prompt.
void updateviewcursor();
