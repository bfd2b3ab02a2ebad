# Fails when a source of layer LAYER includes "folder/header.h" for a folder outside ALLOWED (the
# layer's own folder and those of the layers it links), or includes X11's headers without X11 being
# ON. SOURCES and ALLOWED are comma-separated; STAMP, when given, is touched on success.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" sources "${SOURCES}")
string(REPLACE "," ";" allowed "${ALLOWED}")
set(problems "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"(.+)/[^/\"]+\"")
      if(NOT CMAKE_MATCH_1 IN_LIST allowed)
        string(APPEND problems "\n  ${source}: ${line} (${CMAKE_MATCH_1} is not linked)")
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<(X11|xcb)/" AND NOT X11)
      string(APPEND problems "\n  ${source}: ${line} (only a layer that links X11 may use it)")
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "${LAYER} includes layers it does not link:${problems}\n"
    "Include only downward: link the layer in its CMakeLists.txt if the arrow is right, or move "
    "the code to the layer that owns it.")
endif()
if(STAMP)
  file(WRITE ${STAMP} "")
endif()
