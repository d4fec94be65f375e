#include "app/cmdline.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

bool same(const std::string& a, const char* b) {
  size_t k = 0;
  for (; k < a.size() && b[k] != '\0'; ++k)
    if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k]))) return false;
  return k == a.size() && b[k] == '\0';
}

}  // namespace

void CKMCommandLineInfo::parseparam(const std::string& given, bool isswitch, bool last) {
  std::string param = given;
  // On this system a parameter starting with '/' may be an absolute path:
  // no switch holds a '/', so such a parameter is a plain one.
  if (isswitch && param.find('/') != std::string::npos) {
    param = "/" + param;
    isswitch = false;
  }
  bool own = true;
  if (same(param, "REGSERVER")) regserver_ = 1;
  else if (same(param, "UNREGSERVER")) unregserver_ = 1;
  else if (same(param, "nosplash")) showsplash = false;
  else if (same(param, "showrev")) showrev_ = 1;
  else if (same(param, "rununittests")) unittests_ = 1, showsplash = false;
  else if (same(param, "runthreedtests")) threedtests_ = 1, showsplash = false;
  else if (same(param, "PERFMON")) perfmon_ = 1;
  else own = false;
  if (own) {
    // A file named before a last switch is still opened.
    if (last && command == shellcommand::filenew && !filename.empty()) command = shellcommand::fileopen;
    return;
  }
  const bool keepoff = last && !isswitch && !showsplash;
  const std::string before = filename;
  qb::desk::CommandLineInfo::parseparam(param, isswitch, last);
  if (keepoff) showsplash = false;
  // The documents folder becomes the current folder later in start-up: a
  // relative name must be taken against the folder the program started in.
  if (filename != before && !filename.empty()) {
    std::error_code ec;
    const std::filesystem::path p(filename);
    if (p.is_relative()) {
      const std::filesystem::path full = std::filesystem::absolute(p, ec);
      if (!ec) filename = full.lexically_normal().string();
    }
  }
}
