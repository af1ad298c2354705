#pragma once

#include <cstdint>
#include <string>

// The shell scripts that work on volume files inside an app, and what their
// exit statuses mean. They are a protocol with every app image, which must
// provide sh, realpath, stat (with -c), cat, dd, mv and rm. Each takes the
// mount path as $1, the path below it as $2 and the operation's extra words
// after that, resolves both inside the app and refuses a path whose
// symbolic links lead off the volume.
namespace vorn::cmd {

enum class VolumeOp {
  list,    // the folder's entries, one "type|size|mtime|name" line each
  read,    // the file's bytes on standard output
  write,   // $3 the file name in the folder; the data on standard input, then uploadEnding
  remove,  // $3 the name in the folder, $4 "-r" to delete a folder with its content
};

// The script's text, run as: sh -c <script> sh <mount> <relative> <extra words>.
const std::string& volumeScript(VolumeOp op);

// What follows the data of a write: the count of the bytes sent before it.
// The target is replaced only when that many arrived.
std::string uploadEnding(std::uint64_t bytesSent);

// The message for a non-zero exit status of a script.
std::string volumeExitMessage(int status);

}  // namespace vorn::cmd
