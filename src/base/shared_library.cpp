/*
 * Opens a library with dlopen and looks up its functions, turning each failure into an Error.
 */
#include "base/shared_library.h"

#include <dlfcn.h>

#include <fmt/format.h>

#include "base/error.h"

namespace vorn {

SharedLibrary::SharedLibrary(std::string soname) : soname_(std::move(soname)) {
  // RTLD_NOW makes unresolved functions fail here, not at their first call.
  handle_ = ::dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw Error(fmt::format("load {}: {}", soname_, ::dlerror()));
}

void* SharedLibrary::symbol(const char* name) const {
  void* found = ::dlsym(handle_, name);
  if (found == nullptr) throw Error(fmt::format("load {}: {} is missing", soname_, name));
  return found;
}

}  // namespace vorn
