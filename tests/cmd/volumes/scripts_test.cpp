// The volume scripts run by the local POSIX shell on folders of the test's
// own, as an app's shell would run them on its volume.

#include "cmd/volumes/scripts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/process.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace vorn::cmd {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
};

enum class Stdout { open, closed };

// A volume mounted at <tmp>/vol holding a file, a hidden file, a folder with
// a file, and links that lead off it to <tmp>/outside.
class VolumeScripts : public ::testing::Test {
 protected:
  // The link targets are relative to vol, so they resolve to the outside folder beside it. Their
  // lengths, 10 and 17 characters, are the link sizes the listing test looks for.
  VolumeScripts() {
    dir_.write("vol/a.txt", "hello");
    dir_.write("vol/.hidden", "h");
    dir_.write("vol/sub/b.txt", "bee");
    dir_.write("outside/secret", "secret");
    fs::create_symlink("../outside", dir_.file("vol/out"));
    fs::create_symlink("../outside/secret", dir_.file("vol/secret-link"));
    // Fixed times for the listing lines.
    setTime("vol/a.txt", 600);
    // Must come after sub/b.txt is written, since adding an entry to a folder renews the folder's
    // modification time.
    setTime("vol/sub", 0);
  }

  void setTime(const std::string& relative, time_t seconds) {
    // Sets the access and the modification time alike. ASSERT_EQ needs a function that returns
    // void, which a constructor is not; on failure it leaves only this helper, and the constructor
    // goes on.
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir_.file(relative).c_str(), times, 0), 0);
  }

  std::string mount() const { return dir_.file("vol"); }

  // Runs one script with the mount as $1, the path below it as $2 and the extra arguments from $3
  // on. The input reaches it on standard input, and the time limit ends a script that hangs.
  Outcome run(VolumeOp op, const std::string& mount, const std::string& relative,
              const std::vector<std::string>& extra = {}, const std::string& input = "",
              Stdout stdoutState = Stdout::open) {
    process::Spec spec{.program = "/bin/sh"};
    if (stdoutState == Stdout::closed) {
      // Standard output gone, as when the client broke off.
      spec.args = {"-c", "exec >&-; exec sh -c \"$0\" sh \"$@\"", volumeScript(op)};
    } else {
      // The word after the script becomes $0, so without "sh" here the mount would land in $0 and
      // the other arguments would shift by one.
      spec.args = {"-c", volumeScript(op), "sh"};
    }
    spec.args.insert(spec.args.end(), {mount, relative});
    spec.args.insert(spec.args.end(), extra.begin(), extra.end());
    spec.input = input;
    spec.stdoutMode = process::Output::capture;
    spec.stderrMode = process::Output::capture;
    auto result = process::run(Context().withTimeout(testing::waitLimit), spec);
    return {result.exitCode, result.out};
  }

  bool exists(const std::string& relative) const {
    // Looks at the entry itself without following a link, so a link counts as present whatever has
    // become of its target.
    return fs::exists(fs::symlink_status(dir_.file(relative)));
  }

  // Temporary upload files left in the folder.
  int leftovers(const std::string& relative) const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir_.file(relative))) {
      // A search from position 0 that finds at 0 means the name starts with the prefix.
      if (entry.path().filename().string().rfind(".vorn-upload.", 0) == 0) ++count;
    }
    return count;
  }

  testing::TempDir dir_;
};

TEST_F(VolumeScripts, ListPrintsEveryEntryWithoutFollowingLinks) {
  Outcome listed = run(VolumeOp::list, mount(), "");
  EXPECT_EQ(listed.status, 0);
  // The order of entries is left open, as each fragment is searched for on its own. The time of
  // .hidden and the byte size of a folder depend on the run and the file system, so those records
  // are checked in pieces around them.
  for (const char* line : {"regular file|5|600|a.txt\n", "regular file|1|", "|.hidden\n", "symbolic link|10|",
                           "|out\n", "directory|", "|0|sub\n", "symbolic link|17|"}) {
    EXPECT_NE(listed.out.find(line), std::string::npos) << line << " in\n" << listed.out;
  }
  // Position 0 means the output starts with this record: b.txt holds the 3 bytes "bee".
  EXPECT_EQ(run(VolumeOp::list, mount(), "sub").out.find("regular file|3|"), 0u);
  // An empty folder lists nothing.
  fs::create_directory(dir_.file("vol/empty"));
  EXPECT_EQ(run(VolumeOp::list, mount(), "empty").out, "");
}

TEST_F(VolumeScripts, ExitStatusesTellWhatWasWrong) {
  // Taken as a shell pattern, "v*l" would also match "vxl", and the link to that sibling would
  // seem to stay inside the mount. The script has to compare the mount's name literally and answer
  // 5.
  fs::create_directory(dir_.file("v*l"));
  fs::create_directory(dir_.file("vxl"));
  fs::create_symlink("../vxl", dir_.file("v*l/sibling"));
  struct Case {
    const char* what;
    VolumeOp op;
    std::string mount;
    std::string relative;
    std::vector<std::string> extra;
    int status;
  };
  // Status 3 is for an unusable mount, 4 for a missing path, 5 for one that leaves the volume and
  // 6 for a file where a folder is needed or the reverse. For a write, the relative path is the
  // folder and the extra argument the file name; a delete takes a name and then "-r" or an empty
  // string.
  const Case cases[] = {
      {"list of a missing folder", VolumeOp::list, mount(), "nothing", {}, 4},
      {"list of a file", VolumeOp::list, mount(), "a.txt", {}, 6},
      {"list through a link off the volume", VolumeOp::list, mount(), "out", {}, 5},
      {"a mount that is not there", VolumeOp::list, dir_.file("gone"), "", {}, 3},
      {"a mount that is a file", VolumeOp::list, dir_.file("vol/a.txt"), "", {}, 3},
      {"a mount whose name is a pattern", VolumeOp::list, dir_.file("v*l"), "sibling", {}, 5},
      {"read of a folder", VolumeOp::read, mount(), "sub", {}, 6},
      {"read of a missing file", VolumeOp::read, mount(), "nope.txt", {}, 4},
      {"read through a link off the volume", VolumeOp::read, mount(), "secret-link", {}, 5},
      {"write over a folder", VolumeOp::write, mount(), "", {"sub"}, 8},
      {"write into a file", VolumeOp::write, mount(), "a.txt", {"x"}, 6},
      {"write into a missing folder", VolumeOp::write, mount(), "no/such", {"x"}, 4},
      {"write through a link off the volume", VolumeOp::write, mount(), "out", {"x"}, 5},
      {"delete without a name", VolumeOp::remove, mount(), "", {"", ""}, 9},
      {"delete of a missing file", VolumeOp::remove, mount(), "", {"nope", ""}, 4},
      {"delete of a folder without -r", VolumeOp::remove, mount(), "", {"sub", ""}, 11},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.op, c.mount, c.relative, c.extra).status, c.status) << c.what;
  }
  // The refused write and delete aimed at sub must leave its contents alone.
  EXPECT_TRUE(exists("vol/sub/b.txt"));
}

// For the mount "/", the first slash is cut from the test folder's absolute path, because the
// script takes the path relative to the mount.
TEST_F(VolumeScripts, ReadGivesTheFileAndARootMountWorks) {
  EXPECT_EQ(run(VolumeOp::read, mount(), "sub/b.txt").out, "bee");
  // The mount "/" holds every absolute path.
  Outcome fromRoot = run(VolumeOp::read, "/", mount().substr(1) + "/a.txt");
  EXPECT_EQ(fromRoot.status, 0);
  EXPECT_EQ(fromRoot.out, "hello");
}

TEST_F(VolumeScripts, WriteReplacesTheTargetOnlyWithTheWholeFile) {
  // The data ended by the count of its bytes; then no data at all.
  EXPECT_EQ(run(VolumeOp::write, mount(), "sub", {"b.txt"}, "new bee" + uploadEnding(7)).status, 0);
  // The 7 announced bytes and nothing of the ending may reach the file.
  EXPECT_EQ(dir_.read("vol/sub/b.txt"), "new bee");
  EXPECT_EQ(run(VolumeOp::write, mount(), "", {"empty.txt"}, uploadEnding(0)).status, 0);
  EXPECT_EQ(dir_.read("vol/empty.txt"), "");
  // A link of the target's name is replaced, its target left alone.
  EXPECT_EQ(run(VolumeOp::write, mount(), "", {"secret-link"}, "mine" + uploadEnding(4)).status, 0);
  EXPECT_EQ(dir_.read("outside/secret"), "secret");
  EXPECT_FALSE(fs::is_symlink(dir_.file("vol/secret-link")));

  // Fewer bytes than the count, no count after many bytes or after few, or
  // a client that is gone: nothing moves.
  for (const std::string& input : {"hel" + uploadEnding(5), std::string(100, 'x'), std::string("hel")}) {
    // "hel" brings 3 of the 5 announced bytes; the other two inputs carry no ending. An upload cut
    // off on the way thus cannot pass for a short but complete file.
    EXPECT_EQ(run(VolumeOp::write, mount(), "", {"a.txt"}, input).status, 12) << input;
  }
  // The data is complete here, so it is the closed standard output alone that makes the script
  // give up with status 10.
  EXPECT_EQ(run(VolumeOp::write, mount(), "", {"a.txt"}, "cut" + uploadEnding(3), Stdout::closed).status, 10);
  EXPECT_EQ(dir_.read("vol/a.txt"), "hello");
  // Finished and refused writes alike must clear away their temporary file.
  EXPECT_EQ(leftovers("vol"), 0);
  EXPECT_EQ(leftovers("vol/sub"), 0);
}

TEST_F(VolumeScripts, DeleteRemovesFilesFoldersWithRAndLinksAsLinks) {
  EXPECT_EQ(run(VolumeOp::remove, mount(), "", {"a.txt", ""}).status, 0);
  EXPECT_FALSE(exists("vol/a.txt"));
  EXPECT_EQ(run(VolumeOp::remove, mount(), "", {"sub", "-r"}).status, 0);
  EXPECT_FALSE(exists("vol/sub"));
  // The link points to a folder but needs no "-r", because the link itself is deleted and not what
  // it leads to.
  EXPECT_EQ(run(VolumeOp::remove, mount(), "", {"out", ""}).status, 0);
  EXPECT_FALSE(exists("vol/out"));
  EXPECT_EQ(dir_.read("outside/secret"), "secret");
}

// Statuses 5 and 11 are the scripts' own, as in the table of refusals above. 127 is what a shell
// gives for a command it cannot find, so it gets the general message with the number.
TEST(VolumeExitMessage, NamesKnownStatusesAndShowsOthers) {
  EXPECT_EQ(volumeExitMessage(5), "the path must stay inside the volume");
  EXPECT_EQ(volumeExitMessage(11), "that is a folder: pass -r to delete it with everything in it");
  EXPECT_EQ(volumeExitMessage(127), "the app answered with exit status 127");
}

}  // namespace
}  // namespace vorn::cmd
