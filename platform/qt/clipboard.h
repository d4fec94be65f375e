// The clipboard with named formats: each format travels as a MIME type of
// its own ("application/x-quorbyx-" and the name in lower case, blanks as
// dashes), so copies from one program run can be pasted into another. A
// name that is a MIME type already (it holds a "/") is used as it stands:
// pictures travel as "image/svg+xml", bitmaps as "image/png".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb::desk {

struct clipformat {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::string clipboardmimetype(const std::string& formatname);
// Empties the clipboard and puts the formats on it.
void setclipboard(const std::vector<clipformat>& formats);
bool clipboardhas(const std::string& formatname);
// The bytes of the format; false when the clipboard has none.
bool clipboardget(const std::string& formatname, std::vector<uint8_t>* bytes);

// The picture and bitmap formats other programs read.
constexpr const char* kClipPicture = "image/svg+xml";
constexpr const char* kClipBitmap = "image/png";
// Images larger than this on either side are refused from the clipboard.
constexpr int kClipImageLimit = 16384;

// A packed device-independent bitmap (its info header, colours and rows)
// as PNG; empty when the bitmap is damaged.
std::vector<uint8_t> dibtopng(const std::vector<uint8_t>& dib);
// An image of any format Qt reads as a packed 24-bit bottom-up bitmap, its
// transparent parts over white; false (dib empty) for bytes that are no
// image or an image beyond the limit.
bool imagetodib(const std::vector<uint8_t>& image, std::vector<uint8_t>* dib);
// An SVG picture of the PNG bitmap, sized in hundredths of a millimetre;
// empty when the bitmap does not decode.
std::vector<uint8_t> svgofbitmap(const std::vector<uint8_t>& png, int widthhmm, int heighthmm);

}  // namespace qb::desk
