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

// Writes one record. The program itself writes none; the libraries it uses
// report through this.
void record(Level level, std::string_view message);

}  // namespace vorn::logging
