# quillbook_headers(TARGET FOLDER): TARGET exports the headers of src/FOLDER,
# and only those, to what links it.
#
# Sources include headers by their folder ("site/menu.hpp"). Instead of the
# whole of src/, each library puts one folder on the include path: a folder of
# the build tree holding a single link, FOLDER, to src/FOLDER. A source can
# therefore include a header only from its own library and from the libraries
# it links, directly or through their public links: including anything else
# fails to compile ("No such file or directory"), so the dependency graph in
# the CMakeLists is the layering, and the build checks it on every compile.
function(quillbook_headers target folder)
  set(dir "${PROJECT_BINARY_DIR}/include/${target}")
  file(MAKE_DIRECTORY "${dir}")
  if(NOT IS_SYMLINK "${dir}/${folder}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${folder}" "${dir}/${folder}" SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC "${dir}")
endfunction()
