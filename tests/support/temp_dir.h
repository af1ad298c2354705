#pragma once

#include <string>

namespace vorn::testing {

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object ends.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string file(const std::string& relative) const;
  // Writes a file below the folder, making its folders; returns its path.
  std::string write(const std::string& relative, const std::string& content, int mode = 0644) const;
  std::string read(const std::string& relative) const;

 private:
  std::string path_;
};

// The mode bits (0777) of a file or folder, -1 when it does not exist.
int fileMode(const std::string& path);

}  // namespace vorn::testing
