# Installs the program with its face on the desktop:
#
#   <prefix>/lib/orv-quillet/quillet            the program
#   <prefix>/lib/orv-quillet/AppFiles/          its settings folder, beside it
#   <prefix>/bin/orv-quillet                    a link to the program
#   <prefix>/share/applications/orv-quillet.desktop
#   <prefix>/share/icons/hicolor/scalable/apps/orv-quillet.svg
#   <prefix>/share/metainfo/com.example.orvquillet.metainfo.xml
#   <prefix>/share/doc/orv-quillet/copyright, changelog.gz
#   <prefix>/share/man/man1/orv-quillet.1.gz
#
# The program keeps its settings in the folder beside it and writes them there at exit wherever the
# user may write there, e.g. after `cmake --install build --prefix ~/.local`. Installed system-wide,
# the folder beside the program holds the defaults, and each user's settings go to
# $XDG_CONFIG_HOME/orv-quillet/AppFiles, copied from those defaults at the user's first start.
# Installing again never overwrites settings files that are already there. The desktop entry names
# the program by its full installed path, so it starts even when <prefix>/bin is not on PATH.
# Installed directly (not staged for a package, whose system triggers do it), the prefix's desktop
# database and icon cache are refreshed, so that "Open With" lists the program at once, behind the
# programs already offered for the same files (cmake/DesktopDatabase.cmake).
#
# Every file written, those the install scripts write included, is listed in the build folder's
# install_manifest.txt; `cmake --build build --target uninstall` removes them again.

include(GNUInstallDirs)

if(TARGET quillet)
  set(QUILLET_PROGRAM_DIR "lib/orv-quillet")
  install(TARGETS quillet RUNTIME DESTINATION ${QUILLET_PROGRAM_DIR})
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/orv-quillet.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/com.example.orvquillet.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # What only the install step knows: the prefix chosen then, and the files already there.
  install(CODE "
    set(QUILLET_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
    set(QUILLET_PROGRAM_DIR \"${QUILLET_PROGRAM_DIR}\")
    set(QUILLET_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(QUILLET_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
    set(QUILLET_DOCDIR \"${CMAKE_INSTALL_DATADIR}/doc/orv-quillet\")
    set(QUILLET_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
    set(QUILLET_STRIP \"${CMAKE_STRIP}\")")
  install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/InstallProgramFolder.cmake)
  # What a Debian system expects beside every package's files: the terms and the changes.
  install(FILES ${CMAKE_SOURCE_DIR}/assets/package/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orv-quillet)

  # Removes what the last install from this build folder wrote, as its manifest lists it.
  if(NOT TARGET uninstall)
    add_custom_target(uninstall
      COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
              -DQUILLET_SOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/Uninstall.cmake
      COMMENT "Removing the files install_manifest.txt lists")
  endif()
endif()
