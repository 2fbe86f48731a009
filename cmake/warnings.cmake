# quillbook_warnings(TARGET): the warning set of every target built from this
# project's sources. With QUILLBOOK_WERROR the warnings are errors.
#
# GCC 12 at -O3 reports -Wrestrict inside libstdc++'s own string code (the
# inlined memcpy of basic_string::_M_replace, GCC bug 105329) for ordinary
# string concatenation. That diagnostic, and only it, is off for optimised
# GCC 12 builds at -O3; every other build keeps it.
function(quillbook_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QUILLBOOK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CONFIG:Release>>:-Wno-restrict>)
  endif()
endfunction()

# quillbook_warnings_below(DIR): quillbook_warnings on every target that compiles
# sources, defined in DIR or any folder below it.
function(quillbook_warnings_below dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      quillbook_warnings(${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    quillbook_warnings_below(${subdir})
  endforeach()
endfunction()
