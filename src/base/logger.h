#pragma once

#include <string_view>

namespace vorn::logging {

enum class Level { debug, info, warn, error };

// Installs the process logger: JSON lines at level info on standard output,
// and also on the file named by LOG_FILE (appended, created with mode 0600)
// when that name is set, holds no ".." and can be opened.
void setupLogger();

// From now on the records that went to standard output go to standard error,
// for a process whose standard output carries a protocol.
void useStandardError();

// Writes one record. The libraries the program uses report through this,
// and so do its servers for failures that end a request but not the server.
void record(Level level, std::string_view message);

// Records the exception being handled at level error as "<step>: <cause>",
// the text the entry would print for it, made visible.
void recordCurrentError(std::string_view step);
// The same where nothing may be thrown: when even the record fails, nothing
// is recorded.
void recordCurrentErrorQuietly(std::string_view step) noexcept;

}  // namespace vorn::logging
