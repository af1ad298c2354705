/*
 * Runs the volumes commands ls, cp and rm against a fake platform API and a test sshd, then checks
 * both what they print and what happened to the files. A command first looks up the project, the
 * deployment and its volumes over HTTP, then posts a session and works on the volume through it.
 * The volume is a local temporary folder, so tests prepare and inspect it directly, without the
 * commands. A test whose command gets as far as connecting must set up the session reply before it
 * runs that command; those that expect an earlier refusal leave it out.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <fmt/format.h>

#include "base/files.h"
#include "support/eventually.h"
#include "support/remote_app.h"
#include "support/temp_dir.h"

namespace vorn::cmd {
namespace {

namespace fs = std::filesystem;

using testing::eventually;

// The app "web" has two volumes, mounted at <tmp>/data and <tmp>/data/cache:
// folders of the test, as the test sshd runs as the test's user. A third
// volume belongs to another app, a fourth is not mounted.
class VolumeFilesCmd : public RemoteApp {
 protected:
  VolumeFilesCmd() {
    fs::create_directories(data_ + "/cache");
    fs::create_directories(data_ + "/logs");
    volume_.write("data/report.pdf", "%PDF report");
    volume_.write("data/logs/app.log", "line\n");
    // The lookup routes are optional because some commands are refused before they ask the
    // platform anything.
    fake_.on("GET", "/api/v1/projects/p1/deployments/web")
        .reply(200, R"({"id": "d1", "app_name": "web", "status": "running"})")
        .optional();
    // cache is listed first and with a closing slash on purpose: the tests still expect data to
    // count as the first mount and both paths to be printed without that slash. Doubled braces are
    // how fmt writes a literal brace.
    serveVolumes(fmt::format(R"([
        {{"id": "v2", "name": "cache", "attached_deployment_id": "d1", "mount_path": "{0}/cache/"}},
        {{"id": "v1", "name": "data", "attached_deployment_id": "d1", "mount_path": "{0}"}},
        {{"id": "v3", "name": "other", "attached_deployment_id": "d9", "mount_path": "/srv"}},
        {{"id": "v4", "name": "spare", "attached_deployment_id": null}}])",
                             data_))
        .optional();
    cli_.workingDir(local_.path());
  }

  // The path must begin with a slash, as data_ ends without one: "/logs" gives
  // web:<tmp>/data/logs.
  std::string remote(const std::string& path) const { return "web:" + data_ + path; }

  // The project's volumes as the platform lists them; a later list replaces
  // an earlier one.
  testing::Route& serveVolumes(const std::string& list) {
    return fake_.on("GET", "/api/v1/projects/p1/volumes").reply(200, list);
  }

  // Entries of a local folder whose names hold the text.
  static int entriesHolding(const std::string& folder, const std::string& text) {
    // Matches part of a name, not the whole, so temporary files with a varying ending are counted
    // too. Subfolders are not searched.
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().find(text) != std::string::npos) ++count;
    }
    return count;
  }

  // The methods and paths of the requests so far.
  std::vector<std::string> requestLines() const {
    std::vector<std::string> lines;
    for (const auto& request : fake_.requests()) lines.push_back(request.method + " " + request.path);
    return lines;
  }

  testing::TempDir volume_;
  // Initialised from volume_, so it must stay declared after it.
  std::string data_ = volume_.file("data");
  // The working folder of the commands: relative local names and "." in the tests mean this
  // folder.
  testing::TempDir local_;
};

TEST_F(VolumeFilesCmd, LsListsTheTopFolderOfTheFirstMount) {
  serveSessions();
  // 600 seconds after the epoch is 1970-01-01 00:10 UTC, the time in the expected table. Set it
  // last, since creating an entry in a folder would renew that folder's time.
  timespec times[2] = {{600, 0}, {600, 0}};
  ::utimensat(AT_FDCWD, (data_ + "/logs").c_str(), times, 0);
  ::utimensat(AT_FDCWD, (data_ + "/report.pdf").c_str(), times, 0);
  ::utimensat(AT_FDCWD, (data_ + "/cache").c_str(), times, 0);

  auto result = run({"volumes", "ls", "web"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "TYPE  SIZE  MODIFIED          NAME\n"
            "dir   -     1970-01-01 00:10  cache\n"
            "dir   -     1970-01-01 00:10  logs\n"
            "file  11    1970-01-01 00:10  report.pdf\n");
  // Pins the number and order of requests: the three lookups run twice, then the projects are
  // listed once more before the session is posted, eight requests in all.
  const std::vector<std::string> lookup = {"GET /api/v1/projects", "GET /api/v1/projects/p1/deployments/web",
                                           "GET /api/v1/projects/p1/volumes"};
  std::vector<std::string> expected = lookup;
  expected.insert(expected.end(), lookup.begin(), lookup.end());
  expected.insert(expected.end(), {"GET /api/v1/projects", std::string("POST ") + kSessionsPath});
  EXPECT_EQ(requestLines(), expected);
}

TEST_F(VolumeFilesCmd, CpCopiesBothWaysAndReplacesAnExistingFile) {
  serveSessions();
  volume_.write("data/backup.sql", "old");
  local_.write("backup.sql", "-- new backup\n");
  // The target is a folder, so the file keeps its local name there and replaces the "old" one.
  auto up = run({"volumes", "cp", "backup.sql", remote("/")});
  EXPECT_EQ(up.status, 0) << up.err;
  EXPECT_EQ(up.err, fmt::format("Copied to web:{}/backup.sql\n", data_));
  EXPECT_EQ(volume_.read("data/backup.sql"), "-- new backup\n");

  auto down = run({"volumes", "cp", remote("/report.pdf"), "."});
  EXPECT_EQ(down.status, 0) << down.err;
  EXPECT_EQ(down.err, "Copied to report.pdf\n");
  EXPECT_EQ(local_.read("report.pdf"), "%PDF report");
  // A downloaded file is readable and writable by its owner alone.
  EXPECT_EQ(testing::fileMode(local_.file("report.pdf")), 0600);

  // With "-" as target the content goes to standard output and the "Copied to" line is left out.
  auto toStdout = run({"volumes", "cp", remote("/logs/app.log"), "-"});
  EXPECT_EQ(toStdout.status, 0) << toStdout.err;
  EXPECT_EQ(toStdout.out, "line\n");
  EXPECT_EQ(toStdout.err, "");
}

TEST_F(VolumeFilesCmd, CpUploadsWhatWasReadWhateverSizeTheSourceHas) {
  serveSessions();
  std::string version = files::readIfExists("/proc/version", 1 << 20).value_or("");
  ASSERT_FALSE(version.empty());
  struct Case {
    std::string source;
    std::string input;
    std::string content;
  };
  // Both rows upload to the same target, so the second also has to replace what the first one
  // left. An upload that trusted the reported size of /proc/version would copy nothing.
  const Case cases[] = {
      {"/proc/version", "", version},  // a file of size 0 that holds text
      {"-", "from a pipe\n", "from a pipe\n"},
  };
  for (const Case& c : cases) {
    auto up = run({"volumes", "cp", c.source, remote("/copy")}, c.input);
    EXPECT_EQ(up.status, 0) << c.source << ": " << up.err;
    EXPECT_EQ(files::readIfExists(data_ + "/copy", 1 << 20).value_or("no file"), c.content) << c.source;
  }
}

// An upload from "-" takes standard input as the file's whole content: one
// that can give no input is refused before anything is sent and the file
// stays as it was; one that is empty makes an empty file.
TEST_F(VolumeFilesCmd, AnUploadFromStandardInputTakesOnlyWhatCanBeRead) {
  serveSessions();
  std::string writeOnlyFile = local_.write("sink", "");
  const std::string whatToDo =
      " — give the data on a pipe or from a file (< file), or name a local file in place of -\n";
  struct Case {
    std::string shape;
    std::string redirection;  // none: the runner's pipe, holding the input
    std::string input;
    std::string err;  // none: copied
    std::string content;
  } cases[] = {
      {"closed", "0<&-", "", "it was closed when vornctl started", "kept data"},
      {"write-only /dev/null", "0>/dev/null", "", "it is open for writing only", "kept data"},
      {"write-only file", "0>" + writeOnlyFile, "", "it is open for writing only", "kept data"},
      {"folder", "0<" + local_.path(), "", "it is a folder", "kept data"},
      {"/dev/null", "0</dev/null", "", "", ""},
      {"an empty pipe", "", "", "", ""},
      {"a pipe with bytes", "", "piped\n", "", "piped\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    // Put back for every row, so a refusal shows as "kept data" and an empty input as an empty
    // file.
    volume_.write("data/f.txt", "kept data");
    // Each row has a runner of its own, so a redirection cannot carry over to the next; it
    // therefore has to be signed in and told the project again.
    testing::CliRunner cli;
    signIn(cli, fake_);
    cli.workingDir(local_.path());
    if (!c.redirection.empty()) cli.redirect(c.redirection);
    // Counted after signing in, so that only requests of the copy itself can raise it.
    std::size_t requestsBefore = fake_.requests().size();
    auto result = cli.run({"volumes", "cp", "-", remote("/f.txt"), "--project", "shop"}, c.input);
    if (c.err.empty()) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.err, fmt::format("Copied to web:{}/f.txt\n", data_));
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "Error: standard input cannot be read: " + c.err + whatToDo);
      EXPECT_EQ(fake_.requests().size(), requestsBefore) << "nothing is sent";
    }
    EXPECT_EQ(volume_.read("data/f.txt"), c.content);
  }
  EXPECT_EQ(entriesHolding(data_, ".vorn-upload."), 0);
}

TEST_F(VolumeFilesCmd, AnUploadOfAFileThatChangesMeanwhileReplacesNothing) {
  volume_.write("data/notes.txt", "kept");
  std::string source = local_.write("notes.txt", "first");
  // Takes the place of serveSessions, because this test needs its own code to run when the session
  // is requested. The guest must exist before the command starts, as the handler uses it.
  guest_ = std::make_unique<testing::Guest>();
  fake_.on("POST", kSessionsPath).respond([&](const testing::RecordedRequest& r) {
    // Once the copy has opened the file, before any of it is sent.
    local_.write("notes.txt", "second, longer");
    return guest_->sessionReply(r);
  });
  auto up = run({"volumes", "cp", source, remote("/notes.txt")});
  EXPECT_EQ(up.status, 1);
  EXPECT_EQ(up.err, "Error: the file changed while it was copied; nothing was replaced\n");
  EXPECT_EQ(volume_.read("data/notes.txt"), "kept");
  EXPECT_EQ(entriesHolding(data_, ".vorn-upload."), 0);
}

TEST_F(VolumeFilesCmd, LinksWhoseTargetsEndInALineFeedStayOnTheVolume) {
  serveSessions();
  // evil and evil-file lead off the volume; the links lead to those names
  // with a line feed after them, which are not there.
  volume_.write("outside/secret", "secret");
  fs::create_symlink("../outside", data_ + "/evil");
  fs::create_symlink("../outside/secret", data_ + "/evil-file");
  // If the line feed got lost on the way, as shell command substitution drops trailing ones, this
  // link would resolve to evil and so to the folder outside. Kept intact, the target does not
  // exist and each command must fail.
  fs::create_symlink(data_ + "/evil\n", data_ + "/folder-link");
  fs::create_symlink("evil-file\n", data_ + "/file-link");
  local_.write("mine.txt", "mine");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"volumes", "ls", remote("/folder-link")}, "Error: no such file or folder\n"},
      {{"volumes", "cp", remote("/file-link"), "-"}, "Error: no such file or folder\n"},
      {{"volumes", "cp", "mine.txt", remote("/folder-link/")}, "Error: not a folder, or not a file\n"},
      {{"volumes", "rm", remote("/folder-link/secret")}, "Error: not a folder, or not a file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    auto result = run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
  // Looks past the messages at the effect: rm has not deleted the file outside, and cp has not put
  // mine.txt beside it.
  EXPECT_EQ(files::readIfExists(volume_.file("outside/secret"), 1 << 20).value_or("deleted"), "secret");
  EXPECT_FALSE(fs::exists(volume_.file("outside/mine.txt")));
}

TEST_F(VolumeFilesCmd, FailedCopiesLeaveNoFileBehind) {
  serveSessions();
  auto missing = run({"volumes", "cp", remote("/nothing.pdf"), "."});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Error: no such file or folder\n");
  // Matching part of the name also catches a leftover nothing.pdf.vornctl-part.
  EXPECT_EQ(entriesHolding(local_.path(), "nothing.pdf"), 0);

  local_.write("logs", "a file named like the remote folder");
  // Copied into the top folder, the file would land on data/logs, which is a folder with content.
  // It must be refused, not replaced.
  auto overFolder = run({"volumes", "cp", "logs", remote("/")});
  EXPECT_EQ(overFolder.err, "Error: a folder with that name exists already\n");
  EXPECT_EQ(volume_.read("data/logs/app.log"), "line\n");
}

TEST_F(VolumeFilesCmd, RefusesBadPathsBeforeAnyConnection) {
  const std::string kOneSide = "Error: one side must be <app>:<path> and the other a local file or -\n";
  // Exists so that the rows using it fail for their other argument and not for a missing source.
  local_.write("a.txt", "a");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string err;
  };
  // Standard input has no name to keep, so "-" needs a full target. A relative remote path is
  // refused because two mounts make it ambiguous, and rm wants a path even though ls does without
  // one.
  const Case cases[] = {
      {{"volumes", "cp", "a.txt", "b.txt"}, "", kOneSide},
      {{"volumes", "cp", remote("/a"), remote("/b")}, "", kOneSide},
      {{"volumes", "cp", "-", remote("/")}, "data",
       "Error: name the file on the volume, for example web:/data/backup.sql\n"},
      {{"volumes", "cp", "missing.txt", remote("/")}, "", "Error: open missing.txt: no such file or directory\n"},
      {{"volumes", "cp", ".", remote("/")}, "", "Error: . is a folder; cp copies one file\n"},
      {{"volumes", "cp", "a.txt", "web:relative/a.txt"}, "",
       fmt::format("Error: the app has several volumes ({0}, {0}/cache): give an absolute path\n", data_)},
      {{"volumes", "ls", "web:/etc"}, "",
       fmt::format("Error: /etc is not on a volume of this app (mounted: {0}, {0}/cache)\n", data_)},
      {{"volumes", "rm", "web"}, "", "Error: name it as <app>:<path>, for example web:/data/old.log\n"},
      {{"volumes", "rm", "web:"}, "", "Error: name it as <app>:<path>, for example web:/data/old.log\n"},
  };
  for (const Case& c : cases) {
    auto result = run(c.args, c.input);
    EXPECT_EQ(result.status, 1) << c.args[2];
    EXPECT_EQ(result.err, c.err) << c.args[2];
  }
  // Lookups are allowed here, as checking a path needs the mounts; what none of the rows may do is
  // ask for a session.
  EXPECT_TRUE(fake_.requests("POST", kSessionsPath).empty());
}

TEST_F(VolumeFilesCmd, RmDeletesAFileAndAFolderOnlyWithR) {
  serveSessions();
  auto folder = run({"volumes", "rm", remote("/logs")});
  EXPECT_EQ(folder.err, "Error: that is a folder: pass -r to delete it with everything in it\n");
  EXPECT_TRUE(fs::exists(data_ + "/logs/app.log"));

  auto recursive = run({"volumes", "rm", remote("/logs"), "-r"});
  EXPECT_EQ(recursive.status, 0) << recursive.err;
  // rm reports on standard output, whereas cp reports on standard error.
  EXPECT_EQ(recursive.out, fmt::format("Deleted web:{}/logs\n", data_));
  EXPECT_FALSE(fs::exists(data_ + "/logs"));
}

TEST_F(VolumeFilesCmd, AMountPathThatIsNotAbsoluteIsRefused) {
  // The command names only the app, so the path being refused can only be the one from the
  // platform's list.
  serveVolumes(R"([{"id": "v1", "name": "data", "attached_deployment_id": "d1", "mount_path": "data"}])");
  auto result = run({"volumes", "ls", "web"});
  EXPECT_EQ(result.err, "Error: volume data is mounted at \"data\", which is not an absolute path\n");
}

// Adds nothing to the fixture; it gives the tests that interrupt a copy a suite name of their own.
class InterruptedCopy : public VolumeFilesCmd {};

TEST_F(InterruptedCopy, ADownloadRemovesItsPartFile) {
  // One byte per message: slow enough to be caught in the middle.
  serveSessions({.pieceBytes = 1});
  // At one byte per message, 1 << 20 bytes take over a million messages, which leaves time to
  // interrupt.
  volume_.write("data/big.bin", std::string(1 << 20, 'x'));
  std::string destination = local_.file("big.bin");
  std::string part = destination + ".vornctl-part";
  auto copy = startInTerminal({"volumes", "cp", remote("/big.bin"), destination});
  // Waiting for a part file with content makes sure the interrupt arrives during the transfer, not
  // before it has begun.
  ASSERT_TRUE(eventually([&] { return fs::exists(part) && fs::file_size(part) > 0; })) << copy.output();
  // The byte a terminal sends for Ctrl-C.
  copy.type("\x03");
  EXPECT_EQ(copy.wait(), 1);
  EXPECT_NE(copy.output().find("Error: context canceled"), std::string::npos) << copy.output();
  EXPECT_FALSE(fs::exists(part));
  EXPECT_FALSE(fs::exists(destination));
}

TEST_F(InterruptedCopy, AnUploadNeverReplacesTheTarget) {
  serveSessions();
  volume_.write("data/notes.txt", "kept");
  std::string source = local_.file("source");
  // A named pipe has no end while a writer holds it open, so the upload cannot complete before it
  // is interrupted.
  ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0);
  // Held open for writing: the copy reads what comes, then waits for more.
  int writer = ::open(source.c_str(), O_RDWR);
  // Opening with O_RDWR does not wait for a reader on Linux, as opening for writing only would.
  // The 1000 bytes fit the pipe's buffer, so the write below returns before the copy has even
  // started.
  ASSERT_GE(writer, 0);
  std::string piece(1000, 'y');
  ASSERT_EQ(::write(writer, piece.data(), piece.size()), 1000);

  auto copy = startInTerminal({"volumes", "cp", source, remote("/notes.txt")});
  auto uploading = [&] {
    for (const auto& entry : fs::directory_iterator(data_)) {
      // True once the temporary file on the volume, known by the start of its name, holds all 1000
      // bytes: the upload is then under way and waiting for more.
      if (entry.path().filename().string().rfind(".vorn-upload.", 0) == 0 && fs::file_size(entry.path()) == 1000) {
        return true;
      }
    }
    return false;
  };
  ASSERT_TRUE(eventually(uploading)) << copy.output();
  // The writer stays open until the command has exited. Closing it earlier would end the input,
  // and the upload could finish and replace the target.
  copy.type("\x03");
  EXPECT_EQ(copy.wait(), 1);
  ::close(writer);
  EXPECT_NE(copy.output().find("Error: context canceled"), std::string::npos) << copy.output();
  EXPECT_EQ(copy.output().find("Copied to"), std::string::npos) << copy.output();
  // The remote script outlives the connection; once its file is gone, it
  // has ended.
  EXPECT_TRUE(eventually([&] { return entriesHolding(data_, ".vorn-upload.") == 0; }));
  EXPECT_EQ(volume_.read("data/notes.txt"), "kept");
}

}  // namespace
}  // namespace vorn::cmd
