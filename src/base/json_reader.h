#pragma once

// Reads JSON text straight into C++ values, event by event as the parser
// meets them, without building a document first. What a C++ type takes is
// its Shape: plain data and function pointers, made per type in
// json_mapping.h, so that the reader itself is compiled once.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorn::json {

using Document = nlohmann::json;  // a parsed value; the reader hands over scalars as one

// A value that does not fit its field. The path ("[2].cpu") is filled in as
// the failure travels out of nested records and lists.
struct DecodeFailure {
  std::string path;
  std::string problem;
  std::string text() const;
};

struct Shape;

struct FieldShape {
  std::string_view key;
  const Shape* shape;
  void* (*member)(void* record);  // the field's value inside a record
};

struct Shape {
  enum class Kind { scalar, optional, list, map, record };
  Kind kind;
  // Takes a scalar (null, a bool, a number or a string) or throws
  // DecodeFailure. For the other kinds it is what null does, and any other
  // scalar is refused; a container of the wrong kind is handed over empty,
  // to be refused the same way.
  void (*scalar)(Document& value, void* out);
  void (*reset)(void* out);                                // back to default-made
  const Shape* inner = nullptr;                            // optional, list, map: what it holds
  void* (*emplace)(void* out) = nullptr;                   // optional: the value held, made if none
  void (*begin)(void* out) = nullptr;                      // list, map: emptied
  void* (*append)(void* out) = nullptr;                    // list: a new element at the end
  void* (*entry)(void* out, std::string key) = nullptr;    // map: a default-made value under key
  void (*end)(void* out) = nullptr;                        // list, map: after the last element
  size_t elementBytes = 0;                                 // list, map: memory one element takes
  const FieldShape* fields = nullptr;                      // record
  size_t fieldCount = 0;
};

enum class Misfits { refused, leftEmpty };

// Reads the first JSON value of the text (what follows it is ignored) into
// out, a value of the given shape. A record skips keys it does not list; a
// key given twice counts with its last value only, as if the first were
// absent. A number too large for a double fails only the value that takes
// it; skipped, it is JSON like any other. The values read may take four
// bytes of memory per byte of text plus 8 MiB, so that no text can make the
// program balloon.
//
// Misfits::refused: throws an Error for text that is no JSON, nests deeper
// than 512 levels or would take more memory, and else for the first value
// that does not fit, in field order ("[2].cpu: number 3000000000 overflows
// int32"). Quoted text is made visible.
// Misfits::leftEmpty (out is a record): a field whose value does not fit is
// left default-made, and text that the refused mode would throw for leaves
// all of out so; never throws for what the text holds.
void readInto(std::string_view text, const Shape& shape, void* out, Misfits misfits);

// Checks that the text is one JSON value and nothing but white space after
// it, keeping none of it; throws an Error for anything else and for nesting
// deeper than 512 levels. Numbers of any size are JSON here.
void validate(std::string_view text);

// Reads the value under one key of a JSON object (the reply wrappers of the
// API) into out; an absent key or a null document leaves out alone. Throws
// as readInto in its refused mode.
void readMemberInto(std::string_view text, std::string_view key, const Shape& shape, void* out);

}  // namespace vorn::json
