/*
 * Moves named formats between byte vectors and Qt's clipboard, and converts pictures between
 * packed bitmaps, PNG and SVG. Writing and reading pass names through the same MIME mapping, which
 * is what makes a copied format findable again. The converters check sizes and offsets before they
 * read, let QImage do the decoding, and answer an empty vector or false when the input does not
 * fit. They keep no state and do not touch the clipboard themselves.
 */
#include "platform/qt/clipboard.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>

#include <cstring>

namespace qb::desk {

// Capitals outside ASCII stay as they are. Two names that differ in case, or in a blank against a
// dash, share one type: "My Data" and "my-data" would overwrite each other.
std::string clipboardmimetype(const std::string& formatname) {
  if (formatname.find('/') != std::string::npos) return formatname;
  std::string mime = "application/x-quorbyx-";
  for (char c : formatname) {
    if (c == ' ') mime += '-';
    else if (c >= 'A' && c <= 'Z') mime += static_cast<char>(c - 'A' + 'a');
    else mime += c;
  }
  return mime;
}

void setclipboard(const std::vector<clipformat>& formats) {
  // The clipboard takes ownership of the data object, so it is not deleted here. Two formats of
  // one MIME type leave the later one.
  auto* data = new QMimeData;
  for (const clipformat& f : formats)
    data->setData(QString::fromStdString(clipboardmimetype(f.name)),
                  QByteArray(reinterpret_cast<const char*>(f.bytes.data()), static_cast<qsizetype>(f.bytes.size())));
  QGuiApplication::clipboard()->setMimeData(data);
}

bool clipboardhas(const std::string& formatname) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && data->hasFormat(QString::fromStdString(clipboardmimetype(formatname)));
}

// On false the caller's vector is left untouched; a format that is there but empty gives true and
// no bytes.
bool clipboardget(const std::string& formatname, std::vector<uint8_t>* bytes) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  const QString mime = QString::fromStdString(clipboardmimetype(formatname));
  if (data == nullptr || !data->hasFormat(mime)) return false;
  const QByteArray b = data->data(mime);
  bytes->assign(b.begin(), b.end());
  return true;
}

namespace {

// Reads four bytes, lowest first, whatever the machine's own order. The caller makes sure that at
// + 3 is inside the vector.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
}
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

QByteArray pngof(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return bytes;
}

}  // namespace

std::vector<uint8_t> dibtopng(const std::vector<uint8_t>& dib) {
  // The fixed fields read below end at byte 35, so 40 bytes cover them.
  if (dib.size() < 40) return {};
  const uint32_t header = le32(dib, 0);
  if (header < 40 || header > dib.size()) return {};
  const uint16_t bits = static_cast<uint16_t>(dib[14] | dib[15] << 8);
  const uint32_t compression = le32(dib, 16);
  uint32_t colours = le32(dib, 32);
  // A count of 0 means the full table for small depths: 8 bits give 256 colours.
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  if (colours > 256) return {};
  // The pixels start behind file header, info header and colour table: 14 + 40 + 4 * 256 = 1078
  // for 256 colours. The sum is made in 64 bits so a large header value cannot wrap it.
  uint64_t offset = 14 + static_cast<uint64_t>(header) + 4ull * colours;
  // With compression 3 a 40-byte header is followed by three colour masks of four bytes each.
  if (compression == 3 && header == 40) offset += 12;
  if (offset > 14 + dib.size()) return {};
  // A bitmap file is the packed bitmap behind its file header.
  std::vector<uint8_t> file(14 + dib.size());
  file[0] = 'B';
  file[1] = 'M';
  put32(file, 2, static_cast<uint32_t>(file.size()));
  put32(file, 10, static_cast<uint32_t>(offset));
  std::memcpy(file.data() + 14, dib.data(), dib.size());
  QImage image;
  if (!image.loadFromData(file.data(), static_cast<int>(file.size()), "BMP") || image.isNull()) return {};
  const QByteArray png = pngof(image);
  return std::vector<uint8_t>(png.begin(), png.end());
}

bool imagetodib(const std::vector<uint8_t>& bytes, std::vector<uint8_t>* dib) {
  dib->clear();
  // QImage takes the length as an int, so longer input is refused before the cast.
  if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return false;
  QImage image;
  if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size())) || image.isNull()) return false;
  const int w = image.width(), h = image.height();
  if (w <= 0 || h <= 0 || w > kClipImageLimit || h > kClipImageLimit) return false;
  QImage flat(w, h, QImage::Format_RGB32);
  // Drawing over white settles transparency, since the 24-bit rows have no room for it.
  flat.fill(Qt::white);
  {
    QPainter p(&flat);
    p.drawImage(0, 0, image);
  }
  // Rows are padded to four bytes: 5 pixels take 15 bytes and fill 16.
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~static_cast<size_t>(3);
  // Filling with zeros also sets the row padding and the header fields that are not written below.
  dib->assign(40 + stride * static_cast<size_t>(h), 0);
  std::vector<uint8_t>& d = *dib;
  put32(d, 0, 40);
  put32(d, 4, static_cast<uint32_t>(w));
  put32(d, 8, static_cast<uint32_t>(h));
  put16(d, 12, 1);
  put16(d, 14, 24);
  put32(d, 20, static_cast<uint32_t>(stride * static_cast<size_t>(h)));
  put32(d, 24, 2835);
  put32(d, 28, 2835);
  for (int y = 0; y < h; ++y) {
    // A positive height means the bottom row comes first, so output row 0 is read from image row h
    // - 1. Each pixel is stored as blue, green, red.
    const auto* row = reinterpret_cast<const QRgb*>(flat.constScanLine(h - 1 - y));
    uint8_t* out = d.data() + 40 + stride * static_cast<size_t>(y);
    for (int x = 0; x < w; ++x) {
      out[3 * x] = static_cast<uint8_t>(qBlue(row[x]));
      out[3 * x + 1] = static_cast<uint8_t>(qGreen(row[x]));
      out[3 * x + 2] = static_cast<uint8_t>(qRed(row[x]));
    }
  }
  return true;
}

std::vector<uint8_t> svgofbitmap(const std::vector<uint8_t>& png, int widthhmm, int heighthmm) {
  QImage image;
  if (png.empty() || !image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG") || image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(image.size());
  // The view box stays in pixels, while the resolution makes the physical size: 300 pixels over a
  // width of 2540 hundredths give 300 dots per inch. A width of 0 or less leaves the generator's
  // default.
  svg.setViewBox(QRect(QPoint(0, 0), image.size()));
  // The picture's size in the units other programs place it by.
  if (widthhmm > 0 && image.width() > 0) svg.setResolution(qRound(image.width() * 2540.0 / widthhmm));
  (void)heighthmm;
  {
    // The painter ends with its block, which completes the SVG text before the bytes are copied.
    QPainter p(&svg);
    p.drawImage(0, 0, image);
  }
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace qb::desk
