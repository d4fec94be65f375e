// The push-message server's answers are outside input: header lines go
// through the stamp and address checks, the body into the message window's
// page view, as the window shows it.
#include <QApplication>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bulletor/provider.h"
#include "bulletor/pushmsgdlg.h"

namespace {
CPushMsgExplorer* gview = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Must be set before the QApplication is constructed, which picks its platform then; offscreen
  // needs no display. The application in turn must exist before the first widget.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(*argc, *argv);
  gview = new CPushMsgExplorer;
  gview->resize(339, 210);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Without a blank line the whole input counts as headers and the body is empty.
  const size_t split = input.find("\r\n\r\n");
  std::string_view headers = input.substr(0, split);
  const std::string_view body = split == std::string_view::npos ? std::string_view() : input.substr(split + 4);
  while (!headers.empty()) {
    // Cuts at the line feed only, so a carriage return stays on the line: "a\r\nb" gives "a\r",
    // then "b".
    const size_t eol = headers.find('\n');
    const std::string_view line = headers.substr(0, eol);
    const std::string stamp = Bulletor::stampOfHeader(line);
    if (stamp.size() > 255) std::abort();
    for (unsigned char c : stamp)
      if (c < 0x20 || c == 0x7f) std::abort();
    const std::string base = Bulletor::serverBase(line);
    if (!base.empty() && !Bulletor::onServer(base + Bulletor::kPagePath, base)) std::abort();
    // An http base fed back in must come out unchanged.
    if (base.rfind("http://", 0) == 0 && Bulletor::serverBase(base) != base) std::abort();
    headers = eol == std::string_view::npos ? std::string_view() : headers.substr(eol + 1);
  }
  // A body of exactly kMaxPage bytes is still shown; the one view serves every input.
  if (body.size() <= Bulletor::kMaxPage) {
    gview->setHtml(QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size())));
    (void)gview->toPlainText();
  }
  return 0;
}
