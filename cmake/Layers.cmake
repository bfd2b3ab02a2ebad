# The program's layers: each folder of src/ is a static library, and a library may include the
# headers of the layers it links and no others. The link graph is the plan of the house; the check
# below keeps the includes honest to it, so an upward include fails the build even where it would
# compile.

# quillet_layer(NAME FOLDER SOURCES...): a layer holding the sources of src/FOLDER.
function(quillet_layer name folder)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE quillet_warnings)
  set_target_properties(${name} PROPERTIES QUILLET_FOLDER ${folder})
  set_property(GLOBAL APPEND PROPERTY QUILLET_LAYERS ${name})
endfunction()

# Before each layer compiles, its sources' includes of "folder/header.h" are checked against the
# folders of the layers it links, directly or through others; X11's own headers are allowed only
# in a layer that links X11 itself.
function(quillet_check_layer_includes)
  get_property(layers GLOBAL PROPERTY QUILLET_LAYERS)
  foreach(layer IN LISTS layers)
    set(allowed "")
    set(seen "")
    set(pending ${layer})
    set(links_x11 OFF)
    while(pending)
      list(POP_FRONT pending current)
      if(current IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${current})
      get_target_property(folder ${current} QUILLET_FOLDER)
      list(APPEND allowed ${folder})
      get_target_property(links ${current} LINK_LIBRARIES)
      foreach(link IN LISTS links)
        if(link IN_LIST layers)
          list(APPEND pending ${link})
        elseif(current STREQUAL layer AND link MATCHES "^X11::")
          set(links_x11 ON)
        endif()
      endforeach()
    endwhile()

    get_target_property(source_dir ${layer} SOURCE_DIR)
    get_target_property(sources ${layer} SOURCES)
    list(TRANSFORM sources PREPEND ${source_dir}/)
    set(stamp ${PROJECT_BINARY_DIR}/layer-includes/${layer}.checked)
    # Lists go to the script joined by commas: a semicolon would split the argument.
    list(JOIN sources "," sources_argument)
    list(JOIN allowed "," allowed_argument)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DLAYER=${layer} -DALLOWED=${allowed_argument}
              -DX11=${links_x11} -DSOURCES=${sources_argument} -DSTAMP=${stamp}
              -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
      DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
      COMMENT "Checking the includes of ${layer}"
      VERBATIM)
    add_custom_target(${layer}_includes DEPENDS ${stamp})
    add_dependencies(${layer} ${layer}_includes)
  endforeach()
endfunction()
