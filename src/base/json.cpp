#include "base/json.h"

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"

namespace vorn::json {

std::string describe(const nlohmann::json::exception& e) {
  std::string_view text = e.what();
  if (!text.empty() && text[0] == '[') {
    auto end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return text::visible(text);
}

// Every level of a document costs a hundred bytes or so, and a few megabytes
// of "[" would otherwise take gigabytes and minutes.
void checkDepth(size_t depth) {
  constexpr size_t kMaxDepth = 512;
  if (depth > kMaxDepth) throw Error(fmt::format("JSON nested deeper than {} levels", kMaxDepth));
}

namespace {

// Builds the document as the library does, but refuses to nest deeper than
// checkDepth allows.
class DepthBoundBuilder : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
  using Base = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;

 public:
  explicit DepthBoundBuilder(nlohmann::json& result) : Base(result, true) {}

  bool start_object(std::size_t size) {
    checkDepth(++depth_);
    return Base::start_object(size);
  }
  bool end_object() {
    --depth_;
    return Base::end_object();
  }
  bool start_array(std::size_t size) {
    checkDepth(++depth_);
    return Base::start_array(size);
  }
  bool end_array() {
    --depth_;
    return Base::end_array();
  }

 private:
  size_t depth_ = 0;
};

}  // namespace

nlohmann::json parse(std::string_view text) {
  nlohmann::json result;
  DepthBoundBuilder builder(result);
  try {
    nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const nlohmann::json::exception& e) {
    throw Error(describe(e));
  }
  return result;
}

}  // namespace vorn::json
