#pragma once

// Records to and from JSON through one declarative field list per record:
//
//   struct Project {
//     std::string id;
//     int64_t vni = 0;
//     static constexpr auto fields() {
//       return std::tuple{json::field("id", &Project::id), json::field("vni", &Project::vni)};
//     }
//   };
//
// Writing follows the field order and leaves out omitEmpty fields that are
// empty; std::optional writes null when it has no value; Nullable containers
// tell a JSON null from an empty array or object. Reading ignores keys the
// record does not list, leaves a field alone for null, and refuses values of
// the wrong type and integers that overflow their field.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace vorn::json {

using Document = nlohmann::json;        // what is read (objects by key)
using Output = nlohmann::ordered_json;  // what is written (keys in field order)

enum class Presence { always, omitEmpty };
inline constexpr Presence omitEmpty = Presence::omitEmpty;

template <class Record, class Member>
struct Field {
  std::string_view key;
  Member Record::*member;
  Presence presence;
};

template <class Record, class Member>
constexpr Field<Record, Member> field(std::string_view key, Member Record::*member,
                                      Presence presence = Presence::always) {
  return {key, member, presence};
}

// A container that remembers whether it was null. Default-made it is null
// and empty; once it holds an element, or after setPresent(), it is written
// as an array or object.
template <class Container>
class Nullable : public Container {
 public:
  using Container::Container;
  Nullable() = default;
  explicit Nullable(Container items) : Container(std::move(items)), null_(false) {}

  bool isNull() const { return null_ && this->empty(); }
  void setNull() {
    this->clear();
    null_ = true;
  }
  void setPresent() { null_ = false; }

  friend bool operator==(const Nullable& a, const Nullable& b) {
    return a.isNull() == b.isNull() && static_cast<const Container&>(a) == static_cast<const Container&>(b);
  }

 private:
  bool null_ = true;
};

template <class T>
using List = Nullable<std::vector<T>>;
using TextMap = Nullable<std::map<std::string, std::string>>;

// A value that does not fit its field. The path ("[2].cpu") is filled in as
// the failure travels out of nested records and lists.
struct DecodeFailure {
  std::string path;
  std::string problem;
  std::string text() const;
};

// Throws DecodeFailure "expected <want>, got <what value is>".
[[noreturn]] void wrongType(std::string_view want, const Document& value);
[[noreturn]] void overflow(std::string_view want, const Document& value);
// Throws an Error for numbers JSON cannot carry (NaN, infinities).
void checkFinite(double value);

// Codec<T>: decode(Document&, T&) moves what it can out of the document;
// encode(const T&) -> Output; isEmpty(const T&) for omitEmpty.
template <class T, class = void>
struct Codec;

template <class T>
concept Record = requires { T::fields(); };

template <>
struct Codec<std::string> {
  static void decode(Document& value, std::string& out) {
    if (value.is_null()) return;
    if (!value.is_string()) wrongType("a string", value);
    out = std::move(value.get_ref<std::string&>());
  }
  static Output encode(const std::string& value) { return value; }
  static bool isEmpty(const std::string& value) { return value.empty(); }
};

template <>
struct Codec<bool> {
  static void decode(Document& value, bool& out) {
    if (value.is_null()) return;
    if (!value.is_boolean()) wrongType("a bool", value);
    out = value.get<bool>();
  }
  static Output encode(bool value) { return value; }
  static bool isEmpty(bool value) { return !value; }
};

template <class Int>
struct Codec<Int, std::enable_if_t<std::is_integral_v<Int> && std::is_signed_v<Int>>> {
  static constexpr std::string_view name() { return sizeof(Int) == 4 ? "int32" : "int64"; }
  static void decode(Document& value, Int& out) {
    if (value.is_null()) return;
    if (value.is_number_unsigned()) {
      auto n = value.get<uint64_t>();
      if (n > static_cast<uint64_t>(std::numeric_limits<Int>::max())) overflow(name(), value);
      out = static_cast<Int>(n);
    } else if (value.is_number_integer()) {
      auto n = value.get<int64_t>();
      if (n < std::numeric_limits<Int>::min() || n > std::numeric_limits<Int>::max()) overflow(name(), value);
      out = static_cast<Int>(n);
    } else {
      wrongType(name(), value);
    }
  }
  static Output encode(Int value) { return static_cast<int64_t>(value); }
  static bool isEmpty(Int value) { return value == 0; }
};

// A float as JSON: whole numbers without a fraction ("80", not "80.0").
template <class Json = Output>
Json floatValue(double value) {
  checkFinite(value);
  if (std::trunc(value) == value && std::fabs(value) < 9e18) return Json(static_cast<int64_t>(value));
  return Json(value);
}

template <>
struct Codec<double> {
  static void decode(Document& value, double& out) {
    if (value.is_null()) return;
    if (!value.is_number()) wrongType("a number", value);
    out = value.get<double>();
  }
  static Output encode(double value) { return floatValue(value); }
  static bool isEmpty(double value) { return value == 0; }
};

// A point in time as RFC 3339 text, written with the local offset and as
// many fraction digits as needed. The zero time_point stands for the zero
// time of the API, 0001-01-01T00:00:00Z, both ways.
template <>
struct Codec<std::chrono::system_clock::time_point> {
  using TimePoint = std::chrono::system_clock::time_point;
  static void decode(Document& value, TimePoint& out);
  static Output encode(TimePoint value);
  static bool isEmpty(TimePoint value) { return value == TimePoint{}; }
};

template <class T>
struct Codec<std::optional<T>> {
  static void decode(Document& value, std::optional<T>& out) {
    if (value.is_null()) {
      out.reset();
      return;
    }
    if (!out) out.emplace();
    Codec<T>::decode(value, *out);
  }
  static Output encode(const std::optional<T>& value) { return value ? Codec<T>::encode(*value) : Output(nullptr); }
  static bool isEmpty(const std::optional<T>& value) { return !value.has_value(); }
};

template <class T>
void decodeElements(Document& value, std::vector<T>& out) {
  if (!value.is_array()) wrongType("an array", value);
  out.clear();
  out.resize(value.size());
  for (size_t i = 0; i < out.size(); ++i) {
    try {
      Codec<T>::decode(value[i], out[i]);
    } catch (DecodeFailure& failure) {
      failure.path.insert(0, "[" + std::to_string(i) + "]");
      throw;
    }
  }
}

template <class V>
void decodeEntries(Document& value, std::map<std::string, V>& out) {
  if (!value.is_object()) wrongType("an object", value);
  out.clear();
  for (auto& [key, item] : value.items()) {
    try {
      Codec<V>::decode(item, out[key]);
    } catch (DecodeFailure& failure) {
      failure.path.insert(0, "." + key);
      throw;
    }
  }
}

template <class T>
Output encodeElements(const std::vector<T>& items) {
  Output array = Output::array();
  for (const T& item : items) array.push_back(Codec<T>::encode(item));
  return array;
}

template <class V>
Output encodeEntries(const std::map<std::string, V>& entries) {
  Output object = Output::object();
  for (const auto& [key, item] : entries) object.emplace(key, Codec<V>::encode(item));
  return object;
}

template <class T>
struct Codec<std::vector<T>> {
  static void decode(Document& value, std::vector<T>& out) {
    if (value.is_null()) {
      out.clear();
      return;
    }
    decodeElements(value, out);
  }
  static Output encode(const std::vector<T>& value) { return encodeElements(value); }
  static bool isEmpty(const std::vector<T>& value) { return value.empty(); }
};

template <class T>
struct Codec<List<T>> {
  static void decode(Document& value, List<T>& out) {
    if (value.is_null()) {
      out.setNull();
      return;
    }
    decodeElements<T>(value, out);
    out.setPresent();
  }
  static Output encode(const List<T>& value) { return value.isNull() ? Output(nullptr) : encodeElements<T>(value); }
  static bool isEmpty(const List<T>& value) { return value.empty(); }
};

template <class V>
struct Codec<Nullable<std::map<std::string, V>>> {
  using Map = Nullable<std::map<std::string, V>>;
  static void decode(Document& value, Map& out) {
    if (value.is_null()) {
      out.setNull();
      return;
    }
    decodeEntries<V>(value, out);
    out.setPresent();
  }
  static Output encode(const Map& value) { return value.isNull() ? Output(nullptr) : encodeEntries<V>(value); }
  static bool isEmpty(const Map& value) { return value.empty(); }
};

template <Record R>
struct Codec<R> {
  static void decode(Document& value, R& out) {
    if (value.is_null()) return;
    if (!value.is_object()) wrongType("an object", value);
    std::apply([&](const auto&... fields) { (decodeField(value, out, fields), ...); }, R::fields());
  }

  static Output encode(const R& value) {
    Output object = Output::object();
    std::apply([&](const auto&... fields) { (encodeField(object, value, fields), ...); }, R::fields());
    return object;
  }

  // A record is never left out, like in other JSON encoders.
  static bool isEmpty(const R&) { return false; }

  template <class M>
  static void decodeField(Document& object, R& out, const Field<R, M>& field) {
    auto found = object.find(field.key);
    if (found == object.end()) return;
    try {
      Codec<M>::decode(*found, out.*field.member);
    } catch (DecodeFailure& failure) {
      failure.path.insert(0, "." + std::string(field.key));
      throw;
    }
  }

  template <class M>
  static void encodeField(Output& object, const R& value, const Field<R, M>& field) {
    const M& member = value.*field.member;
    if (field.presence == Presence::omitEmpty && Codec<M>::isEmpty(member)) return;
    object.emplace(field.key, Codec<M>::encode(member));
  }
};

// Decodes a parsed value; throws an Error naming the field that does not fit
// ("[2].cpu: number 3000000000 overflows int32").
[[noreturn]] void rethrowAsError(const DecodeFailure& failure);

template <class T>
T fromDocument(Document&& document) {
  T result{};
  try {
    Codec<T>::decode(document, result);
  } catch (const DecodeFailure& failure) {
    rethrowAsError(failure);
  }
  return result;
}

// Parses the first JSON value of the text (what follows it is ignored) and
// decodes it. Throws the parser's or the decoder's Error.
Document parseFirstValue(std::string_view text);

template <class T>
T decode(std::string_view text) {
  return fromDocument<T>(parseFirstValue(text));
}

// Decodes the value under one key of a JSON object (the reply wrappers of
// the API); an absent key or a null document leaves the result default-made.
template <class T>
T decodeMember(std::string_view text, std::string_view key) {
  Document document = parseFirstValue(text);
  T result{};
  if (document.is_null()) return result;
  try {
    if (!document.is_object()) wrongType("an object", document);
    auto found = document.find(key);
    if (found != document.end()) Codec<T>::decode(*found, result);
  } catch (DecodeFailure& failure) {
    if (document.is_object()) failure.path.insert(0, "." + std::string(key));
    rethrowAsError(failure);
  }
  return result;
}

// Like decode for a record, but a field that does not fit is left empty
// instead of failing, and text that is no JSON gives an empty record.
template <Record R>
R decodeLenient(std::string_view text) {
  R result{};
  Document document;
  try {
    document = parseFirstValue(text);
  } catch (...) {
    return result;
  }
  if (!document.is_object()) return result;
  std::apply(
      [&](const auto&... fields) {
        auto one = [&](const auto& f) {
          try {
            Codec<R>::decodeField(document, result, f);
          } catch (const DecodeFailure&) {
          }
        };
        (one(fields), ...);
      },
      R::fields());
  return result;
}

template <class T>
Output toJson(const T& value) {
  return Codec<T>::encode(value);
}

// Compact JSON; throws an Error for text that is not valid UTF-8.
std::string dump(const Output& value);

template <class T>
std::string encode(const T& value) {
  return dump(toJson(value));
}

}  // namespace vorn::json
