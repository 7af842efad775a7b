# calyra_add_picture_generator(<tool> <source> <target> <comment> <output>...)
#
# Builds the generator program <tool> from <source> (Qt Gui, into tools/),
# runs it headless with the program folder as its argument to make the given
# outputs (paths relative to the program folder) and adds the target <target>
# that makes them with every build.
function(calyra_add_picture_generator tool source target comment)
  add_executable(${tool} ${source})
  target_link_libraries(${tool} PRIVATE Qt6::Gui)
  set_target_properties(${tool} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  set(outputs)
  foreach(output ${ARGN})
    list(APPEND outputs "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${output}")
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:${tool}> "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
    DEPENDS ${tool}
    COMMENT "${comment}")
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()

# The players' built-in screens are C++ source, made by a generator of
# resources/ and compiled into the editors.
set(CALYRA_SCREEN_PICTURES_SOURCE "${CMAKE_BINARY_DIR}/resources/screenpictures.cpp")
