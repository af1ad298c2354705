/*
 * Sets up standard descriptors, then logging, before running the command line.
 */
#include "base/logger.h"
#include "base/standard_descriptors.h"
#include "cmd/root/root.h"

int main(int argc, char** argv) {
  vorn::openClosedStandardDescriptors();
  vorn::logging::setupLogger();
  vorn::cmd::Execute(argc, argv);
  return 0;
}
