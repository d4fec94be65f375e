// The page arithmetic of printing a view: where the paper's printable area
// lies, how the plot area of the design is cut into pages, where each page's
// part lands on the paper, and the plot command line of one page.
//
// Everything here works in document units (the paper's millimetres divided
// by the document's unit scale) and is plain arithmetic over the settings,
// so that the print dialog, the preview and the tests share one answer.
#pragma once

#include <string>

namespace qb::print {

// A rectangle of the design or the paper, y up: top is the larger y.
struct frect {
  float left = 0, right = 0, top = 0, bottom = 0;
  float width() const { return right - left; }
  float height() const { return top - bottom; }
  bool operator==(const frect&) const = default;
};

struct fpoint {
  float x = 0, y = 0;
};

// What the page arithmetic needs of the print settings and the view.
struct layout {
  // The paper in millimetres.
  fpoint paperSize;
  frect margins;     // left, right, top, bottom widths
  fpoint paperStart;
  // 1 for millimetre documents, 25.4 for inch documents.
  float unitScale = 1.0f;
  // The design's area to print, document units.
  frect plotArea;
  float scale = 1.0f;
  float hStretch = 1.0f, vStretch = 1.0f;
  int hJustification = 1, vJustification = 1;
  bool rotated = false;
  bool mirrored = false;
};

// The printable part of the paper, document units.
frect paperarea(const layout& l);
// The plot area moved by -from, stretched, scaled, then turned and mirrored.
frect transformrect(const layout& l, fpoint from);
// The plot area as it comes out on paper (from the origin).
inline frect printedrect(const layout& l) { return transformrect(l, fpoint{}); }
// The scale that fits a printed size into a paper size.
float fitscale(fpoint printed, fpoint paper);

struct pagecount {
  int across = 0, up = 0;
  int total() const { return across * up; }
};
// Pages across and up that a printed size needs on pages of a size; a
// remainder above 0 takes one more page. Sizes that are not positive and
// finite, or that would need more pages than anyone prints, give no pages.
pagecount countpages(fpoint printed, fpoint page);
// The pages of the layout: the printed size on the paper area.
pagecount layoutpages(const layout& l);

// The part of the plot area on page column i (from the left) and row j
// (from the bottom), both from 1; empty for a scale or stretch too small.
frect pagerect(const layout& l, int i, int j);
// The paper point where the design point from lands.
fpoint placementorigin(const layout& l, fpoint from);

// Page p (from 1) of a run with up rows: its column and row.
void pageposition(int page, int up, int* column, int* row);

// What a page command is made of besides the layout.
struct commandparts {
  std::string verb = "plot prtman";
  std::string selection;   // what the plot draws
  std::string styleName;   // plotting style, empty for none
  bool construction = false;
  // A stored plot device driven by the PDF driver is told the whole paper.
  bool devicePaper = false;
  std::string outputFile;  // empty: to the printer
};

// " rot 90", " neg x", " stretch h v" and " scale s" as they apply.
std::string transformtext(const layout& l);
// " from ... pos ... win ..." of page (i, j).
std::string placementtext(const layout& l, int i, int j);
// " DEVSIZE left bottom right top " of the whole paper, document units.
std::string devsizetext(const layout& l);
// The plot command line of page (i, j).
std::string plotcommand(const layout& l, const commandparts& parts, int i, int j);

// A text as one word of the command language: quoted when it holds blanks
// or quotes or could be read as a keyword, else unchanged.
std::string commandword(const std::string& text);

// A section path as the command language takes it after a verb: names of
// letters and digits joined by ":". The language has no quoted form of a
// path, so anything else (a blank, a ";" that would start a second command)
// gives an empty text: such a path cannot be named safely.
std::string sectionword(const std::string& path);

// The output file of a later page: BOX.PDF page 2 gives BOX_2.PDF, and a
// short number already there is replaced (BOX_2.PDF page 3 gives BOX_3.PDF).
std::string numberfilename(const std::string& name, int page);

// The core's number text with a letter and places, leading blanks removed.
std::string formatvalue(float value, char letter, int places);

}  // namespace qb::print

namespace qb::print {

// Whether the print turns the design a quarter: a system printer only. The
// printer's own orientation is 0 unknown, 1 portrait, 2 landscape; the
// dialog's is 0 portrait, 1 landscape.
bool isrotated(bool systemprinter, int printerorientation, int orientation);

// The side to print: 1 outside (21536), 0 inside (21535), else the view's.
constexpr int kSideInside = 21535, kSideOutside = 21536;
int sideup(int sideUp, int viewside);
inline bool ismirrored(int sideUp, int viewside) { return viewside != sideup(sideUp, viewside); }

enum class scalechoice { none = -1, fit = 0, fullsize = 1, given = 2 };

// The scale and the printed size of a scale choice, and the pages it needs:
// fit to one page sets the scale that fits the paper area and counts one
// page; full size sets scale 1. Without a choice the size is 0 and the
// page count stays.
fpoint outputsize(layout& l, scalechoice choice, int* pages);

}  // namespace qb::print

namespace qb::print {

// The command of page p (from 1), as the command box shows it.
std::string pagecommand(const layout& l, const commandparts& parts, int page);

}  // namespace qb::print

namespace qb::print {

// The paper frame of page (i, j) as the preview shows it around the page's
// part of the design, in world units (document units times the unit
// scale); page receives that part. Empty for a scale or stretch below
// 0.001.
frect previewframe(const layout& l, int i, int j, frect* page);

}  // namespace qb::print
