/*
 * Fills a table of libcurl functions from the shared library at run time and initialises libcurl
 * before the table is handed out. Callers reach it through curl(), which passes load to loadOnce.
 */
#include "http/curl_library.h"

#include "base/display.h"
#include "base/error.h"
#include "base/shared_library.h"

namespace vorn::http {

namespace {

CurlLibrary load() {
  SharedLibrary library("libcurl.so.4");
  // Zeroed first, so a member without a bind line below stays null; a new member in CurlLibrary
  // needs its own line here.
  CurlLibrary c{};
  library.bind(c.global_init, "curl_global_init");
  library.bind(c.easy_init, "curl_easy_init");
  library.bind(c.easy_setopt, "curl_easy_setopt");
  library.bind(c.easy_getinfo, "curl_easy_getinfo");
  library.bind(c.easy_cleanup, "curl_easy_cleanup");
  library.bind(c.easy_strerror, "curl_easy_strerror");
  library.bind(c.multi_init, "curl_multi_init");
  library.bind(c.multi_add_handle, "curl_multi_add_handle");
  library.bind(c.multi_remove_handle, "curl_multi_remove_handle");
  library.bind(c.multi_perform, "curl_multi_perform");
  library.bind(c.multi_poll, "curl_multi_poll");
  library.bind(c.multi_info_read, "curl_multi_info_read");
  library.bind(c.multi_cleanup, "curl_multi_cleanup");
  library.bind(c.multi_strerror, "curl_multi_strerror");
  library.bind(c.slist_append, "curl_slist_append");
  library.bind(c.slist_free_all, "curl_slist_free_all");
  library.bind(c.url, "curl_url");
  library.bind(c.url_set, "curl_url_set");
  library.bind(c.url_get, "curl_url_get");
  library.bind(c.url_cleanup, "curl_url_cleanup");
  library.bind(c.url_strerror, "curl_url_strerror");
  library.bind(c.free, "curl_free");
  // Other libcurl calls rely on this initialisation, so a failure throws and no table is returned.
  if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw Error("load libcurl.so.4: initialisation failed");
  return c;
}

}  // namespace

const CurlLibrary& curl() { return loadOnce<CurlLibrary, load>(); }

// A null text gives an empty message.
Error curlError(const char* text) { return Error(text::visible(text != nullptr ? text : "")); }

}  // namespace vorn::http
