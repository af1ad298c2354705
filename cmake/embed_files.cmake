# Writes a C++ source that holds every file below ROOT, keyed by its path
# relative to ROOT ("go/main.go"), for the function FUNCTION declared in
# HEADER. Run as: cmake -DROOT=... -DOUTPUT=... -DHEADER=... -DFUNCTION=... -P
# embed_files.cmake
file(GLOB_RECURSE paths RELATIVE "${ROOT}" "${ROOT}/*")
list(SORT paths)

set(arrays "")
set(entries "")
set(index 0)
foreach(path IN LISTS paths)
  if(path MATCHES "[\"\\\\]")
    message(FATAL_ERROR "embed_files: unsupported character in file name ${path}")
  endif()
  file(READ "${ROOT}/${path}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "const char file${index}[] = {${bytes}0};\n")
  string(APPEND entries "      {\"${path}\", {file${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(content "// Generated from ${ROOT} by embed_files.cmake; do not edit.\n")
string(APPEND content "#include \"${HEADER}\"\n\nnamespace {\n\n${arrays}\n}  // namespace\n\n")
string(APPEND content "namespace vorn::cmd {\n\n")
string(APPEND content "const std::map<std::string, std::string_view>& ${FUNCTION}() {\n")
string(APPEND content "  static const std::map<std::string, std::string_view> files = {\n${entries}  };\n")
string(APPEND content "  return files;\n}\n\n}  // namespace vorn::cmd\n")
file(WRITE "${OUTPUT}" "${content}")
