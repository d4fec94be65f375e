// Paths split, file kinds by extension and the core's lookups.
#include "buildpaths.h"
#include "ui/common/util/filepaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "core/lang/message.h"
#include "iface/docvars.h"
#include "platform/qt/hooks.h"

namespace {

TEST(FilePaths, PartsOfPaths) {
  // Both kinds of slash separate, and the last of either decides. The folder keeps its final
  // separator, and a path without one gives ".\\". The extension is whatever follows the last
  // point of the whole path, so "/home/a.b/box" gives "b/box".
  struct {
    std::string path, folder, name, ext;
  } cases[] = {
      {"box.qrd", ".\\", "box.qrd", "qrd"},
      {"C:", "C:", "", ""},
      {"C:\\work\\box.qrd", "C:\\work\\", "box.qrd", "qrd"},
      {"/home/a.b/box", "/home/a.b/", "box", "b/box"},  // a point in a folder counts
      {"a/b\\c", "a/b\\", "c", ""},
      {"", ".\\", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(GetFolderPart(c.path), c.folder);
    EXPECT_EQ(GetFileNamePart(c.path), c.name);
    EXPECT_EQ(GetFileExtension(c.path), c.ext);
  }
  // A path made only of separators becomes empty, the root included.
  EXPECT_EQ(StripTrailingSeparators("\\/\\"), "");
  EXPECT_EQ(StripTrailingSeparators("/a/b//"), "/a/b");
  // The name is put in quotes, except when it begins with a space, which returns it unquoted.
  // Quotes inside a quoted name are doubled.
  EXPECT_EQ(QuotedFileNamePart("/x/box.qrd"), "\"box.qrd\"");
  EXPECT_EQ(QuotedFileNamePart("/x/ box.qrd"), " box.qrd");
  // A quote in a name cannot end the command's text early.
  EXPECT_EQ(QuotedFileNamePart("/x/a\"b.qrd"), "\"a\"\"b.qrd\"");
}

TEST(FilePaths, FileKindsByExtension) {
  CKMApp app;
  std::string base;
  // The base is set even when the answer is no: without an extension it is the whole path,
  // otherwise the path with its folder but without the extension.
  EXPECT_FALSE(MatchesDesignFileTypes("/x/box", &base));
  EXPECT_EQ(base, "/x/box");
  EXPECT_TRUE(MatchesDesignFileTypes("/x/box.qrd", &base));
  EXPECT_EQ(base, "/x/box");
  EXPECT_TRUE(MatchesDesignFileTypes("notes.txt", &base));
  EXPECT_TRUE(MatchesDesignFileTypes("drawing.PDF", &base));
  EXPECT_FALSE(MatchesDesignFileTypes("photo.png", &base));
  EXPECT_TRUE(Matches3DModelFileTypes("part.prt", &base));
  // Only the last extension counts, here "3", so a numbered part file does not match. Case is
  // ignored, as "model.StEp" shows.
  EXPECT_FALSE(Matches3DModelFileTypes("part.prt.3", &base));
  EXPECT_TRUE(Matches3DModelFileTypes("model.StEp", &base));
  EXPECT_EQ(GetPreviewKind("a.pdf"), 3);
  EXPECT_EQ(GetPreviewKind("a.Ai"), 3);
  EXPECT_EQ(GetPreviewKind("a.qrd"), 1);
}

TEST(FilePaths, LookupsOnTheSearchPathAndLongNames) {
  CKMApp app;
  std::string found;
  // The installation's start folder is on the search list.
  const std::string start = QB_DATA_DIR "/start";
  std::string any;
  // Takes whichever regular file comes first, so the test does not depend on a certain file being
  // in the folder.
  for (const auto& e : std::filesystem::directory_iterator(start))
    if (e.is_regular_file()) {
      any = e.path().filename().string();
      break;
    }
  ASSERT_FALSE(any.empty());
  EXPECT_TRUE(FindFileOnSearchPath(any, &found));
  EXPECT_NE(found.find(any), std::string::npos) << found;
  EXPECT_FALSE(FindFileOnSearchPath("no-such-file.qrd", &found));
  const std::string given = start + "/" + any;
  EXPECT_TRUE(FindFileOnSearchPath(given, &found));
  // A name that already has its folder comes back unchanged.
  EXPECT_EQ(found, given);
  // Longer than the core's buffers: not found, nothing written past them.
  const std::string longname(5000, 'a');
  EXPECT_FALSE(FindFileOnSearchPath(longname, &found));
  EXPECT_FALSE(FindDirectoryOnSearchPath(longname, &found));
  EXPECT_FALSE(FindTextFileOnSearchPath(longname, &found));
  EXPECT_FALSE(FileExistsOnPath(longname, &found));
}

TEST(FilePaths, CoreNamesOfDesignFiles) {
  CKMApp app;
  // Resolving a name below changes the process's working folder, so the starting one is kept to
  // return to.
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quorbyx-ui-paths";
  std::filesystem::create_directories(folder);
  std::string name;
  // With true as the last argument the file's folder becomes the current one, and the core's name
  // is the file name alone in capitals.
  EXPECT_TRUE(ResolveCoreFileName((folder / "box.qrd").string(), &name, true));
  EXPECT_EQ(name, "BOX.QRD");
  EXPECT_EQ(std::filesystem::current_path(), folder);
  // A web name is returned as it came, with no part cut off and no change of case.
  EXPECT_TRUE(ResolveCoreFileName("HTTP://example.org/a.qrd", &name, false));
  EXPECT_EQ(name, "HTTP://example.org/a.qrd");
  // A quote in the name stays inside the expression.
  EXPECT_TRUE(ResolveCoreFileName((folder / "a\"b.qrd").string(), &name, true));
  EXPECT_EQ(name, "A\"B.QRD");
  EXPECT_FALSE(ResolveCoreFileName("/no/such/folder/box.qrd", &name, false));
  EXPECT_FALSE(DesignFileHasVariable("/no/such/folder/box.qrd", "L"));
  // A design of another folder is read there, whatever folder the core
  // searches.
  const std::filesystem::path design = folder / "VARS.QRD";
  {
    // The block closes and destroys the document before its file is looked at.
    CKMDoc doc;
    doc.settitle("Vars");
    ASSERT_TRUE(doc.OnNewDocument());
    // The group FOLD. is defined before its member, and the member before it gets a value.
    idefinevariable(doc.GetZDoc(), "FOLD.");
    idefinevariable(doc.GetZDoc(), "FOLD.NBASES");
    isetirealvar(doc.GetZDoc(), "FOLD.NBASES", 1.0f);
    ASSERT_TRUE(doc.OnSaveDocument(design.string()));
    doc.OnCloseDocument();
  }
  // Leaves the design's folder, so the lookups below must find the file by its full path and not
  // because it is in the current folder.
  ASSERT_EQ(chdir(here), 0);
  EXPECT_TRUE(DesignFileHasVariable(design.string(), "FOLD.NBASES"));
  // The group exists in the file but this member was never defined; the whole name has to match.
  EXPECT_FALSE(DesignFileHasVariable(design.string(), "FOLD.NFOLDS"));
  clearmsg();
  // Makes sure the process is not working inside the folder that is removed next.
  ASSERT_EQ(chdir(here), 0);
  std::filesystem::remove_all(folder);
}

}  // namespace
