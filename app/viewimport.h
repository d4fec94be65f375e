// How a view exports and imports by file type: the type codes each export
// command offers and the way a chosen file comes in by its extension.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The save types an export command offers (none for the free export
// 26037); a manufacturing view offers the layout types.
std::vector<int> ExportTypesFor(uint32_t command, bool manufacturing);

// The extension from the last '.', dot included, in upper case ("" for
// none).
std::string FileExtensionOf(const std::string& path);

enum class ImportRoute {
  Pdf,           // ".PDF", ".AI": the PDF import mode decides
  Picture,       // ".TIF", ".PNG", ".JPG": a picture at scale 1
  PixelPicture,  // ".BMP", ".DIB": a picture at one pixel's world length
  Classified,    // by the first bytes of the file
};
// By the extension, an ".AI" file with PostScript contents (workspace type
// 3) going by its contents.
ImportRoute ImportRouteFor(const std::string& path, int workspacetype);
