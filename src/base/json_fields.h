#pragma once

// The parts of a record's JSON field list (json_mapping.h) that the records
// themselves are made of. Kept apart from the JSON library, so that a file
// that only uses records does not compile the library.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::json {

enum class Presence { always, omitEmpty };
inline constexpr Presence omitEmpty = Presence::omitEmpty;

template <class Record, class Member>
struct Field {
  using Value = Member;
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

}  // namespace vorn::json
