#pragma once

#include <string>

namespace vorn {

// A shared library opened at run time. Libraries that only some commands
// need are loaded this way, so that the others do not pay for mapping them
// and their dependencies at every start. The library stays loaded until the
// process ends.
class SharedLibrary {
 public:
  // Throws "load <soname>: …" when it cannot be opened.
  explicit SharedLibrary(std::string soname);

  // Points target at the library's function of that name. Throws
  // "load <soname>: <name> is missing".
  template <class Function>
  void bind(Function& target, const char* name) const {
    target = reinterpret_cast<Function>(symbol(name));
  }

  const std::string& soname() const { return soname_; }

 private:
  void* symbol(const char* name) const;

  std::string soname_;
  void* handle_;
};

// The library that load() gives, loaded at the first call and kept; a load
// that throws is tried again at the next call. Safe from several threads.
template <class Library, Library (*load)()>
const Library& loadOnce() {
  static const Library library = load();
  return library;
}

}  // namespace vorn
