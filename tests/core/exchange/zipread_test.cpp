// Zip archives: sanitised entry names, lookups, extraction to files, handles
// and memory, and the refusals that keep damaged or hostile archives harmless.
#include "core/exchange/zipread.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korvid/zaearchive.h"
#include "tests/core/scratchdir.h"

namespace {

namespace fs = std::filesystem;

// One entry for makezip to write. The meaning of external depends on madeby: MS-DOS attributes sit
// in the low byte, a Unix mode in the upper 16 bits. The extra field goes into the local header
// only, and a null password means no encryption.
struct member {
  std::string name;
  std::string data;
  uint32_t external = 0;
  int madeby = 0;  // 0 MS-DOS, 3 Unix
  std::string localextra = {};
  const char* password = nullptr;
};

std::string makezip(const std::string& name, const std::vector<member>& members) {
  const std::string path = scratchdir("zipread") + "/" + name;
  zipFile z = zipOpen64(path.c_str(), 0);
  EXPECT_NE(z, nullptr);
  for (const member& m : members) {
    zip_fileinfo fi{};
    // The fields run from seconds to year and months count from 0, so this is noon on 15 June
    // 2020.
    fi.tmz_date = {0, 0, 12, 15, 5, 2020};
    fi.external_fa = m.external;
    uLong crc = 0;
    // The encryption header is written before the data and includes check bytes from the CRC, so
    // the CRC must be known in advance. Plain entries can pass 0.
    if (m.password != nullptr) crc = crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), m.data.size());
    // The version field holds the host system in its high byte and the format version, 20 for 2.0,
    // in the low one. A Unix entry gives 3 << 8 | 20 = 788. The negative window size asks for raw
    // deflate data, as zip entries need.
    EXPECT_EQ(zipOpenNewFileInZip4(z, m.name.c_str(), &fi, m.localextra.empty() ? nullptr : m.localextra.data(),
                                   static_cast<uInt>(m.localextra.size()), nullptr, 0, nullptr, Z_DEFLATED, 6, 0,
                                   -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, m.password, crc,
                                   static_cast<uLong>(m.madeby << 8 | 20), 0),
              ZIP_OK);
    if (!m.data.empty()) zipWriteInFileInZip(z, m.data.data(), static_cast<unsigned>(m.data.size()));
    zipCloseFileInZip(z);
  }
  zipClose(z, nullptr);
  return path;
}

std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The letters advance by 15 places each step, since 7919 % 26 is 15, so the text starts a, p, e.
// It is the same on each call, which lets tests call it again for the expected content.
std::string big() {
  std::string s;
  for (int i = 0; i < 40000; ++i) s.push_back(static_cast<char>('a' + (i * 7919) % 26));
  return s;
}

// The order matters, because tests use positions directly: 4 is the folder, 5 Big.bin, 6
// Readme.TXT, 8 the timed entry. Add new entries at the end, and update the expected count of 10.
std::vector<member> sample() {
  std::string ut = "UT";
  // This is the extended timestamp field: a length of 5 in two bytes, then flag 1 for modification
  // time only, then four bytes of time. The explicit length of 3 keeps the zero byte, which would
  // otherwise end the string.
  ut += std::string("\x05\x00\x01", 3);
  const uint32_t t = 1600000000;
  ut.append(reinterpret_cast<const char*>(&t), 4);
  return {
      {"../../x.txt", "one"},
      {"../x.txt", "two"},
      {"C:\\a\\b.txt", "three"},
      {"a/../../b", "four"},
      {"Folder/", "", 0x10},
      {"Big.bin", big()},
      {"Readme.TXT", "read me"},
      {"link", "/etc/passwd", 0120777u << 16, 3},
      {"ut.txt", "timed", 0, 0, ut},
      {"secret.txt", "hidden words", 0, 0, "", "pw"},
  };
}

class Zip : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = makezip("sample.zip", sample());
    h_ = openzip(path_.c_str(), 0, kZipFileName, nullptr);
    ASSERT_NE(h_, nullptr);
  }
  void TearDown() override { closezip(h_); }
  // The starting value -2 differs from the -1 a failed lookup stores, so an index that was never
  // written can be told apart.
  int find(const char* name) {
    int index = -2;
    EXPECT_EQ(findzipitem(h_, name, false, &index, nullptr), kZipOk) << name;
    return index;
  }
  std::string path_;
  zziphandle* h_ = nullptr;
};

}  // namespace

TEST(ZipNames, Sanitised) {
  // A parent step removes whatever stands before it, as "a/../../b" gives "b". Drive prefixes and
  // leading slashes go too, backslashes stay, and a name can end up empty.
  const std::pair<const char*, const char*> cases[] = {
      {"../../x.txt", "x.txt"}, {"../x.txt", "x.txt"},     {"C:\\a\\b.txt", "a\\b.txt"}, {"a/../../b", "b"},
      {"/etc/passwd", "etc/passwd"}, {"a/b/c.txt", "a/b/c.txt"}, {"x:/y:/../z", "z"},       {"a/..", ""},
  };
  for (const auto& c : cases) {
    char out[260];
    sanitisezipname(c.first, out, sizeof out);
    EXPECT_STREQ(out, c.second) << c.first;
  }
}

TEST_F(Zip, ListsEntriesWithCountAttributesAndTimes) {
  zzipentry e;
  // Index -1 asks about the archive as a whole: the index field returns the number of entries and
  // the name is empty.
  ASSERT_EQ(getzipitem(h_, -1, &e), kZipOk);
  EXPECT_EQ(e.index, 10);
  EXPECT_STREQ(e.name, "");
  const char* names[] = {"x.txt", "x.txt", "a\\b.txt", "b", "Folder/", "Big.bin", "Readme.TXT", "link"};
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(getzipitem(h_, i, &e), kZipOk);
    EXPECT_STREQ(e.name, names[i]);
  }
  ASSERT_EQ(getzipitem(h_, 4, &e), kZipOk);  // going back
  EXPECT_TRUE(e.attributes & kZipFolder);
  ASSERT_EQ(getzipitem(h_, 5, &e), kZipOk);
  EXPECT_EQ(e.uncompressedsize, 40000);
  EXPECT_FALSE(e.attributes & kZipFolder);
  // Valid positions are 0 to 9, so 10 is the first one past the end, and -2 lies below the special
  // -1.
  EXPECT_EQ(getzipitem(h_, 10, &e), kZipBadArgs);
  EXPECT_EQ(getzipitem(h_, -2, &e), kZipBadArgs);
  // Only the modification time comes from the extended stamp.
  ASSERT_EQ(getzipitem(h_, 8, &e), kZipOk);
  // File times count 100-nanosecond units from 1601, so the Unix seconds are multiplied by ten
  // million and the gap to 1970 is added. The stamp falls in September 2020 and the entry's
  // ordinary date in June, so the inequality below can tell them apart.
  EXPECT_EQ(e.modificationtime, 1600000000ULL * 10000000ULL + 116444736000000000ULL);
  EXPECT_EQ(e.accesstime, e.creationtime);
  EXPECT_NE(e.accesstime, e.modificationtime);
  EXPECT_GT(e.accesstime, 0u);
}

TEST_F(Zip, FindsByNameWithOrWithoutCase) {
  int index = -2;
  zzipentry e;
  EXPECT_EQ(findzipitem(h_, "readme.txt", true, &index, &e), kZipOk);
  EXPECT_EQ(index, 6);
  EXPECT_STREQ(e.name, "Readme.TXT");
  // A miss resets both the index and the entry to -1, so the 6 from the search before cannot be
  // mistaken for a result.
  EXPECT_EQ(findzipitem(h_, "readme.txt", false, &index, &e), kZipNoEntry);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(e.index, -1);
  EXPECT_EQ(zipresult(), kZipNoEntry);
  EXPECT_EQ(find("Big.bin"), 5);
}

TEST_F(Zip, ExtractsToFilesFoldersHandlesAndMemory) {
  const std::string dir = scratchdir("zipread") + "/out";
  fs::create_directories(dir);
  // The folder sub does not exist yet, so extraction has to create it.
  EXPECT_EQ(unzipitem(h_, find("Readme.TXT"), const_cast<char*>((dir + "/sub/r.txt").c_str()), 0, kZipFileName),
            kZipOk);
  EXPECT_EQ(readfile(dir + "/sub/r.txt"), "read me");
  // A relative target lies below the folder that was current at the opening.
  const fs::path before = fs::current_path();
  // The current folder is changed only around the opening and restored before extracting. The
  // relative names below can reach dir only if the handle remembered it.
  fs::current_path(dir);
  zziphandle* here = openzip(path_.c_str(), 0, kZipFileName, nullptr);
  fs::current_path(before);
  ASSERT_NE(here, nullptr);
  EXPECT_EQ(unzipitem(here, 4, const_cast<char*>("made/folder"), 0, kZipFileName), kZipOk);
  EXPECT_TRUE(fs::is_directory(dir + "/made/folder"));
  EXPECT_EQ(unzipitem(here, 0, const_cast<char*>("../escape.txt"), 0, kZipFileName), kZipWriteFailed);
  EXPECT_FALSE(fs::exists(scratchdir("zipread") + "/escape.txt"));
  closezip(here);

  const std::string h = dir + "/handle.bin";
  int fd = ::open(h.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_EQ(unzipitem(h_, find("Big.bin"), &fd, 0, kZipHandle), kZipOk);
  ::close(fd);
  EXPECT_EQ(readfile(h), big());

  // 40000 bytes in blocks of 16384 take three calls: two full blocks, then 7232 bytes. Repeating
  // the same index continues where the last call stopped, and zipmemorycount gives the bytes of
  // the latest call. The limit of five ends the loop if the entry never finishes.
  std::vector<char> block(16384);
  std::string got;
  std::vector<int32_t> results;
  for (int i = 0; i < 5; ++i) {
    const int32_t r = unzipitem(h_, 5, block.data(), static_cast<int>(block.size()), kZipMemory);
    results.push_back(r);
    got.append(block.data(), static_cast<size_t>(zipmemorycount(h_)));
    if (r != kZipMoreData) break;
  }
  EXPECT_EQ(results, (std::vector<int32_t>{kZipMoreData, kZipMoreData, kZipOk}));
  EXPECT_EQ(got, big());
  EXPECT_EQ(unzipitem(h_, 5, block.data(), 10, 4), kZipBadArgs);
}

TEST_F(Zip, NeverFollowsLinks) {
  const std::string dir = scratchdir("zipread") + "/links";
  fs::create_directories(dir + "/real");
  EXPECT_EQ(unzipitem(h_, find("link"), const_cast<char*>((dir + "/link").c_str()), 0, kZipFileName),
            kZipWriteFailed);
  // symlink_status looks at the link itself. Plain exists would follow it and miss a link whose
  // target is absent.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir + "/link")));
  // An existing target that is a link, or a link among its folders.
  const std::string victim = dir + "/real/victim.txt";
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, dir + "/to-victim");
  EXPECT_EQ(unzipitem(h_, find("Readme.TXT"), const_cast<char*>((dir + "/to-victim").c_str()), 0, kZipFileName),
            kZipWriteFailed);
  // A relative name never passes through a linked folder below the base.
  fs::create_directory_symlink(dir + "/real", dir + "/via");
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  zziphandle* here = openzip(path_.c_str(), 0, kZipFileName, nullptr);
  fs::current_path(before);
  ASSERT_NE(here, nullptr);
  EXPECT_EQ(unzipitem(here, 6, const_cast<char*>("via/victim.txt"), 0, kZipFileName), kZipWriteFailed);
  closezip(here);
  // Checked after both attempts, so neither the direct link nor the linked folder let a write
  // through.
  EXPECT_EQ(readfile(victim), "keep");
}

TEST_F(Zip, EncryptedEntriesNeedTheirPassword) {
  // The system's unzip add-on is built without decryption: an encrypted
  // entry is refused with or without a password, and nothing comes out.
  std::vector<char> block(64);
  const int secret = find("secret.txt");
  EXPECT_EQ(unzipitem(h_, secret, block.data(), 64, kZipMemory), kZipPassword);
  EXPECT_EQ(zipmemorycount(h_), 0);
  zziphandle* other = openzip(path_.c_str(), 0, kZipFileName, "pw");
  ASSERT_NE(other, nullptr);
  const std::string out = scratchdir("zipread") + "/secret.out";
  // The index found through h_ also fits this handle, since both were opened on the same archive.
  const int32_t r = unzipitem(other, secret, const_cast<char*>(out.c_str()), 0, kZipFileName);
  // Both results pass, so the test also holds where the library can decrypt. In that case the text
  // must be right.
  EXPECT_TRUE(r == kZipPassword || r == kZipOk) << r;
  if (r == kZipOk) {
    EXPECT_EQ(readfile(out), "hidden words");
  }
  closezip(other);
}

TEST(ZipDamage, TruncatedAndUnderstatedArchives) {
  const std::string good = readfile(makezip("good.zip", sample()));
  // The end record of an archive without a comment is 22 bytes long. Cutting 30 removes all of it
  // and the tail of the central directory, so the entries cannot be located.
  const std::string cut = good.substr(0, good.size() - 30);
  EXPECT_EQ(openzip(cut.data(), static_cast<int>(cut.size()), kZipMemory, nullptr), nullptr);
  EXPECT_EQ(zipresult(), kZipOpenFailed);
  EXPECT_EQ(openzip("/nonexistent/a.zip", 0, kZipFileName, nullptr), nullptr);
  EXPECT_EQ(zipresult(), kZipOpenFailed);
  int pipefd[2];
  ASSERT_EQ(::pipe(pipefd), 0);
  // A pipe cannot seek, and reading a zip starts from its end, so it is refused with a result of
  // its own.
  EXPECT_EQ(openzip(&pipefd[0], 0, kZipHandle, nullptr), nullptr);
  EXPECT_EQ(zipresult(), kZipNoSeek);
  ::close(pipefd[0]);
  ::close(pipefd[1]);

  // A large entry that claims to be small, in both its headers: no more than
  // the claim comes out.
  std::string bomb = readfile(makezip("bomb.zip", {{"Big.bin", std::string(1 << 20, 'z')}}));
  const uint32_t claim = 100;
  const size_t local = bomb.find("PK\x03\x04");
  const size_t central = bomb.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  // The uncompressed size is at offset 22 in the local header and 24 in the central one. Changing
  // both keeps them in agreement, so the false size is met during inflation and not as a mismatch
  // between headers.
  std::memcpy(&bomb[local + 22], &claim, 4);
  std::memcpy(&bomb[central + 24], &claim, 4);
  zziphandle* h = openzip(bomb.data(), static_cast<int>(bomb.size()), kZipMemory, nullptr);
  ASSERT_NE(h, nullptr);
  // The block is far larger than the claimed 100 bytes, so the claim is what limits the output,
  // not the buffer.
  std::vector<char> block(1 << 16);
  EXPECT_EQ(unzipitem(h, 0, block.data(), static_cast<int>(block.size()), kZipMemory), kZipInflate);
  EXPECT_LE(zipmemorycount(h), 100);
  const std::string out = scratchdir("zipread") + "/bomb.out";
  EXPECT_EQ(unzipitem(h, 0, const_cast<char*>(out.c_str()), 0, kZipFileName), kZipInflate);
  // A failed extraction must not leave a partial file behind.
  EXPECT_FALSE(fs::exists(out));
  closezip(h);
  zziphandle fake{2, nullptr};
  EXPECT_EQ(getzipitem(&fake, 0, nullptr), kZipNotArchive);
}

TEST(ZipThumbnail, TakenFromTheArchive) {
  const std::string with = makezip("with.zae", {{"model.dae", "<x/>"}, {"thumbnail.jpg", "JPEGDATA"}});
  const std::string without = makezip("without.zae", {{"model.dae", "<x/>"}});
  const std::string dest = scratchdir("zipread") + "/thumb.jpg";
  // The target already exists and is empty, so extraction has to replace its content.
  std::ofstream(dest).close();
  EXPECT_TRUE(extractarchiveentry(with.c_str(), "THUMBNAIL.JPG", dest.c_str()));
  EXPECT_EQ(readfile(dest), "JPEGDATA");
  // The file still holds the picture from the first archive. A failed lookup must remove it, or
  // the old thumbnail would pass for this archive's own.
  EXPECT_FALSE(extractarchiveentry(without.c_str(), "thumbnail.jpg", dest.c_str()));
  EXPECT_FALSE(fs::exists(dest));
}
