/*
 * Guards curl_global_init with call_once; if it throws, the next call tries again.
 */
#include "http/curl_setup.h"

#include <mutex>

#include <curl/curl.h>

#include "base/error.h"

namespace vorn::http {

void ensureCurl() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw Error("initialise libcurl failed");
  });
}

}  // namespace vorn::http
