/*
 * Checks the lock file kept beside a design file: its five-line text, taking and releasing it, and
 * how leftovers and odd files in its place are treated. Parsing is tested on byte strings alone;
 * the other file tests each work in a folder of their own under the temporary directory and remove
 * it at the end. They look at a lock from both sides, through the holder's object and through the
 * query another program would make. The query's return value says whether the check worked, while
 * a separate flag says whether the file is locked.
 */
#include "platform/base/lockfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Removes what an earlier run with the same process id may have left, so each test starts with an
// empty folder.
fs::path freshfolder(const char* name) {
  fs::path dir = fs::temp_directory_path() / (std::string("qb-lock-") + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Binary mode keeps the bytes exact for the comparison; a file that cannot be opened reads as
// empty.
std::string readall(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LockFile, ParsesFiveLinesOrFails) {
  struct Case {
    std::string bytes;
    bool ok;
    const char* owner;
    long long created;
  } cases[] = {
      {"PlenorCAD Lock File\n1.0\nAnna Li\n1700000000\n{ID}\n", true, "Anna Li", 1700000000},
      // Blank lines between fields are skipped, the first two not checked.
      {"whatever\n\n1.0\nBo\n\n42\n{ID}\ntrailing bytes of an older lock\n", true, "Bo", 42},
      {"no final line feed\n1.0\nCy\n7\n{ID}", true, "Cy", 7},
      {"PlenorCAD Lock File\n1.0\nAnna\n", false, "", 0},
      {"PlenorCAD Lock File\n1.0\nAnna\n12\n\n\n", false, "", 0},
      {"", false, "", 0},
  };
  // The second row yields Bo, 42 and {ID} although blank lines stand between them. The fifth row
  // has four fields and then only blank lines, so the fifth field is missing and parsing fails.
  for (const Case& c : cases) {
    qb::lockrecord r;
    std::string message;
    EXPECT_EQ(qb::parselockfile(c.bytes.data(), c.bytes.size(), &r, &message), c.ok) << c.bytes;
    if (c.ok) {
      EXPECT_EQ(r.owner, c.owner);
      EXPECT_EQ(r.created, c.created);
      EXPECT_EQ(r.instance, "{ID}");
    } else {
      EXPECT_EQ(message, "Parsing error");
    }
  }
}

TEST(LockFile, HeldLockIsSeenAndGoneWhenReleased) {
  const fs::path dir = freshfolder("held");
  const std::string design = (dir / "BOX.QRD").string();
  qb::lockrecord mine{"Anna Li", 1700000000, "{01234567-89AB-cdef-0123-456789ABCDEF}"};
  qb::heldlock lock;
  std::string message;
  ASSERT_TRUE(lock.take(design, mine, &message)) << message;
  EXPECT_EQ(lock.path(), design + ".alck");
  EXPECT_EQ(readall(design + ".alck"),
            "PlenorCAD Lock File\n1.0\nAnna Li\n1700000000\n{01234567-89AB-cdef-0123-456789ABCDEF}\n");

  qb::lockrecord seen;
  bool locked = false;
  // The query succeeds and reports a lock even though this same process holds it.
  ASSERT_TRUE(qb::testfilelock(design, &seen, &locked, &message));
  EXPECT_TRUE(locked);
  EXPECT_EQ(seen.owner, "Anna Li");
  EXPECT_EQ(seen.instance, mine.instance);
  // A second taker is refused while the first holds it.
  qb::heldlock other;
  EXPECT_FALSE(other.take(design, mine, &message));
  // Finding the prefix at position 0 means the message starts with it; the rest is not compared.
  EXPECT_EQ(message.rfind("CreateFile error: ", 0), 0u) << message;

  lock.release();
  EXPECT_FALSE(fs::exists(design + ".alck"));
  // With no lock file at all the query still succeeds and reports "not locked".
  ASSERT_TRUE(qb::testfilelock(design, &seen, &locked, &message));
  EXPECT_FALSE(locked);
  fs::remove_all(dir);
}

TEST(LockFile, StaleAndDamagedLocks) {
  const fs::path dir = freshfolder("stale");
  const std::string design = (dir / "BOX.QRD").string();
  // Left behind by a program that ended: nobody holds it.
  std::ofstream(design + ".alck") << "PlenorCAD Lock File\n1.0\nGone\n1\n{X}\n";
  qb::lockrecord seen;
  // Starts as true, so the false expected below must have been written by the call.
  bool locked = true;
  std::string message;
  ASSERT_TRUE(qb::testfilelock(design, &seen, &locked, &message));
  EXPECT_FALSE(locked);
  // Held by someone but only three lines long.
  std::ofstream(design + ".alck", std::ios::trunc) << "PlenorCAD Lock File\n1.0\nGone\n";
  const int fd = ::open((design + ".alck").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // A shared lock on a separate descriptor plays the holder. The file now counts as held, so its
  // text is parsed, and three lines are too few.
  ASSERT_EQ(::flock(fd, LOCK_SH), 0);
  EXPECT_FALSE(qb::testfilelock(design, &seen, &locked, &message));
  EXPECT_FALSE(locked);
  EXPECT_EQ(message, "Parsing error");
  ::close(fd);
  fs::remove_all(dir);
}

// A link or a pipe in the lock file's place is neither written through
// nor waited on.
TEST(LockFile, PlantedLinksAndPipesAreRefused) {
  const fs::path dir = freshfolder("planted");
  const std::string design = (dir / "BOX.QRD").string();
  const fs::path victim = dir / "victim.txt";
  std::ofstream(victim) << "precious";
  fs::create_symlink(victim, design + ".alck");
  qb::heldlock lock;
  std::string message;
  EXPECT_FALSE(lock.take(design, qb::lockrecord{"Anna", 1, "{X}"}, &message));
  // The link's target keeps its content: taking the lock did not truncate or write it.
  EXPECT_EQ(readall(victim), "precious");
  qb::lockrecord seen;
  bool locked = true;
  EXPECT_FALSE(qb::testfilelock(design, &seen, &locked, &message));
  EXPECT_FALSE(locked);
  fs::remove(design + ".alck");
  // Opening a pipe that has no other end can block, so it is part of the check that both calls
  // below return.
  ASSERT_EQ(::mkfifo((design + ".alck").c_str(), 0600), 0);
  EXPECT_FALSE(qb::testfilelock(design, &seen, &locked, &message));
  EXPECT_FALSE(lock.take(design, qb::lockrecord{"Anna", 1, "{X}"}, &message));
  fs::remove_all(dir);
}

TEST(LockFile, OwnerNameIsNeverEmpty) { EXPECT_FALSE(qb::lockownername().empty()); }

}  // namespace
