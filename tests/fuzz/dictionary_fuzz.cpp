// Reads arbitrary bytes as a dictionary file (and as a multiple translation
// list), looks phrases up, writes the dictionary back and reads it again:
// bad headers, long or binary lines and missing translations stop or pass
// cleanly, inside the buffers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/lang/consoleline.h"
#include "core/lang/dictionaries.h"
#include "core/lang/message.h"
#include "core/model/work.h"

namespace {

void discard(const uint8_t*, int) {}


// A folder of its own: names are looked up without regard to case, which
// reads the folder.
std::string folder() {
  char tmpl[] = "/tmp/dictionary_fuzz_XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  return dir != nullptr ? std::string(dir) : std::string("/tmp");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = folder();
  static const std::string path = dir + "/IN.DIC";
  static const std::string textpath = dir + "/IN.TXT";
  static const std::string back = dir + "/BACK.DIC";
  if (gwork == nullptr) {
    initcore();
    latedefaults();
    setconsolesink(discard);
  }
  const bool textfile = size > 0 && (data[0] & 1) != 0;
  const std::string& file = textfile ? textpath : path;
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  resetdictionaries();
  clearmsg();
  gdictionary.mainfile = file;
  gdictionary.listfile = file;
  readdictionaries(0);
  clearmsg();
  if (gdictionary.main != nullptr) {
    // Every phrase read is found again for its own file.
    for (const zphrase* p = gdictionary.main->first; p != nullptr; p = p->next) {
      std::string phrase = p->phrase;
      zphrase* found = nullptr;
      if (!lookupphrase(1, 1, p->filename.c_str(), 1, &found, &phrase)) __builtin_trap();
      if (p->hash < 1 || p->hash > kDictBuckets) __builtin_trap();
    }
    std::string unknown = "never in the file";
    zphrase* found = nullptr;
    lookupphrase(1, 1, "NONE.CMD", 3, &found, &unknown);
    gdictionary.mainfile = back;
    writedictionaries();
    clearmsg();
    resetdictionaries();
    gdictionary.mainfile = back;
    readdictionaries(0);
    clearmsg();
  }
  resetdictionaries();
  std::remove(file.c_str());
  std::remove(back.c_str());
  return 0;
}
