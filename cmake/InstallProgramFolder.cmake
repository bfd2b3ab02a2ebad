# Runs at install time (see Install.cmake): the settings folder beside the program, the link in
# bin, the desktop entry pointing at the installed program, and the compressed documents. Each file
# written here is added to the install manifest, as install() does for the files it copies.
cmake_policy(VERSION 3.25)

set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

# Stripped for a package (cpack, or `cmake --install --strip`), the program also loses the compiler's
# notes, as Debian strips its packages: the version strings in .comment and the .note section.
if(CMAKE_INSTALL_DO_STRIP AND QUILLET_STRIP)
  execute_process(COMMAND "${QUILLET_STRIP}" --remove-section=.comment --remove-section=.note
    "${root}/${QUILLET_PROGRAM_DIR}/quillet" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Could not strip ${root}/${QUILLET_PROGRAM_DIR}/quillet")
  endif()
endif()

set(settings "${root}/${QUILLET_PROGRAM_DIR}/AppFiles")
execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${QUILLET_SOURCE_DIR}/assets/AppFiles"
  "-DTARGET=${settings}" -P "${QUILLET_SOURCE_DIR}/cmake/CopyMissingSettings.cmake"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "Could not provide the settings folder ${settings}")
endif()
message(STATUS "Settings folder: ${settings}")
# The settings files belong to the installation whether this install or an earlier one made them.
file(GLOB defaults RELATIVE "${QUILLET_SOURCE_DIR}/assets/AppFiles" "${QUILLET_SOURCE_DIR}/assets/AppFiles/*")
foreach(name IN LISTS defaults)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${settings}/${name}")
endforeach()

set(bin "${root}/${QUILLET_BINDIR}")
file(MAKE_DIRECTORY "${bin}")
file(REMOVE "${bin}/orv-quillet")
file(RELATIVE_PATH target "${bin}" "${root}/${QUILLET_PROGRAM_DIR}/quillet")
file(CREATE_LINK "${target}" "${bin}/orv-quillet" SYMBOLIC)
message(STATUS "Installing: ${bin}/orv-quillet")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${bin}/orv-quillet")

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
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${applications}/orv-quillet.desktop")

# Debian keeps the changes and the manual page compressed, without a time stamp (-n), so that the
# same sources give the same package.
foreach(pair IN ITEMS "assets/package/changelog|${QUILLET_DOCDIR}/changelog.gz"
    "assets/package/orv-quillet.1|${QUILLET_MANDIR}/man1/orv-quillet.1.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 destination)
  set(destination "${root}/${destination}")
  get_filename_component(folder "${destination}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  execute_process(COMMAND gzip -9nc "${QUILLET_SOURCE_DIR}/${source}" OUTPUT_FILE "${destination}"
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Could not compress ${source}")
  endif()
  message(STATUS "Installing: ${destination}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destination}")
endforeach()

# A file manager finds the programs for a type of file in the applications folder's cache, and an
# icon in the theme's: both are refreshed where their tools exist. A package is staged through
# DESTDIR, and the system's triggers refresh them when it is installed. The caches are shared with
# every other program of the prefix, so the manifest does not list them: uninstalling refreshes
# them instead.
if("$ENV{DESTDIR}" STREQUAL "")
  include("${QUILLET_SOURCE_DIR}/cmake/DesktopDatabase.cmake")
  quillet_refresh_desktop_database("${applications}" orv-quillet.desktop)
  set(hicolor "${root}/${QUILLET_DATADIR}/icons/hicolor")
  find_program(update_icon_cache gtk-update-icon-cache)
  if(update_icon_cache AND EXISTS "${hicolor}/index.theme")
    execute_process(COMMAND "${update_icon_cache}" -q -t -f "${hicolor}")
    message(STATUS "Refreshed the icon cache of ${hicolor}")
  endif()
endif()
