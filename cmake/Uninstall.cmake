# Removes what the last `cmake --install` from this build folder wrote, as its install_manifest.txt
# lists it, then refreshes the desktop database of the folder the entry was in, so that the entry
# is no longer offered, and removes the program's own folders once empty. Run as
# `cmake --build build --target uninstall` (with sudo for a prefix only root may write).
cmake_policy(VERSION 3.25)

if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (install from this build folder first)")
endif()
file(STRINGS "${MANIFEST}" installed)
set(applications "")
set(own_folders "")
foreach(file IN LISTS installed)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
      message(FATAL_ERROR "Could not remove ${file}")
    endif()
  endif()
  if(file MATCHES "^(.*/applications)/orv-quillet\\.desktop$")
    set(applications "${CMAKE_MATCH_1}")
  elseif(file MATCHES "^(.*/(lib|share/doc)/orv-quillet)/")
    list(APPEND own_folders "${CMAKE_MATCH_1}")
  endif()
endforeach()

if(NOT applications STREQUAL "")
  include("${QUILLET_SOURCE_DIR}/cmake/DesktopDatabase.cmake")
  quillet_refresh_desktop_database("${applications}" orv-quillet.desktop)
endif()

# The program's own folders, the settings folder inside first, where nothing else is left in them.
list(REMOVE_DUPLICATES own_folders)
foreach(folder IN LISTS own_folders)
  foreach(inner IN ITEMS "${folder}/AppFiles" "${folder}")
    file(GLOB left LIST_DIRECTORIES true "${inner}/*" "${inner}/.*")
    if(IS_DIRECTORY "${inner}" AND left STREQUAL "")
      message(STATUS "Removing: ${inner}")
      file(REMOVE_RECURSE "${inner}")
    endif()
  endforeach()
endforeach()
