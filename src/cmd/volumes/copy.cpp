#include "cmd/volumes/copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/files.h"
#include "base/no_input.h"
#include "base/output_streams.h"
#include "base/text.h"
#include "exec/remote.h"

namespace vorn::cmd {

namespace {

// A descriptor closed when the scope ends, unless it is standard input.
class InputFile {
 public:
  // "-" is standard input, refused when it can give no input, which is no
  // empty file. Throws "open <path>: <cause>" and refuses a folder.
  explicit InputFile(const std::string& path) {
    if (path == "-") {
      requireStandardInput("give the data on a pipe or from a file (< file), or name a local file in place of -");
    } else {
      fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ < 0) throw Error(fmt::format("open {}: {}", text::visible(path), files::systemError(errno)));
    }
    if (::fstat(fd_, &opened_) == 0 && S_ISDIR(opened_.st_mode)) {
      if (fd_ != STDIN_FILENO) ::close(fd_);
      throw Error(fmt::format("{} is a folder; cp copies one file", text::visible(path)));
    }
  }
  ~InputFile() {
    if (fd_ != STDIN_FILENO) ::close(fd_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  int fd() const { return fd_; }

  // Whether the input is a regular file whose size or modification time is
  // no longer what it was when opened: what was read of it may mix old and
  // new bytes. The size alone tells nothing, as a file of /proc has none.
  bool changed() const {
    struct stat now {};
    if (!S_ISREG(opened_.st_mode) || ::fstat(fd_, &now) != 0) return false;
    return now.st_size != opened_.st_size || now.st_mtim.tv_sec != opened_.st_mtim.tv_sec ||
           now.st_mtim.tv_nsec != opened_.st_mtim.tv_nsec;
  }

 private:
  int fd_ = STDIN_FILENO;
  struct stat opened_ {};
};

// The last element of a local path, a backslash counted as a separator too.
std::string localName(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  auto separator = path.find_last_of("/\\");
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

// The last element of a cleaned slash-separated path, "." for an empty one.
std::string lastElement(const std::string& path) {
  if (path.empty()) return ".";
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The file a download is written to until it is whole. It is made afresh
// with mode 0600, never through a symbolic link or into an existing file,
// and removed when the scope ends unless it was moved into place.
class PartFile {
 public:
  explicit PartFile(std::string path) : path_(std::move(path)) {
    fd_ = create();
    // Left by an earlier download that did not end; its name is ours.
    if (fd_ < 0 && errno == EEXIST && ::unlink(path_.c_str()) == 0) fd_ = create();
    if (fd_ < 0) throw Error(fmt::format("open {}: {}", text::visible(path_), files::systemError(errno)));
    stream_.emplace(fd_);
  }
  ~PartFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!moved_) ::unlink(path_.c_str());
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  std::ostream& stream() { return *stream_; }

  // Writes the data through to the disk and closes the file; the failures
  // of the writes, the sync and the close, if any.
  std::vector<std::string> close() {
    std::vector<std::string> failures;
    if (int error = stream_->error(); error != 0) {
      failures.push_back(fmt::format("write {}: {}", text::visible(path_), files::systemError(error)));
    }
    if (::fsync(fd_) != 0) {
      failures.push_back(fmt::format("sync {}: {}", text::visible(path_), files::systemError(errno)));
    }
    if (::close(std::exchange(fd_, -1)) != 0) {
      failures.push_back(fmt::format("close {}: {}", text::visible(path_), files::systemError(errno)));
    }
    return failures;
  }

  // Replaces the destination with the closed file.
  void moveTo(const std::string& destination) {
    if (::rename(path_.c_str(), destination.c_str()) != 0) {
      throw Error(fmt::format("rename {} {}: {}", text::visible(path_), text::visible(destination),
                              files::systemError(errno)));
    }
    moved_ = true;
  }

 private:
  int create() const {
    return ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }

  std::string path_;
  int fd_ = -1;
  std::optional<DescriptorStream> stream_;
  bool moved_ = false;
};

}  // namespace

void upload(const Context& ctx, cli::Command& cmd, const session::Deps& deps, const std::string& project,
            const std::string& source, const RemotePath& remote) {
  InputFile input(source);
  std::vector<std::string> mounts = mountsOf(ctx, deps, project, remote.app);
  UploadTarget target = splitUploadTarget(mounts, remote.path, source == "-" ? "" : localName(source));
  if (target.name.empty() || target.name == "." || target.name == "..") {
    throw Error("name the file on the volume, for example web:/data/backup.sql");
  }
  MountedPath folder = pickMount(mounts, target.folder);
  DiscardStream discarded;
  // Without the count, the app keeps what the target held.
  auto ending = [&input](std::uint64_t bytesSent) { return input.changed() ? "" : uploadEnding(bytesSent); };
  runVolumeOp(ctx, deps, project, VolumeOp::write, input.fd(), {remote.app, folder.mount, folder.relative},
              {target.name}, discarded, ending);
  cmd.err() << fmt::format("Copied to {}:{}\n", text::visible(remote.app),
                           text::visible(cleanPath(folder.mount + "/" + folder.relative + "/" + target.name)));
}

void download(const Context& ctx, cli::Command& cmd, const session::Deps& deps, const std::string& project,
              const RemotePath& remote, const std::string& destination) {
  VolumeTarget target = resolveTarget(ctx, deps, project, remote.app, remote.path);
  if (destination == "-") {
    runVolumeOp(ctx, deps, project, VolumeOp::read, exec::noInput, target, {}, cmd.out());
    return;
  }
  std::string path = isFolder(destination) ? cleanPath(destination + "/" + lastElement(target.relative)) : destination;

  PartFile part(path + ".vornctl-part");
  std::exception_ptr readFailure;
  try {
    runVolumeOp(ctx, deps, project, VolumeOp::read, exec::noInput, target, {}, part.stream());
  } catch (...) {
    readFailure = std::current_exception();
  }
  std::vector<std::string> failures = part.close();
  if (readFailure && failures.empty()) std::rethrow_exception(readFailure);
  if (readFailure) {
    failures.insert(failures.begin(), errorText(readFailure));
    throw Error(text::join(failures, "\n"), captureError(readFailure));
  }
  if (!failures.empty()) throw Error(text::join(failures, "\n"));
  part.moveTo(path);
  cmd.err() << fmt::format("Copied to {}\n", text::visible(path));
}

}  // namespace vorn::cmd
