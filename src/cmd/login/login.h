#pragma once

#include <string>

#include "auth/sign_in.h"
#include "cli/command.h"

namespace vorn::cmd {

// login's run: stores the given personal access token, or signs in with the
// device flow at the given sign-in server and stores the result as the
// active workspace's sign-in.
void runLogin(cli::Command& cmd, const std::string& token, const auth::SignInServer& server);

// signup's run: asks for the account's details on standard output and the
// descriptor in (the password without echo), then creates the account,
// organisation and first project at the given API base URL without sign-in.
void runSignup(cli::Command& cmd, const std::string& serverURL, int in);

// Starts the system's browser opener on an http(s) address without waiting;
// anything else, and a missing opener, is ignored.
void openBrowser(const std::string& url);

}  // namespace vorn::cmd
