#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "client/records.h"

namespace vorn::tui {

using ErrorPtr = std::shared_ptr<const Error>;

// A child process described but not started. Its standard streams are left
// to the event loop, which hands it the terminal and waits for it.
struct ChildProcess {
  std::string program;
  std::vector<std::string> args;  // without the program name
  std::vector<std::string> environment;  // "K=V" entries
};

// One palette entry: a runnable vornctl command.
struct Command {
  std::string path;  // the words without the program's name, "deployments list"
  std::string use;   // the declared usage line, "restart <app>"
  std::string shortText;
  bool project = false;  // takes --project (its own or inherited)
  std::vector<std::string> required;  // own required flags but "project", by name
};

struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

// Reads one data view straight from the API; throws on failure.
using TableFunc =
    std::function<Table(const Context& ctx, const client::Project& project, const std::string& appName)>;

// What a captured command printed (standard output and error interleaved)
// and how it ended: null after exit status 0.
struct Captured {
  std::string out;
  ErrorPtr err;
};

// The services the command layer hands the view. Functions that can fail
// throw vorn::Error.
struct Options {
  std::function<ChildProcess(const std::string& project, const std::string& app, const std::string& kind)> console;
  std::function<void(const client::MyOrg& org)> switchOrg;
  std::function<void(const std::string& url)> open;
  std::function<std::string(double value, const std::string& unit)> format;
  std::function<std::string(const std::vector<double>& values, int width)> spark;
  std::vector<Command> commands;
  std::function<ChildProcess(const std::vector<std::string>& args)> run;
  // Runs to its end; a cancelled context ends the child early.
  std::function<Captured(const Context& ctx, const std::vector<std::string>& args)> capture;
  std::map<std::string, TableFunc> tables;
  std::vector<std::string> history;
  // Called on a background task, one save at a time; a wait for another
  // process ends with the context. Never throws: a failed save is dropped.
  std::function<void(const Context& ctx, const std::vector<std::string>& entries)> saveHistory;
  std::function<void(const std::string& text)> copy;
  std::chrono::milliseconds refresh{0};  // zero or less: the default of 5 seconds
};

}  // namespace vorn::tui
