#include "base/logger.h"
#include "cmd/root/root.h"

int main(int argc, char** argv) {
  vorn::logging::setupLogger();
  vorn::cmd::Execute(argc, argv);
  return 0;
}
