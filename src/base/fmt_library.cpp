// fmt's compiled part, built once here rather than inline in every file
// that formats. Debian ships it only as a shared library, and the program
// keeps its start-up free of the loader's work by linking it in.
#include <fmt/format-inl.h>

// The templates that the inline part calls but leaves to the compiled part;
// the program formats char text only. Times (fmt/chrono.h) read the locale.
namespace fmt::detail {
template auto thousands_sep_impl<char>(locale_ref) -> thousands_sep_result<char>;
template auto decimal_point_impl<char>(locale_ref) -> char;
template auto locale_ref::get<std::locale>() const -> std::locale;
}  // namespace fmt::detail
