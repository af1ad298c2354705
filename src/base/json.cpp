#include "base/json.h"

#include <fmt/format.h>

#include "base/error.h"

namespace vorn::json {

std::string describe(const nlohmann::json::exception& e) {
  std::string text = e.what();
  if (!text.empty() && text[0] == '[') {
    auto end = text.find("] ");
    if (end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

namespace {

constexpr size_t kMaxDepth = 512;

// Builds the document as the library does, but refuses to nest deeper than
// kMaxDepth: every level costs a hundred bytes or so, and a few megabytes of
// "[" would otherwise take gigabytes and minutes.
class DepthBoundBuilder : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
  using Base = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;

 public:
  explicit DepthBoundBuilder(nlohmann::json& result) : Base(result, true) {}

  bool start_object(std::size_t size) {
    enter();
    return Base::start_object(size);
  }
  bool end_object() {
    --depth_;
    return Base::end_object();
  }
  bool start_array(std::size_t size) {
    enter();
    return Base::start_array(size);
  }
  bool end_array() {
    --depth_;
    return Base::end_array();
  }

 private:
  void enter() {
    if (++depth_ > kMaxDepth) throw Error(fmt::format("JSON nested deeper than {} levels", kMaxDepth));
  }

  size_t depth_ = 0;
};

enum class Rest { mustBeEmpty, ignored };

nlohmann::json parseBounded(std::string_view text, Rest rest) {
  nlohmann::json result;
  DepthBoundBuilder builder(result);
  try {
    nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                              rest == Rest::mustBeEmpty);
  } catch (const nlohmann::json::exception& e) {
    throw Error(describe(e));
  }
  return result;
}

}  // namespace

nlohmann::json parse(std::string_view text) { return parseBounded(text, Rest::mustBeEmpty); }

nlohmann::json parseFirst(std::string_view text) { return parseBounded(text, Rest::ignored); }

}  // namespace vorn::json
