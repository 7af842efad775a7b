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
  target_compile_definitions(tests_${name} PRIVATE CALYRA_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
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
