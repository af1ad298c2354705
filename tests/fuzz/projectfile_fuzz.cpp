// vorn.toml as `validate` and `deploy` read it: decoding, defaults and checks.

#include <sstream>
#include <string>

#include "fuzz/fuzz_target.h"
#include "projectfile/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in{std::string(vorn::fuzz::text(data, size))};
  vorn::fuzz::refusalAllowed([&] { vorn::projectfile::parse(in); });
  return 0;
}
