// A workspace file written with the raw writer: a one-record item stream and
// whatever areas the body writes; and the file's bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/model/work.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wslayout.h"
#include "core/ws/wsrecords.h"

inline void makerawwsfile(const std::string& path, const std::function<void()>& body) {
  clearmsg();
  zwsstate* s = createwsfile(nullptr, path.c_str(), "T.QRD", nullptr, 0, nullptr, false, false);
  ASSERT_NE(s, nullptr) << std::string(gwork->messagecode, 6);
  resetwswrite(s);
  const uint8_t rec[3] = {236, 0, 1};
  wswriterecord(rec, 3);
  setwstocentry(nullptr, kWsKeyRecords, 0);
  setwstocentry(nullptr, kWsKeyRecords, 1);
  body();
  endwswrite();
  closewsfile(&s);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
}

inline std::vector<uint8_t> readwsbytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
