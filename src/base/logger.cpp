/*
 * Writes log records as single JSON lines to a console descriptor and, once a log file is open, to
 * that file too. The two descriptors are shared by the whole process, and one mutex guards both
 * their changes and the writes. The helpers for exceptions end in the same function as plain
 * messages, so the level filter and the encoding apply to them as well.
 */
#include "base/logger.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/display.h"
#include "base/error.h"
#include "base/write_all.h"

namespace vorn::logging {

namespace {

std::mutex logMutex;
int consoleFd = STDOUT_FILENO;
int fileFd = -1;

const char* levelName(Level level) {
  switch (level) {
    case Level::debug: return "DEBUG";
    case Level::info: return "INFO";
    case Level::warn: return "WARN";
    case Level::error: return "ERROR";
  }
  return "INFO";
}

std::string timestamp() {
  auto now = std::chrono::system_clock::now();
  auto seconds = std::chrono::system_clock::to_time_t(now);
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  char zone[8];
  std::strftime(zone, sizeof zone, "%z", &local);
  std::string offset(zone);
  // strftime gives the offset without a colon: "+0530" becomes "+05:30", and "+0000" becomes "Z".
  offset = offset == "+0000" ? "Z" : offset.substr(0, 3) + ":" + offset.substr(3);
  return fmt::format("{}.{:06d}{}", date, micros, offset);
}

}  // namespace

void setupLogger() {
  const char* name = std::getenv("LOG_FILE");
  if (name == nullptr || *name == '\0' || std::string_view(name).find("..") != std::string_view::npos) return;
  int fd = ::open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::lock_guard lock(logMutex);
  fileFd = fd;
}

void useStandardError() {
  std::lock_guard lock(logMutex);
  consoleFd = STDERR_FILENO;
}

void record(Level level, std::string_view message) {
  // Relies on the order of the enumerators; debug records end here, before any formatting.
  if (level < Level::info) return;
  nlohmann::ordered_json entry;
  entry["time"] = timestamp();
  entry["level"] = levelName(level);
  entry["msg"] = std::string(message);
  // Bytes that are not UTF-8 are replaced, where dump would throw by default. Line feeds in the
  // message are escaped, so a record stays on one line.
  std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // Held over both writes, so that records of different threads do not mix and have the same order
  // in both outputs.
  std::lock_guard lock(logMutex);
  // A log line that cannot be written is dropped: logging never fails a command.
  writeAll(consoleFd, line, WriteErrors::giveBack);
  if (fileFd >= 0) writeAll(fileFd, line, WriteErrors::giveBack);
}

void recordCurrentError(std::string_view step) { record(Level::error, text::visible(wrapCurrent(step).message())); }

void recordCurrentErrorQuietly(std::string_view step) noexcept {
  // An exception leaving a noexcept function would end the process.
  try {
    recordCurrentError(step);
  } catch (...) {
  }
}

}  // namespace vorn::logging
