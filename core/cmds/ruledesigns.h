// Rule designs: a design file whose geometry is built for a given length
// (the profile of a reverse channel, the name of a steel counter frame).
#pragma once

struct zitem;

// The open design; the caller keeps it and closes it.
struct zruledesign {
  void* design = nullptr;
};

// Opens the rule design file; 0 when it cannot.
int openruledesign(const char* filename, zruledesign* record);
// Its geometry built for the length (the caller frees the list).
zitem* buildruledesign(zruledesign* record, float length);
void closeruledesign(zruledesign* record);
