// The workspaces file as the program loads it. A file that loads is saved
// and must load back as the same, and its active workspace names a stored
// sign-in only inside the configuration folder.

#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "support/temp_dir.h"
#include "workspace/workspace.h"

namespace {

using vorn::workspace::File;

// The program's configuration folder for the whole run, removed when the
// run ends.
class ConfigFolder {
 public:
  ConfigFolder() {
    vorn::workspace::configDir = [this] { return folder_.path(); };
  }
  void holdFile(std::string_view content) const { folder_.write("workspaces.json", std::string(content)); }
  bool holds(const std::string& path) const {
    auto relative = std::filesystem::path(path).lexically_normal().lexically_relative(folder_.path());
    return !relative.empty() && *relative.begin() != "..";
  }

 private:
  vorn::testing::TempDir folder_;
};

bool same(const File& a, const File& b) { return a.current == b.current && a.workspaces == b.workspaces; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ConfigFolder folder;
  folder.holdFile(vorn::fuzz::text(data, size));
  vorn::fuzz::refusalAllowed([] {
    File loaded = File::load();
    loaded.save();
    if (!same(File::load(), loaded)) vorn::fuzz::broken("a saved workspaces file loads back as it was saved");
    if (!folder.holds(vorn::workspace::tokenFile(loaded.active("").name))) {
      vorn::fuzz::broken("the stored sign-in of a workspace lies inside the configuration folder");
    }
  });
  return 0;
}
