#pragma once

#include <memory>
#include <string>

namespace vorn::auth {
struct Token;
}
namespace vorn::client {
class Client;
}

namespace vorn::session {

// What the pre-run settles for the run functions of commands that may sign
// in: the credentials, the API client and the resolved API base URL. Token
// and Client stay empty for commands that need no sign-in.
struct Deps {
  std::shared_ptr<auth::Token> token;
  std::shared_ptr<client::Client> client;
  std::string serverURL;
};

using DepsPtr = std::shared_ptr<Deps>;

}  // namespace vorn::session
