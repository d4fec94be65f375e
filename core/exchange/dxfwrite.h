// The R12 text DXF writer of the exchange output: each group code on its
// own line right-aligned in three characters, the value on the next line.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/exchange/exporttuning.h"

class zdxftextwriter {
 public:
  // Opens the path for writing; ok() tells whether it could.
  explicit zdxftextwriter(const char* path);
  ~zdxftextwriter();
  zdxftextwriter(const zdxftextwriter&) = delete;
  zdxftextwriter& operator=(const zdxftextwriter&) = delete;

  bool ok() const { return file_ != nullptr; }
  // Flushes and closes; false when a write failed.
  bool close();

  // linetypes: the line types the entities name besides CONTINUOUS, each
  // defined (without a dash pattern of its own) so that readers keep it.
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
};

// A core text in the forms a DXF text value takes: the degree sign, the
// diameter sign and plus-minus as their %% codes, the value marker as "<>",
// a fraction as its plain digits; line breaks stay for the caller.
std::string dxfwrittentext(const char* text);

// Block and insert names: every "." becomes "_".
std::string replacedots(const char* name);
