/*
 * Checks that registryHost() takes the address in VORN_API_URL, drops only the scheme and keeps
 * port, path and trailing slash, and that an empty or unset variable falls back to
 * build::ServerURL.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "cmd/pipeline/image.h"
#include "cmd/shared/build_settings.h"

namespace vorn::cmd {
namespace {

TEST(RegistryHost, ComesFromTheAPIAddressWithoutItsScheme) {
  struct Case {
    const char* apiURL;  // null: unset
    std::string host;
  } cases[] = {
      {"https://api.example.com:8443", "api.example.com:8443"},
      {"http://127.0.0.1:9000", "127.0.0.1:9000"},
      {"https://api.example.com/", "api.example.com/"},
      {"api.example.com/v2", "api.example.com/v2"},
      {"", std::string(build::ServerURL.substr(build::ServerURL.find("//") + 2))},
      {nullptr, std::string(build::ServerURL.substr(build::ServerURL.find("//") + 2))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.apiURL ? c.apiURL : "unset");
    // setenv needs a real string, so null takes the other branch. The variable belongs to the
    // whole process and would otherwise carry over from the case before.
    if (c.apiURL) {
      ::setenv("VORN_API_URL", c.apiURL, 1);
    } else {
      ::unsetenv("VORN_API_URL");
    }
    EXPECT_EQ(registryHost(), c.host);
  }
  ::unsetenv("VORN_API_URL");
}

}  // namespace
}  // namespace vorn::cmd
