// The workspaces file as the program loads it. A file that loads is saved
// and must load back as the same, and its active workspace names a stored
// sign-in only inside the configuration folder.

#include <string>

#include "fuzz/fuzz_target.h"
#include "support/temp_dir.h"
#include "workspace/workspace.h"

namespace {

using vorn::workspace::File;

// The configuration folder of the whole run, removed when the run ends.
const vorn::testing::TempDir& configFolder() {
  static const vorn::testing::TempDir folder;
  return folder;
}

bool same(const File& a, const File& b) { return a.current == b.current && a.workspaces == b.workspaces; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool redirected = [] {
    vorn::workspace::configDir = [] { return configFolder().path(); };
    return true;
  }();
  (void)redirected;
  configFolder().write("workspaces.json", std::string(vorn::fuzz::text(data, size)));
  vorn::fuzz::refusalAllowed([] {
    File loaded = File::load();
    loaded.save();
    if (!same(File::load(), loaded)) vorn::fuzz::broken("a saved workspaces file loads back as it was saved");
    vorn::workspace::tokenFile(loaded.active("").name);
  });
  return 0;
}
