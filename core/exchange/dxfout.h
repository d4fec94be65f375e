// The core's own DXF writer: a minimal ASCII drawing of the design (an empty
// HEADER, one layer per top-level section, one dimension style per distinct
// dimension text height, the block the dimensions refer to, and one LINE,
// POINT, CIRCLE, ARC, TEXT or DIMENSION record per item). Colours and line
// types come from the rule type codes, optionally remapped by the records of
// an output defaults file.
//
// The writer shares the vector writers' output state (plot/vecout.h): what
// it writes is collected and reaches the file only when the output closes
// without an error. Calling order: dxfoutopen, dxfoutheader, any number of
// dxfoutitem, dxfoutclose.
#pragma once

#include <string>
#include <vector>

struct zdoc_tag;
struct zitem;

// One record of the output defaults: which items it takes (input code -1
// any, input layer "*" any) and what they are written with (colour -1 from
// the rule type, line type "*" CONTINUOUS, output layer "*" keeps it).
struct zdxfmaprec {
  std::string outlayer = "*";
  std::string linetype = "*";
  int colour = -1;
  std::string inlayer = "*";
  int incode = -1;
  zdxfmaprec* next = nullptr;
};

// Opens the output for the file; message receives blanks or the failure.
void dxfoutopen(const char* name, char message[6]);
// Layer names (one per top-level section), the dimension items whose text
// heights give the styles (kept for the entity records), the output scale
// (25.4 writes inches, 0 design units).
void dxfoutheader(const std::vector<std::string>& layers, const std::vector<const zitem*>& dimstyles,
                  const float* scale);
// The layer the next records go on (at most 31 characters).
void dxfsetlayer(const char* name);
// The record of one item (nothing for none); the item stays the caller's.
void dxfoutitem(const zdxfmaprec* map, const zitem* item, zdoc_tag* doc = nullptr);
// Ends the file and writes it, frees the mapping list, and gives the run's
// message code (blank on success).
void dxfoutclose(zdxfmaprec** map, char message[6]);
// The mapping lookup of one item: whether it is written, with the code and
// layer possibly replaced and the line type set.
bool dxfoutmap(const zdxfmaprec* map, int* code, std::string* linetype, std::string* layer);
// The text as written: doubled double quotes, "^^", "{o}" and "+/-" turned
// into their DXF forms.
std::string dxftextconv(const char* text, int length);
// The width factor basis of a text item in its font.
float dxftextwidth(zdoc_tag* doc, const zitem* item);
// "DXFOUTb".
void dxfouttag(char* buffer);
// Frees a mapping list.
void freedxfmap(zdxfmaprec** map);
