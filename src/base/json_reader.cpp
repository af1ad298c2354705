#include "base/json_reader.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/json.h"
#include "base/json_mapping.h"
#include "base/text.h"

namespace vorn::json {

std::string DecodeFailure::text() const {
  if (path.empty()) return problem;
  return (path[0] == '.' ? path.substr(1) : path) + ": " + problem;
}

namespace {

// What the values read from one text may take: four bytes per byte of text,
// plus room for a small text's records. A list element counts twice its
// size, as a growing list holds room for up to twice its elements.
constexpr size_t kMemoryPerTextByte = 4;
constexpr size_t kMemoryBase = size_t{8} << 20;
constexpr size_t kShortString = 15;      // held in the string itself, no memory of its own
constexpr size_t kAllocationBytes = 32;  // what a block of the heap costs besides its bytes, at most

size_t heapBytes(const std::string& text) { return text.size() > kShortString ? text.size() + kAllocationBytes : 0; }

bool isNumberByte(char c) { return text::isAsciiDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// Whether the text is one number as JSON writes them.
bool isJsonNumber(std::string_view text) {
  size_t i = text.starts_with('-') ? 1 : 0;
  auto digits = [&] {
    size_t from = i;
    while (i < text.size() && text::isAsciiDigit(text[i])) ++i;
    return i - from;
  };
  size_t whole = i;
  if (digits() == 0 || (text[whole] == '0' && i - whole > 1)) return false;
  if (i < text.size() && text[i] == '.' && (++i, digits() == 0)) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

bool tooLargeForDouble(std::string_view token) {
  if (!isJsonNumber(token)) return false;
  std::optional<double> value = text::parseNumber(token);
  return value && std::isinf(*value);
}

// The text as the parser reads it. A number too large for a double is JSON
// all the same, but the parser refuses it: it reaches the parser as a 0
// padded with blanks and is remembered, so that only a value that reads it
// fails. A NUL byte, which the parser takes for the end of the text, reaches
// it as a byte that is no JSON anywhere.
class ParserInput {
 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    Iterator(ParserInput* input, size_t pos) : input_(input), pos_(pos) {}
    char operator*() const { return input_->at(pos_); }
    Iterator& operator++() {
      ++pos_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return pos_ == other.pos_; }

   private:
    ParserInput* input_;
    size_t pos_;
  };

  explicit ParserInput(std::string_view text) : text_(text) {}
  Iterator begin() { return {this, 0}; }
  Iterator end() { return {this, text_.size()}; }

  // The number read last when it was too large for a double; empty else.
  std::string_view overflowed() const { return padded_ ? text_.substr(numberStart_, numberEnd_ - numberStart_) : ""; }

 private:
  // Each byte is asked for once, in order.
  char at(size_t pos) {
    char c = text_[pos];
    if (pos < numberEnd_) return !padded_ ? c : pos == numberStart_ ? '0' : ' ';
    if (c == '\0') return '\x01';
    if (inString_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        inString_ = false;
      }
      return c;
    }
    if (c == '"') inString_ = true;
    if (c != '-' && (c < '0' || c > '9')) return c;
    numberStart_ = pos;
    numberEnd_ = pos;
    while (numberEnd_ < text_.size() && isNumberByte(text_[numberEnd_])) ++numberEnd_;
    padded_ = tooLargeForDouble(text_.substr(pos, numberEnd_ - pos));
    return padded_ ? '0' : c;
  }

  std::string_view text_;
  bool inString_ = false;
  bool escaped_ = false;
  size_t numberStart_ = 0;
  size_t numberEnd_ = 0;
  bool padded_ = false;
};

// Where the next value of the text goes; no shape when it is skipped.
struct Slot {
  const Shape* shape = nullptr;
  void* out = nullptr;
};

// The failures of one container's values, by slot: a record's field index,
// a list's element index, or a map's key. The first in this order is the
// first a reader of the whole document in field order would meet.
using SlotKey = std::pair<size_t, std::string>;

// A container being read.
struct Frame {
  Slot self;
  size_t index = 0;       // record: the field whose value comes next; list: the element being read
  std::string key;        // map: the key whose value comes next
  bool skipNext = false;  // record: the key is no field; list: a failure ends the reading
  uint64_t given = 0;     // record: the fields met so far
  size_t count = 0;       // list: the elements so far
  std::map<SlotKey, DecodeFailure> failures;

  SlotKey slot() const { return self.shape->kind == Shape::Kind::map ? SlotKey{0, key} : SlotKey{index, {}}; }
  std::string pathOf(const SlotKey& slot) const {
    switch (self.shape->kind) {
      case Shape::Kind::record: return "." + std::string(self.shape->fields[slot.first].key);
      case Shape::Kind::list: return "[" + std::to_string(slot.first) + "]";
      default: return "." + slot.second;
    }
  }
};

enum class Container { array, object };

bool takes(const Shape& shape, Container container) {
  switch (shape.kind) {
    case Shape::Kind::list: return container == Container::array;
    case Shape::Kind::map:
    case Shape::Kind::record: return container == Container::object;
    default: return false;
  }
}

// nlohmann's SAX interface over the frames of the containers being read.
class Reader {
 public:
  Reader(std::string_view text, const Shape* shape, void* out, Misfits misfits)
      : input_(text), root_{shape, out}, misfits_(misfits), budget_(kMemoryPerTextByte * text.size() + kMemoryBase) {}

  bool null() { return scalar(Document()); }
  bool boolean(bool value) { return scalar(Document(value)); }
  bool number_integer(Document::number_integer_t value) { return number(Document(value)); }
  bool number_unsigned(Document::number_unsigned_t value) { return number(Document(value)); }
  bool number_float(Document::number_float_t value, const std::string&) { return number(Document(value)); }
  bool string(std::string& value) {
    Slot slot = next();
    if (slot.shape == nullptr) return true;
    charge(heapBytes(value));
    Document copy(value);  // holds no more than the text, and the parser keeps its buffer
    return decodeScalar(slot, copy);
  }
  bool binary(Document::binary_t&) { return true; }  // JSON text holds none
  bool start_object(size_t) { return open(Container::object); }
  bool start_array(size_t) { return open(Container::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& key);
  bool parse_error(size_t, const std::string&, const nlohmann::json::exception& e) { throw e; }

  // What did not fit at the top, if anything.
  const std::optional<DecodeFailure>& failure() const { return rootFailure_; }
  // What the parser is to read.
  ParserInput& input() { return input_; }

 private:
  Slot next();
  bool scalar(Document&& value) {
    Slot slot = next();
    return slot.shape == nullptr || decodeScalar(slot, value);
  }
  bool number(Document&& value) {
    std::string_view overflowed = input_.overflowed();
    if (overflowed.empty()) return scalar(std::move(value));
    if (next().shape != nullptr) fail({"", fmt::format("number {} overflows float64", overflowed)});
    return true;
  }
  bool decodeScalar(const Slot& slot, Document& value);
  bool open(Container container);
  bool close();
  void fail(DecodeFailure failure);
  void leaveEmpty(const Frame& record);
  void charge(size_t bytes);

  ParserInput input_;
  Slot root_;
  bool rootTaken_ = false;
  Misfits misfits_;
  size_t budget_;
  size_t used_ = 0;
  std::vector<Frame> frames_;
  std::optional<DecodeFailure> rootFailure_;
};

Slot Reader::next() {
  if (frames_.empty()) return std::exchange(rootTaken_, true) ? Slot{} : root_;
  Frame& frame = frames_.back();
  const Shape* shape = frame.self.shape;
  if (shape == nullptr || frame.skipNext) return {};
  switch (shape->kind) {
    case Shape::Kind::record: {
      const FieldShape& field = shape->fields[frame.index];
      return {field.shape, field.member(frame.self.out)};
    }
    case Shape::Kind::list:
      charge(2 * shape->elementBytes);
      frame.index = frame.count++;
      return {shape->inner, shape->append(frame.self.out)};
    default:
      return {shape->inner, shape->entry(frame.self.out, frame.key)};
  }
}

bool Reader::decodeScalar(const Slot& slot, Document& value) {
  try {
    slot.shape->scalar(value, slot.out);
  } catch (DecodeFailure& failure) {
    fail(std::move(failure));
  }
  return true;
}

bool Reader::key(std::string& key) {
  Frame& frame = frames_.back();
  const Shape* shape = frame.self.shape;
  if (shape == nullptr) return true;
  if (shape->kind == Shape::Kind::map) {
    charge(shape->elementBytes + heapBytes(key));
    frame.key = key;
    frame.failures.erase(frame.slot());
    return true;
  }
  frame.skipNext = true;
  for (size_t i = 0; i < shape->fieldCount; ++i) {
    const FieldShape& field = shape->fields[i];
    if (field.key != key) continue;
    frame.skipNext = false;
    frame.index = i;
    const uint64_t bit = uint64_t{1} << i;
    if (frame.given & bit) {
      field.shape->reset(field.member(frame.self.out));
      frame.failures.erase(frame.slot());
    }
    frame.given |= bit;
    break;
  }
  return true;
}

bool Reader::open(Container container) {
  Slot slot = next();
  checkDepth(frames_.size() + 1);
  while (slot.shape != nullptr && slot.shape->kind == Shape::Kind::optional) {
    slot = {slot.shape->inner, slot.shape->emplace(slot.out)};
  }
  if (slot.shape != nullptr && !takes(*slot.shape, container)) {
    Document empty = container == Container::array ? Document::array() : Document::object();
    decodeScalar(slot, empty);
    slot = {};
  }
  if (slot.shape != nullptr && slot.shape->begin != nullptr) slot.shape->begin(slot.out);
  frames_.push_back(Frame{slot});
  return true;
}

bool Reader::close() {
  Frame frame = std::move(frames_.back());
  frames_.pop_back();
  const Shape* shape = frame.self.shape;
  if (shape == nullptr) return true;
  if (shape->end != nullptr) shape->end(frame.self.out);
  if (frame.failures.empty()) return true;
  if (frames_.empty() && misfits_ == Misfits::leftEmpty) {
    leaveEmpty(frame);
    return true;
  }
  auto first = frame.failures.begin();
  DecodeFailure failure = std::move(first->second);
  failure.path.insert(0, frame.pathOf(first->first));
  fail(std::move(failure));
  return true;
}

void Reader::fail(DecodeFailure failure) {
  charge(sizeof(SlotKey) + sizeof(DecodeFailure) + 2 * kAllocationBytes + failure.path.size() +
         failure.problem.size());
  if (frames_.empty()) {
    if (!rootFailure_) rootFailure_ = std::move(failure);
    return;
  }
  Frame& frame = frames_.back();
  frame.failures.insert_or_assign(frame.slot(), std::move(failure));
  // The elements after the first failure come later in any order.
  if (frame.self.shape->kind == Shape::Kind::list) frame.skipNext = true;
}

void Reader::leaveEmpty(const Frame& record) {
  for (const auto& [slot, failure] : record.failures) {
    const FieldShape& field = record.self.shape->fields[slot.first];
    field.shape->reset(field.member(record.self.out));
  }
}

void Reader::charge(size_t bytes) {
  used_ += bytes;
  if (used_ > budget_) {
    throw Error(fmt::format("JSON too large to hold: its values would take more than {} MiB of memory",
                            budget_ >> 20));
  }
}

enum class After { ignored, blanksOnly };

// Throws an Error for text that is no JSON, nests too deep or takes too much.
void read(Reader& reader, After after) {
  try {
    nlohmann::json::sax_parse(reader.input().begin(), reader.input().end(), &reader,
                              nlohmann::json::input_format_t::json, after == After::blanksOnly);
  } catch (const nlohmann::json::exception& e) {
    throw Error(describe(e));
  }
}

}  // namespace

void readInto(std::string_view text, const Shape& shape, void* out, Misfits misfits) {
  Reader reader(text, &shape, out, misfits);
  if (misfits == Misfits::refused) {
    read(reader, After::ignored);
    if (reader.failure()) throw Error(text::visible(reader.failure()->text()));
    return;
  }
  try {
    read(reader, After::ignored);
  } catch (const Error&) {
    shape.reset(out);
    return;
  }
  if (reader.failure()) shape.reset(out);
}

void readMemberInto(std::string_view text, std::string_view key, const Shape& shape, void* out) {
  // The object around the value: a record of one field, the value itself.
  const FieldShape member{key, &shape, [](void* record) { return record; }};
  const Shape wrapper{.kind = Shape::Kind::record,
                      .scalar = objectOrNull,
                      .reset = shape.reset,
                      .fields = &member,
                      .fieldCount = 1};
  readInto(text, wrapper, out, Misfits::refused);
}

void validate(std::string_view text) {
  Reader reader(text, nullptr, nullptr, Misfits::refused);
  read(reader, After::blanksOnly);
}

}  // namespace vorn::json
