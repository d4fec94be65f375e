#include "app/print/printjob.h"

#include <strings.h>

namespace qb::print {

frect marginsfrommedia(const printmedia& media) {
  auto edge = [](float v) { return v == 0.0f ? 0.5f : v; };
  frect m;
  m.left = edge(media.leftmm);
  m.right = edge(media.rightmm);
  m.bottom = edge(media.topmm);
  m.top = edge(media.bottommm);
  return m;
}

bool usecurrentprinter(PrintService& service, const std::string& name, printerchoice* choice) {
  const std::string chosen = name.empty() ? service.defaultdestination() : name;
  if (chosen.empty()) return false;
  bool known = false;
  for (const printdestination& d : service.destinations())
    if (strcasecmp(d.name.c_str(), chosen.c_str()) == 0) known = true;
  if (!known) return false;
  choice->name = chosen;
  switch (service.defaultorientation(chosen)) {
    case printorientation::portrait: choice->orientation = 0; break;
    case printorientation::landscape: choice->orientation = 1; break;
    case printorientation::unknown: break;
  }
  printmedia media;
  if (service.defaultmedia(chosen, &media)) {
    choice->margins = marginsfrommedia(media);
    choice->paperSize = fpoint{media.widthmm, media.heightmm};
  } else {
    choice->margins = frect{};
  }
  choice->paperStart = fpoint{};
  return true;
}

bool ispdfwritername(const std::string& name) { return strcasecmp(name.c_str(), "Acrobat PDFWriter") == 0; }

printresult printpages(const layout& l, const commandparts& parts, const printrun& run, const pagesteps& steps) {
  pagecount pages{1, 1};
  if (run.toPage != 1) pages = layoutpages(l);
  int page = 0;
  std::string file;
  for (int i = 1; i <= pages.across; ++i) {
    for (int j = 1; j <= pages.up; ++j) {
      ++page;
      if (page < run.fromPage || page > run.toPage) continue;
      commandparts p = parts;
      p.outputFile.clear();
      if (run.printToFile || run.pdfWriter) {
        if (!steps.askfile || !steps.askfile(page, &file) || file.empty()) return printresult::refused;
        if (run.printToFile) p.outputFile = file;
      }
      const std::string command = plotcommand(l, p, i, j);
      bool ok = true;
      for (int c = 0; c < run.copies; ++c) ok = steps.runpage(command, file);
      if (!ok) return printresult::failed;
    }
  }
  return printresult::done;
}

}  // namespace qb::print

#include <filesystem>

namespace qb::print {

std::string suggestoutputfile(const std::string& documentpath, const std::string& current, int page) {
  if (!current.empty()) return numberfilename(current, page);
  const std::filesystem::path p(documentpath);
  std::string name = p.filename().string();
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return (p.parent_path() / name).string();
}

bool acceptoutputfile(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  const std::filesystem::path p(path);
  const std::filesystem::path folder = p.has_parent_path() ? p.parent_path() : std::filesystem::current_path(ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) return false;
  const std::filesystem::file_status st = std::filesystem::symlink_status(p, ec);
  if (!std::filesystem::exists(st)) return true;
  if (std::filesystem::is_directory(st)) return false;
  return std::filesystem::remove(p, ec) && !ec;
}

}  // namespace qb::print
