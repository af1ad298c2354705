/*
 * Makes a uniquely named folder for one test and reads and writes files below it. The constructor
 * fixes the path that relative names are joined to, and the destructor removes the whole tree.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace vorn::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vornctl-test-XXXXXX").string();
  // mkdtemp replaces the six X's in the string's own buffer, so pattern holds the real folder name
  // only after the call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Given an error code, remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& relative) const { return path_ + "/" + relative; }

std::string TempDir::write(const std::string& relative, const std::string& content, int mode) const {
  std::string target = file(relative);
  std::filesystem::create_directories(std::filesystem::path(target).parent_path());
  // The unnamed stream closes at the end of this statement, before the mode changes. Setting the
  // mode afterwards keeps the umask from narrowing it.
  std::ofstream(target, std::ios::binary | std::ios::trunc) << content;
  ::chmod(target.c_str(), static_cast<mode_t>(mode));
  return target;
}

std::string TempDir::read(const std::string& relative) const {
  std::ifstream in(file(relative), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file(relative));
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

int fileMode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 0777);
}

}  // namespace vorn::testing
