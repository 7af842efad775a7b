# Helpers shared by the folders' CMakeLists.

# calyra_sources(<var> <folder>): every .cpp and .h below <folder>.
function(calyra_sources var folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${folder}/*.cpp ${folder}/*.h)
  set(${var} ${srcs} PARENT_SCOPE)
endfunction()

# calyra_add_subfolders(): adds every folder right below the current one that
# has a CMakeLists.txt.
function(calyra_add_subfolders)
  file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# calyra_test_folder(<name> LIBS <libs...> [RESOURCE_LOCK <lock>]): one test
# program per folder of tests/ (not counting its subfolders), built from every .cpp in it, each GoogleTest
# case a CTest test. Tests that share something of the user's (the
# single-instance channel) name a lock, so CTest never runs two at once.
function(calyra_test_folder name)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "LIBS;LABELS" ${ARGN})
  set(extra_properties)
  if(ARG_RESOURCE_LOCK)
    set(extra_properties RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(tests_${name} ${srcs})
  target_link_libraries(tests_${name} PRIVATE calyra_testsupport ${ARG_LIBS})
  target_compile_options(tests_${name} PRIVATE ${CALYRA_TEST_COMPILE_OPTIONS})
  target_compile_definitions(tests_${name} PRIVATE CALYRA_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  # Once the folder has added what it adds, the paths move out of the
  # command lines.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL calyra_paths_apart [[tests_${name}]])")
  gtest_discover_tests(tests_${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      # One value only: gtest_discover_tests splits lists in PROPERTIES.
      # The test main sets QT_FONT_DPI; the data folder is compiled in.
      ENVIRONMENT "QT_QPA_PLATFORM=${CALYRA_TEST_QPA}"
      LABELS "${name}"
      TIMEOUT 300
      ${extra_properties})
endfunction()

# calyra_paths_apart(<target>): the definitions of <target> whose value is a
# path (NAME="/..." or NAME="$<...>", as the test folders give the build's
# and the sources' folders and files) reach its sources through one source
# that CMake writes for it: NAME stands for a `const char *` declared in a
# header that every source of the target includes first. The compiler's
# command lines then hold no folder of this build but the path of that
# header (`-include <build>/<target>_paths.h`); the compiler cache rewrites
# a path below the sources' folder (its base folder) to one relative to the
# compiling folder. So, with the build folder inside the sources (as `make`
# makes it), a build of the same sources in another folder (another clone,
# another user) finds the objects of the first in the compiler cache. NAME
# is no string literal: it is not joined to another literal ("a" "b") nor
# given to QStringLiteral.
function(calyra_paths_apart target)
  get_target_property(definitions ${target} COMPILE_DEFINITIONS)
  if(NOT definitions)
    return()
  endif()
  set(kept)
  set(names)
  set(header "${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.h")
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp")
  set(declared "// The paths that the sources of ${target} name, written by CMake.\n#pragma once\n")
  set(defined "#include \"${target}_paths.h\"\n")
  foreach(definition IN LISTS definitions)
    if(definition MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=(\"(/|\\$<).*\")$")
      set(name "${CMAKE_MATCH_1}")
      list(APPEND kept "${name}=calyra_path_${name}")
      if(name IN_LIST names)
        continue()
      endif()
      list(APPEND names ${name})
      string(APPEND declared "extern const char *const calyra_path_${name};\n")
      string(APPEND defined "const char *const calyra_path_${name} = ${CMAKE_MATCH_2};\n")
    else()
      list(APPEND kept "${definition}")
    endif()
  endforeach()
  file(GENERATE OUTPUT "${header}" CONTENT "${declared}")
  file(GENERATE OUTPUT "${source}" CONTENT "${defined}")
  list(REMOVE_DUPLICATES kept)
  set_property(TARGET ${target} PROPERTY COMPILE_DEFINITIONS "${kept}")
  target_sources(${target} PRIVATE "${source}")
  target_compile_options(${target} PRIVATE "SHELL:-include \"${header}\"")
endfunction()
