#pragma once

#include <ostream>
#include <string>

#include "base/context.h"
#include "cli/command.h"
#include "cmd/volumes/files.h"
#include "session/deps.h"

// The two directions of "volumes cp".
namespace vorn::cmd {

// Copies the local file `source` ("-": the command's standard input) to the
// remote path, which names the file or the folder to put it in. The target
// is replaced only once the whole file has arrived. A standard input that
// can give no input is refused before any request ("standard input cannot
// be read: …"). Prints "Copied to <app>:<path>" on the command's error
// output.
void upload(const Context& ctx, cli::Command& cmd, const session::Deps& deps, const std::string& project,
            const std::string& source, const RemotePath& remote);

// Copies the remote file to `destination` ("-": the command's output; an
// existing folder: a file of the remote name in it) through a part file
// beside it, which is moved into place once the whole file is there and
// removed on every failure. Prints "Copied to <destination>" on the
// command's error output.
void download(const Context& ctx, cli::Command& cmd, const session::Deps& deps, const std::string& project,
              const RemotePath& remote, const std::string& destination);

}  // namespace vorn::cmd
