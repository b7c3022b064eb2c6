# Compiler cache: the cache lives outside the clone so that a fresh clone reuses it.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_library(tarno_options INTERFACE)
target_compile_options(tarno_options INTERFACE
  -Wall -Wextra -Wpedantic -Werror
  -Wno-unused-parameter
)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # False positive inside libstdc++ string building (GCC bug 105651); clang has no such warning.
  target_compile_options(tarno_options INTERFACE -Wno-restrict)
  # QCoro's awaiters trip these in g++ 12 although the code is fine.
  target_compile_options(tarno_options INTERFACE -Wno-mismatched-new-delete -Wno-redundant-move)
  # At -O3 g++ 12 reports members of an inactive std::variant alternative as maybe
  # uninitialised (a known false positive of its flow analysis).
  target_compile_options(tarno_options INTERFACE -Wno-maybe-uninitialized)
  # A unity build includes the .cpp files, so g++ no longer exempts their lambdas as
  # main-file types and warns for every coroutine frame that holds one.
  target_compile_options(tarno_options INTERFACE -Wno-subobject-linkage)
endif()
target_compile_definitions(tarno_options INTERFACE
  QT_NO_KEYWORDS
  QT_USE_QSTRINGBUILDER
  QT_NO_CAST_FROM_BYTEARRAY
)

if(TARNO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds the sources of a target by folder, so that new files need no edit here.
function(tarno_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
