// The R12 text DXF writer of the exchange output: each group code on its
// own line right-aligned in three characters, the value on the next line.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/exchange/exporttuning.h"
#include "core/exchange/linetypedefs.h"

// The writer of one DXF output file. A format name of the drawing kit
// (kitformat) asks for the kit's drawing database, which this system does
// not have: such a writer has no target and writes nothing. Any other name
// (none, "DXF", "DWG") opens the path for an R12 text file.
class CWriteDxfDwg {
 public:
  CWriteDxfDwg(bool inch, const char* format, bool splines, const char* path, const char* comment);
  ~CWriteDxfDwg();
  CWriteDxfDwg(const CWriteDxfDwg&) = delete;
  CWriteDxfDwg& operator=(const CWriteDxfDwg&) = delete;

  // Longer than three characters and beginning with DWG, DXB or DXF, in
  // any letter case.
  static bool kitformat(const char* format);

  // Has the writer a target (the text file could be opened)?
  bool ok() const { return file_ != nullptr; }
  bool kitmode() const { return kit_; }
  bool inch() const { return inch_; }
  // Bezier curves go out as splines (only a kit drawing has them).
  bool splines() const { return splines_; }
  // The line-type definitions read when the writer was made; a test may
  // set its own before the header.
  zlinedefinitions& linedefinitions() { return linedefs_; }
  // Flushes and closes; false when a write failed.
  bool close();

  // linetypes: the line types the entities name besides CONTINUOUS, each
  // defined so that readers keep it: with its dash pattern from the
  // line-type definition file, or with none where the file has no pattern
  // of that name.
  void header(const char* minx, const char* miny, const char* maxx, const char* maxy, const char (*layers)[81],
              int layercount, const std::vector<std::string>& linetypes = {});
  void beginblock(const char* name, int flags);
  void endblock();
  void beginentities();
  void endfile();
  void insert(const char* name, const char* x, const char* y, const char* sx, const char* sy, const char* angle);
  void line(const zexporttunerecord* r, const char* x1, const char* y1, const char* x2, const char* y2);
  void arc(const zexporttunerecord* r, double scale, int decimals, const zgeomline* item);
  void circle(const zexporttunerecord* r, double scale, int decimals, const zgeomline* item);
  void text(const zexporttunerecord* r, const char* text, int decimals, const char* x, const char* y, double height,
            const char* angle);

  // A DIMENSION entity of the dimension type (0 rotated, 3 diametric, 4
  // radial, 5 angular) drawn by the anonymous block "*D<block>"; the text
  // angle text is written only when it is not "0"; points are the groups
  // after the common ones, as (code, value) pairs.
  void dimension(const zexporttunerecord* r, const char* text, int block, int type, const char* textangle,
                 const std::pair<int, std::string>* points, int count);

  // Group code and value lines.
  void group(int code, const char* value);

 private:
  void common(const zexporttunerecord* r);
  FILE* file_ = nullptr;
  bool kit_ = false;
  bool inch_ = false;
  bool splines_ = false;
  zlinedefinitions linedefs_;
};

// A core text in the forms a DXF text value takes: the degree sign, the
// diameter sign and plus-minus as their %% codes, the value marker as "<>",
// a fraction as its plain digits; line breaks stay for the caller.
std::string dxfwrittentext(const char* text);

// Block and insert names: every "." becomes "_".
std::string replacedots(const char* name);
