# libstdc++ 12 guards <expected> with `__cpp_concepts >= 202002L`. clang 16
# implements what that header needs (conditionally trivial special members)
# but still reports 201907, so with clang the header is empty. When <expected>
# does not compile as it is, and does once the macro carries the value the
# compiler's features deserve, every C++ source gets that value; otherwise the
# configuration stops with the reason (see docs/reliability.md for the
# compilers tried).
include(CheckCXXSourceCompiles)

set(_quillbook_expected_probe [=[
#include <expected>
#include <string>
int main() {
  std::expected<int, std::string> ok{1};
  std::expected<int, std::string> bad{std::unexpected(std::string("e"))};
  return *ok + static_cast<int>(bad.error().size()) - 2;
}
]=])

check_cxx_source_compiles("${_quillbook_expected_probe}" QUILLBOOK_STD_EXPECTED)
if(NOT QUILLBOOK_STD_EXPECTED)
  set(CMAKE_REQUIRED_FLAGS "-D__cpp_concepts=202002L -Wno-macro-redefined")
  check_cxx_source_compiles("${_quillbook_expected_probe}" QUILLBOOK_STD_EXPECTED_WITH_CONCEPTS)
  unset(CMAKE_REQUIRED_FLAGS)
  if(NOT QUILLBOOK_STD_EXPECTED_WITH_CONCEPTS)
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} with its standard library has no usable std::expected "
                        "(GCC 12 or clang 16 and newer are needed)")
  endif()
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-D__cpp_concepts=202002L;-Wno-macro-redefined>")
endif()
