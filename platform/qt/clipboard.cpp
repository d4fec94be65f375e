#include "platform/qt/clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace qb::desk {

std::string clipboardmimetype(const std::string& formatname) {
  std::string mime = "application/x-quorbyx-";
  for (char c : formatname) {
    if (c == ' ') mime += '-';
    else if (c >= 'A' && c <= 'Z') mime += static_cast<char>(c - 'A' + 'a');
    else mime += c;
  }
  return mime;
}

void setclipboard(const std::vector<clipformat>& formats) {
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

bool clipboardget(const std::string& formatname, std::vector<uint8_t>* bytes) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  const QString mime = QString::fromStdString(clipboardmimetype(formatname));
  if (data == nullptr || !data->hasFormat(mime)) return false;
  const QByteArray b = data->data(mime);
  bytes->assign(b.begin(), b.end());
  return true;
}

}  // namespace qb::desk
