#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string_view>

#include "http/http.h"

namespace re2 {
class RE2;
}

// The live log stream of a running instance, copied or filtered line by line.
namespace vorn::cmd {

// The --grep expression (RE2 syntax, matched anywhere in a line); none for
// empty text. Throws "--grep %q is not a valid regular expression: …".
std::unique_ptr<re2::RE2> compileGrep(std::string_view expression);

// Copies the stream to out byte for byte as it arrives, flushing every
// piece. Read and write failures are "stream logs: …".
void copyLogs(http::Response& stream, std::ostream& out);

// Writes the lines of the stream that match the expression (every line for
// none), each with its line break and as soon as it is complete; with a tail
// count above 0 only the last that many matching lines, once the stream has
// ended normally. A line is judged on its first MiB: the rest of a longer
// line follows a match as it arrives, or is dropped with it, and an entry of
// the tail keeps only that start, behind the splitter's cut mark. A read
// failure is "stream logs: …" and writes nothing of the tail.
void filterLogs(http::Response& stream, std::ostream& out, int64_t tail, const re2::RE2* expression);

}  // namespace vorn::cmd
