# A Debian package of what `cmake --install` puts under /usr, made in the build folder with
# `cpack -G DEB` (which needs dpkg-shlibdeps, from dpkg-dev, to compute the libraries it depends
# on). The program is built with the distribution's hardening flags (cmake/Hardening.cmake). The
# font packages are named by hand, as recommended rather than required: the program draws the faces
# of its font dialog with them, and no library link shows that, but without them it still runs and
# draws those faces with the fonts the system has.

if(NOT TARGET quillet)
  return()
endif()

# Installing and packaging take what the build made: without this, cpack would first build every
# target of the folder, the test suites included, and in a test run while those suites run.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orv-quillet)
set(CPACK_PACKAGE_VENDOR "Orv Quillet")
set(CPACK_PACKAGE_CONTACT "Orv Quillet maintainers <packages@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small plain-text editor for one document at a time")
set(CPACK_PACKAGE_DESCRIPTION
  "Orv Quillet opens and saves text files whatever their line breaks and
keeps every byte of a file it did not change. It has undo, Find, Replace
and Go To Line, a font dialog, printing, and a status bar with lock-key,
clock, date and character-count panels.")
# The install step writes the desktop entry with the program's final path, which it takes from
# the prefix: the package is staged through DESTDIR so that the prefix stays /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.example.com/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "fonts-liberation2, fonts-dejavu-core, fonts-wine, fonts-noto-core, fonts-comic-neue, fonts-urw-base35")
include(CPack)
