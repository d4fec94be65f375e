// Directories of library files, entries opened through the FILE keyword, and
// file kinds read through the search list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/filetype.h"
#include "core/model/searchlist.h"
#include "core/model/work.h"
#include "korvid/settings.h"
#include "platform/base/paths.h"

namespace {

// Works on real files in a temporary folder. Message, command state and search list are shared by
// the whole process, so setup saves the list and clears the rest, and teardown restores the list
// before the next test.
class LibraryDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearmsg();
    clearcmdstate();
    saved_ = getsearchlist();
    setsearchlist(nullptr);
    // Must be a writable array: mkdtemp replaces the six X characters in place with the name it
    // chose.
    char tmpl[] = "/tmp/librarydirXXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // The saved list is put back before the test's own list is freed, so the current list never
    // points at freed entries.
    zsearchentry* list = getsearchlist();
    setsearchlist(saved_);
    iclearsearch_impl(&list);
    clearcmdstate();
    clearmsg();
    std::filesystem::remove_all(dir_);
  }
  // A library container whose directory (table entry 6) names count
  // entries "E<n>.CMD" (after folder) at positions 1000 + n.
  std::string writelibrary(const std::string& name, int count, const std::string& folder = "") {
    // Three blocks of zeros: header, directory, and one more. The zeros also end each entry name,
    // so only its characters are copied.
    std::vector<uint8_t> bytes(3 * kBlockSize, 0);
    std::memcpy(bytes.data(), "I-code LB ", 10);
    // Stored high byte first: 1100 becomes 4 and 76, as 4 x 256 + 76 = 1100.
    bytes[12] = 1100 >> 8;
    bytes[13] = 1100 & 0xff;
    auto put32 = [&bytes](size_t at, int32_t v) {
      // Writes 32 bits with the high byte first, so 1004 becomes 0, 0, 3, 236.
      for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    size_t at = kBlockSize;  // the directory in block 2
    for (int n = 1; n <= count; ++n) {
      const std::string entry = folder + "E" + std::to_string(n) + ".CMD";
      std::memcpy(bytes.data() + at, entry.data(), entry.size());
      // Skips the zero after the name; the four bytes of the position follow. "E1.CMD" thus takes
      // 6 + 1 + 4 = 11 bytes.
      at += entry.size() + 1;
      put32(at, 1000 + n);
      at += 4;
    }
    bytes[14] = 0;
    bytes[15] = 6;
    // Addresses count blocks from 1: the directory in block 2 has address 2 x kBlockSize, though
    // it lies kBlockSize bytes into the file. The second value is the end of the used part.
    put32(16, 2 * kBlockSize);
    put32(20, 2 * kBlockSize + static_cast<int32_t>(at - kBlockSize));
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  void listfolder(int32_t kind) {
    zsearchentry* list = getsearchlist();
    addsearchentry((qb::fromsyspath(dir_) + "\\").c_str(), "", kind, &list, false);
    setsearchlist(list);
  }
  // Reading the code also clears the message, so a second call gives six blanks. A test must ask
  // once after each step it wants to judge.
  std::string code() {
    const std::string c = msgok() ? "      " : std::string(gwork->messagecode, 6);
    clearmsg();
    return c;
  }
  zsearchentry* saved_ = nullptr;
  std::string dir_;
};

TEST_F(LibraryDirTest, ThirtySecondKeyStartsASecondBlockAndEveryEntryIsFound) {
  const std::string path = writelibrary("BIG.LIB", 32);
  const uint8_t fc = getfilecode(kFileBlockRead, kCmdFileRead, path.c_str(), "");
  ASSERT_NE(fc, 0) << code();
  loadlibrarydirectory(fc);
  ASSERT_EQ(code(), "      ");
  // A directory block holds 31 keys, so 32 entries fill one block and put a single key in the
  // next.
  const zlibdirblock* d = librarydirectory(fc);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->count, 31);
  ASSERT_NE(d->next, nullptr);
  EXPECT_EQ(d->next->count, 1);
  // The halving search reaches every place of a block.
  for (int n = 1; n <= 32; ++n) {
    int32_t position = 0;
    // The folder in front of the wanted name plays no part; the file name alone is matched.
    findinlibrary(fc, ("C:\\ANY\\E" + std::to_string(n) + ".CMD").c_str(), &position);
    EXPECT_EQ(code(), "      ") << n;
    EXPECT_EQ(position, 1000 + n) << n;
  }
  // Starting at 7 shows that a failed search sets the position to 0 instead of leaving it alone.
  int32_t position = 7;
  findinlibrary(fc, "E33.CMD", &position);
  EXPECT_EQ(code(), "UFANEX");
  EXPECT_EQ(position, 0);
  forgetfilecode(fc);
}

TEST_F(LibraryDirTest, EntriesStoredWithAFolderAreFoundByTheirFileName) {
  const std::string path = writelibrary("DEEP.LIB", 3, "SRC\\");
  const uint8_t fc = getfilecode(kFileBlockRead, kCmdFileRead, path.c_str(), "");
  ASSERT_NE(fc, 0) << code();
  for (const char* name : {"E2.CMD", "OTHER:E2.CMD"}) {
    int32_t position = 0;
    // The directory was not loaded beforehand; the search does that itself when it is first
    // needed.
    findinlibrary(fc, name, &position);
    EXPECT_EQ(code(), "      ") << name;
    EXPECT_EQ(position, 1002) << name;
  }
  forgetfilecode(fc);
}

// A library's code, once the library is done with, goes to the next file
// opened: that file's entries are the ones found, never the first library's.
TEST_F(LibraryDirTest, ACodeHandedOutAgainFindsTheEntriesOfItsNewFile) {
  const std::string big = writelibrary("BIG.LIB", 32);
  const std::string small = writelibrary("SMALL.LIB", 5);
  const uint8_t fc = getfilecode(kFileBlockRead, kCmdFileRead, big.c_str(), "");
  ASSERT_NE(fc, 0) << code();
  int32_t position = 0;
  findinlibrary(fc, "E9.CMD", &position);
  ASSERT_EQ(code(), "      ");
  EXPECT_EQ(position, 1009);
  forgetfilecode(fc);
  const uint8_t again = getfilecode(kFileBlockRead, kCmdFileRead, small.c_str(), "");
  // The test depends on getting the same code again, since only then could the old directory be
  // mistaken for the new one.
  ASSERT_EQ(again, fc) << code() << ": the first free code is handed out";
  // E9 exists in the big library but not in the small one, so a directory left over from before
  // would give 1009 here.
  findinlibrary(again, "E9.CMD", &position);
  EXPECT_EQ(code(), "UFANEX");
  EXPECT_EQ(position, 0);
  findinlibrary(again, "E4.CMD", &position);
  EXPECT_EQ(code(), "      ");
  EXPECT_EQ(position, 1004);
  ASSERT_NE(librarydirectory(again), nullptr);
  EXPECT_EQ(librarydirectory(again)->count, 5);
  forgetfilecode(again);
  EXPECT_EQ(librarydirectory(again), nullptr) << "the directory goes with its file";
}

TEST_F(LibraryDirTest, EntryOfTheLibraryTheFileKeywordNames) {
  writelibrary("PARTS.LIB", 5);
  listfolder(kSearchIcode);
  gwork->parsedcmd.cmdcode = VERB_EXECUTE;
  const char* lib = "PARTS.LIB";
  // Builds the command as if it had been parsed: the text is pushed first, then closed as the
  // value of the FILE keyword.
  pushcmdtext(lib, static_cast<int>(std::strlen(lib)));
  closekeyword(KEY_FILE);
  uint8_t fc = 0;
  int32_t position = 0;
  openlibraryentry("E4.CMD", &fc, &position);
  ASSERT_EQ(code(), "      ");
  EXPECT_NE(fc, 0);
  EXPECT_EQ(position, 1004);
  forgetfilecode(fc);
  // A failed lookup hands back code 0, so there is no code for the caller to release.
  openlibraryentry("E9.CMD", &fc, &position);
  EXPECT_EQ(code(), "UFANEX");
  EXPECT_EQ(fc, 0);
  clearcmdstate();
  // With the command state cleared no keyword names a library, which is reported differently from
  // a missing entry.
  openlibraryentry("E4.CMD", &fc, &position);
  EXPECT_EQ(code(), "UIDMIS");
}

TEST_F(LibraryDirTest, FileKindThroughTheSearchList) {
  // A short old-format workspace file in a listed folder, named bare.
  {
    std::ofstream out(dir_ + "/OLD.WSP", std::ios::binary);
    // The length is given because the bytes begin with a zero, which would end an ordinary string
    // at once. Leaving the scope closes the file before it is read.
    out.write("\0\1\0\3", 4);
  }
  zsearchentry* list = nullptr;
  addsearchentry((qb::fromsyspath(dir_) + "\\").c_str(), "", kSearchText, &list, false);
  EXPECT_EQ(getfiletypebyname(list, "OLD.WSP"), FILETYPE_OLDWORKSPACE);
  EXPECT_EQ(code(), "      ");
  EXPECT_EQ(getsearchlist(), nullptr);  // the current list is put back
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/OLD.WSP"));
  // A missing file gives kind 0 together with a message, so the two results can be told apart.
  EXPECT_EQ(getfiletypebyname(list, "NONE.WSP"), 0);
  EXPECT_EQ(code(), "UFANEX");
  iclearsearch_impl(&list);
}

}  // namespace
