// Section path labels drawn along plotted items (the decorations of a view
// that show where an item lies in the design's section tree).
#pragma once

struct zoutdevice;
struct zitem;

// The path text along the item on the channel.
void drawpathlabel(zoutdevice* ch, const zitem* item, const char* text, int length);
