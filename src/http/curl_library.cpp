#include "http/curl_library.h"

#include <dlfcn.h>
#include <mutex>

#include <fmt/format.h>

#include "base/error.h"

namespace vorn::http {

namespace {

template <class Function>
void bind(void* library, Function& target, const char* name) {
  void* symbol = ::dlsym(library, name);
  if (symbol == nullptr) throw Error(fmt::format("load libcurl: {} is missing", name));
  target = reinterpret_cast<Function>(symbol);
}

CurlLibrary load() {
  void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) throw Error(fmt::format("load libcurl: {}", ::dlerror()));
  CurlLibrary c{};
  bind(library, c.global_init, "curl_global_init");
  bind(library, c.easy_init, "curl_easy_init");
  bind(library, c.easy_setopt, "curl_easy_setopt");
  bind(library, c.easy_getinfo, "curl_easy_getinfo");
  bind(library, c.easy_cleanup, "curl_easy_cleanup");
  bind(library, c.easy_strerror, "curl_easy_strerror");
  bind(library, c.multi_init, "curl_multi_init");
  bind(library, c.multi_add_handle, "curl_multi_add_handle");
  bind(library, c.multi_remove_handle, "curl_multi_remove_handle");
  bind(library, c.multi_perform, "curl_multi_perform");
  bind(library, c.multi_poll, "curl_multi_poll");
  bind(library, c.multi_info_read, "curl_multi_info_read");
  bind(library, c.multi_cleanup, "curl_multi_cleanup");
  bind(library, c.multi_strerror, "curl_multi_strerror");
  bind(library, c.slist_append, "curl_slist_append");
  bind(library, c.slist_free_all, "curl_slist_free_all");
  bind(library, c.url, "curl_url");
  bind(library, c.url_set, "curl_url_set");
  bind(library, c.url_get, "curl_url_get");
  bind(library, c.url_cleanup, "curl_url_cleanup");
  bind(library, c.url_strerror, "curl_url_strerror");
  bind(library, c.free, "curl_free");
  if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw Error("load libcurl: initialisation failed");
  return c;
}

}  // namespace

const CurlLibrary& curl() {
  static std::once_flag once;
  static CurlLibrary library;
  std::call_once(once, [] { library = load(); });
  return library;
}

}  // namespace vorn::http
