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
// tell a JSON null from an empty array or object. Reading goes from the text
// straight into the records (json_reader.h): it ignores keys the record does
// not list, leaves a field alone for null, and refuses values of the wrong
// type and integers that overflow their field.

#include <array>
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
#include "base/json_fields.h"
#include "base/json_reader.h"

namespace vorn::json {

using Output = nlohmann::ordered_json;  // what is written (keys in field order)

// Throws DecodeFailure "expected <want>, got <what value is>".
[[noreturn]] void wrongType(std::string_view want, const Document& value);
[[noreturn]] void overflow(std::string_view want, const Document& value);
// Throws an Error for numbers JSON cannot carry (NaN, infinities).
void checkFinite(double value);

// Codec<T>: encode(const T&) -> Output; isEmpty(const T&) for omitEmpty; and
// for scalars decode(Document&, T&), which moves what it can out of one
// scalar or refuses it with DecodeFailure.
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
  static Output encode(const std::optional<T>& value) { return value ? Codec<T>::encode(*value) : Output(nullptr); }
  static bool isEmpty(const std::optional<T>& value) { return !value.has_value(); }
};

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
  static Output encode(const std::vector<T>& value) { return encodeElements(value); }
  static bool isEmpty(const std::vector<T>& value) { return value.empty(); }
};

template <class T>
struct Codec<List<T>> {
  static Output encode(const List<T>& value) { return value.isNull() ? Output(nullptr) : encodeElements<T>(value); }
  static bool isEmpty(const List<T>& value) { return value.empty(); }
};

template <class V>
struct Codec<Nullable<std::map<std::string, V>>> {
  using Map = Nullable<std::map<std::string, V>>;
  static Output encode(const Map& value) { return value.isNull() ? Output(nullptr) : encodeEntries<V>(value); }
  static bool isEmpty(const Map& value) { return value.empty(); }
};

template <Record R>
struct Codec<R> {
  static Output encode(const R& value) {
    Output object = Output::object();
    std::apply([&](const auto&... fields) { (encodeField(object, value, fields), ...); }, R::fields());
    return object;
  }

  // A record is never left out, like in other JSON encoders.
  static bool isEmpty(const R&) { return false; }

  template <class M>
  static void encodeField(Output& object, const R& value, const Field<R, M>& field) {
    const M& member = value.*field.member;
    if (field.presence == Presence::omitEmpty && Codec<M>::isEmpty(member)) return;
    object.emplace(field.key, Codec<M>::encode(member));
  }
};

// A record's answer to a scalar: null leaves it alone, anything else is the
// wrong type.
void objectOrNull(Document& value, void* record);

// What the reader needs to fill a T: ShapeOf<T>::shape, made from the Codec
// of a scalar and from the field list of a record.
template <class T>
struct ShapeOf;

namespace shapes {

template <class T>
void reset(void* out) {
  *static_cast<T*>(out) = T{};
}

template <class T>
void scalar(Document& value, void* out) {
  Codec<T>::decode(value, *static_cast<T*>(out));
}

template <class T>
constexpr Shape of(std::type_identity<T>) {
  return {.kind = Shape::Kind::scalar, .scalar = scalar<T>, .reset = reset<T>};
}

template <class T>
void* emplaced(void* out) {
  auto& held = *static_cast<std::optional<T>*>(out);
  if (!held) held.emplace();
  return &*held;
}

template <class T>
void optionalScalar(Document& value, void* out) {
  if (value.is_null()) {
    static_cast<std::optional<T>*>(out)->reset();
  } else {
    ShapeOf<T>::shape.scalar(value, emplaced<T>(out));
  }
}

template <class T>
constexpr Shape of(std::type_identity<std::optional<T>>) {
  return {.kind = Shape::Kind::optional,
          .scalar = optionalScalar<T>,
          .reset = reset<std::optional<T>>,
          .inner = &ShapeOf<T>::shape,
          .emplace = emplaced<T>};
}

template <class Container>
void cleared(void* out) {
  static_cast<Container*>(out)->clear();
}

template <class Container>
void* appended(void* out) {
  return &static_cast<Container*>(out)->emplace_back();
}

template <class Container>
void present(void* out) {
  static_cast<Container*>(out)->setPresent();
}

// null empties a plain list, and makes a Nullable container null.
template <class Container>
void nullOnly(Document& value, void* out, std::string_view want) {
  if (!value.is_null()) wrongType(want, value);
  if constexpr (requires(Container& c) { c.setNull(); }) {
    static_cast<Container*>(out)->setNull();
  } else {
    static_cast<Container*>(out)->clear();
  }
}

template <class Container>
void arrayOrNull(Document& value, void* out) {
  nullOnly<Container>(value, out, "an array");
}

template <class Container>
void mapOrNull(Document& value, void* out) {
  nullOnly<Container>(value, out, "an object");
}

template <class T, class Container>
constexpr Shape listShape(void (*end)(void*)) {
  return {.kind = Shape::Kind::list,
          .scalar = arrayOrNull<Container>,
          .reset = reset<Container>,
          .inner = &ShapeOf<T>::shape,
          .begin = cleared<Container>,
          .append = appended<Container>,
          .end = end,
          .elementBytes = sizeof(T)};
}

template <class T>
constexpr Shape of(std::type_identity<std::vector<T>>) {
  return listShape<T, std::vector<T>>(nullptr);
}

template <class T>
constexpr Shape of(std::type_identity<List<T>>) {
  return listShape<T, List<T>>(present<List<T>>);
}

// A key given twice counts with its last value only.
template <class V>
void* entry(void* out, std::string key) {
  V& value = (*static_cast<Nullable<std::map<std::string, V>>*>(out))[std::move(key)];
  value = V{};
  return &value;
}

template <class V>
constexpr Shape of(std::type_identity<Nullable<std::map<std::string, V>>>) {
  using Map = Nullable<std::map<std::string, V>>;
  return {.kind = Shape::Kind::map,
          .scalar = mapOrNull<Map>,
          .reset = reset<Map>,
          .inner = &ShapeOf<V>::shape,
          .begin = cleared<Map>,
          .entry = entry<V>,
          .end = present<Map>,
          .elementBytes = sizeof(typename Map::value_type) + 48};  // with the tree's links
}

template <class R, size_t I>
void* memberOf(void* record) {
  constexpr auto member = std::get<I>(R::fields()).member;
  return &(static_cast<R*>(record)->*member);
}

template <class R, class Indexes = std::make_index_sequence<std::tuple_size_v<decltype(R::fields())>>>
struct FieldShapes;

template <class R, size_t... I>
struct FieldShapes<R, std::index_sequence<I...>> {
  static_assert(sizeof...(I) <= 64, "the reader tells a record's fields apart in 64 bits");
  using Fields = decltype(R::fields());
  static constexpr std::array<FieldShape, sizeof...(I)> value{
      FieldShape{std::get<I>(R::fields()).key, &ShapeOf<typename std::tuple_element_t<I, Fields>::Value>::shape,
                 memberOf<R, I>}...};
};

template <Record R>
constexpr Shape of(std::type_identity<R>) {
  return {.kind = Shape::Kind::record,
          .scalar = objectOrNull,
          .reset = reset<R>,
          .fields = FieldShapes<R>::value.data(),
          .fieldCount = FieldShapes<R>::value.size()};
}

}  // namespace shapes

template <class T>
struct ShapeOf {
  static constexpr Shape shape = shapes::of(std::type_identity<T>{});
};

// Reads the first JSON value of the text (what follows it is ignored) into a
// T. Throws an Error for text that is no JSON and for the first value that
// does not fit, naming it ("[2].cpu: number 3000000000 overflows int32").
template <class T>
T decode(std::string_view text) {
  T result{};
  readInto(text, ShapeOf<T>::shape, &result, Misfits::refused);
  return result;
}

// Reads the value under one key of a JSON object (the reply wrappers of the
// API); an absent key or a null document leaves the result default-made.
template <class T>
T decodeMember(std::string_view text, std::string_view key) {
  T result{};
  readMemberInto(text, key, ShapeOf<T>::shape, &result);
  return result;
}

// Like decode for a record, but a field that does not fit is left empty
// instead of failing, and text that is no JSON gives an empty record.
template <Record R>
R decodeLenient(std::string_view text) {
  R result{};
  readInto(text, ShapeOf<R>::shape, &result, Misfits::leftEmpty);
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
