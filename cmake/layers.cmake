# The layers of the program, from the bottom up, and the folders of src/ each may include:
#   core  catalogues, star data files, projection (std and zlib only)
#   term  the terminal session under the text interface and the graphics views
#   tui   the text-mode framework
#   gfx   the framebuffer, drawing and the presenters
#   sky   the views' drawing: the stars projected and drawn as the map and the anaglyph
#   app   the viewer: every layer below
#   cli   the command-line tools: core, gfx and sky, without the text interface
#   main  the sideralux executable: hands a tool's command line to cli, any other to app
# Each layer gets an include root of its own, build/include/LAYER, holding links to the folders it
# may use and nothing else, so an include the wrong way ("tui/event.h" from core) names no file
# and the build fails. A layer's targets export their root, so a target that links a layer sees
# what that layer's headers need. A layer whose folder does not exist yet keeps its dangling link
# and is skipped when linking; adding its folder is all it takes.
set(SIDERALUX_LAYERS core term tui gfx sky app cli main)
set(SIDERALUX_USES_core core)
set(SIDERALUX_USES_term term)
set(SIDERALUX_USES_tui tui term)
set(SIDERALUX_USES_gfx gfx term)
set(SIDERALUX_USES_sky sky core gfx)
set(SIDERALUX_USES_app app core term tui gfx sky)
set(SIDERALUX_USES_cli cli core gfx sky)
set(SIDERALUX_USES_main main app cli core term tui)

foreach(layer IN LISTS SIDERALUX_LAYERS)
  set(root ${PROJECT_BINARY_DIR}/include/${layer})
  file(MAKE_DIRECTORY ${root})
  # Links left from an earlier configure go first (removing a link never touches its target).
  file(GLOB stale LIST_DIRECTORIES true ${root}/*)
  foreach(entry IN LISTS stale)
    if(IS_SYMLINK ${entry})
      file(REMOVE ${entry})
    else()
      file(REMOVE_RECURSE ${entry})  # a plain folder left by an older layout; a link never is one
    endif()
  endforeach()
  foreach(used IN LISTS SIDERALUX_USES_${layer})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${used} ${root}/${used} SYMBOLIC)
  endforeach()
endforeach()

# sideralux_layer(TARGET LAYER): TARGET belongs to LAYER. It gets the layer's include root and,
# unless it is an object library folded into the layer's own library, links the libraries of the
# other layers it uses (sideralux_NAME, where they exist).
function(sideralux_layer target layer)
  if(NOT layer IN_LIST SIDERALUX_LAYERS)
    message(FATAL_ERROR "sideralux_layer: ${layer} is not one of ${SIDERALUX_LAYERS}")
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_BINARY_DIR}/include/${layer})
  add_dependencies(${target} sideralux_include_check)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "OBJECT_LIBRARY")
    return()
  endif()
  foreach(used IN LISTS SIDERALUX_USES_${layer})
    if(NOT used STREQUAL layer)
      target_link_libraries(${target} PUBLIC $<TARGET_NAME_IF_EXISTS:sideralux_${used}>)
    endif()
  endforeach()
endfunction()

# The one hole a per-layer root leaves: a quoted include is looked up beside the including file
# first, and "../tui/event.h" from src/core leads there through the real folder. No include in
# the sources may climb out of its folder or name an absolute path; checked at every build.
set(SIDERALUX_INCLUDE_CHECK_STAMP ${PROJECT_BINARY_DIR}/include/checked.stamp)
file(GLOB_RECURSE SIDERALUX_CHECKED_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/src/*.cpp
     ${PROJECT_SOURCE_DIR}/tests/*.h ${PROJECT_SOURCE_DIR}/tests/*.cpp
     ${PROJECT_SOURCE_DIR}/bench/*.h ${PROJECT_SOURCE_DIR}/bench/*.cpp
     ${PROJECT_SOURCE_DIR}/tools/*.h ${PROJECT_SOURCE_DIR}/tools/*.cpp)
add_custom_command(
  OUTPUT ${SIDERALUX_INCLUDE_CHECK_STAMP}
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${SIDERALUX_INCLUDE_CHECK_STAMP}
          -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
  DEPENDS ${SIDERALUX_CHECKED_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
  COMMENT "Checking that no include leaves its folder"
  VERBATIM)
add_custom_target(sideralux_include_check ALL DEPENDS ${SIDERALUX_INCLUDE_CHECK_STAMP})
