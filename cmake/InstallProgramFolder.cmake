# Runs at install time (see Install.cmake): the settings folder beside the program, the link in
# bin, and the desktop entry pointing at the installed program.
cmake_policy(VERSION 3.25)

set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

set(settings "${root}/${QUILLET_PROGRAM_DIR}/AppFiles")
execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${QUILLET_SOURCE_DIR}/assets/AppFiles"
  "-DTARGET=${settings}" -P "${QUILLET_SOURCE_DIR}/cmake/CopyMissingSettings.cmake"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "Could not provide the settings folder ${settings}")
endif()
message(STATUS "Settings folder: ${settings}")

set(bin "${root}/${QUILLET_BINDIR}")
file(MAKE_DIRECTORY "${bin}")
file(REMOVE "${bin}/orv-quillet")
file(RELATIVE_PATH target "${bin}" "${root}/${QUILLET_PROGRAM_DIR}/quillet")
file(CREATE_LINK "${target}" "${bin}/orv-quillet" SYMBOLIC)
message(STATUS "Installing: ${bin}/orv-quillet")

# An argument holding a reserved character is quoted, with ", `, $ and \ escaped inside the
# quotes; then, as in every string value of an entry, each backslash is doubled and % written %%.
set(exec "${CMAKE_INSTALL_PREFIX}/${QUILLET_BINDIR}/orv-quillet")
if(exec MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")

file(READ "${QUILLET_SOURCE_DIR}/assets/quillet.desktop" entry)
# The file a file manager hands over follows the program (%f: one local file).
string(REGEX REPLACE "\nExec=[^\n]*" "\nExec=QUILLET_EXEC %f" entry "${entry}")
string(REPLACE "QUILLET_EXEC" "${exec}" entry "${entry}")
set(applications "${root}/${QUILLET_DATADIR}/applications")
file(MAKE_DIRECTORY "${applications}")
file(WRITE "${applications}/orv-quillet.desktop" "${entry}")
message(STATUS "Installing: ${applications}/orv-quillet.desktop")

# A file manager finds the programs for a type of file in the applications folder's cache, and an
# icon in the theme's: both are refreshed where their tools exist. A package is staged through
# DESTDIR, and the system's triggers refresh them when it is installed.
if("$ENV{DESTDIR}" STREQUAL "")
  find_program(update_desktop_database update-desktop-database)
  if(update_desktop_database)
    execute_process(COMMAND "${update_desktop_database}" -q "${applications}")
    message(STATUS "Refreshed the desktop database of ${applications}")
  endif()
  set(hicolor "${root}/${QUILLET_DATADIR}/icons/hicolor")
  find_program(update_icon_cache gtk-update-icon-cache)
  if(update_icon_cache AND EXISTS "${hicolor}/index.theme")
    execute_process(COMMAND "${update_icon_cache}" -q -t -f "${hicolor}")
    message(STATUS "Refreshed the icon cache of ${hicolor}")
  endif()
endif()
