# The distribution's hardening for every optimised build, the package's included: fortified
# string and memory functions, stack protection, a read-only relocation table bound at start-up,
# and a position-independent program. The flags come from dpkg-buildflags with every hardening
# feature on (what lintian checks a package against), less its optimisation, debugging, path and
# link-time choices, which the build type and this project make; without dpkg-buildflags, the same
# flags as Debian 12 gives are set here. A Debug build (fortification needs optimisation) and the
# sanitizer and fuzzing builds (whose own checks replace these) go without.
option(QUILLET_HARDENING "Build with the distribution's hardening flags" ON)

set(QUILLET_HARDENING_COMPILE_FLAGS "")
set(QUILLET_HARDENING_LINK_FLAGS "")
if(QUILLET_HARDENING AND NOT QUILLET_SANITIZE AND NOT QUILLET_FUZZ)
  find_program(QUILLET_DPKG_BUILDFLAGS dpkg-buildflags)
  mark_as_advanced(QUILLET_DPKG_BUILDFLAGS)
  if(QUILLET_DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${QUILLET_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
      endif()
      separate_arguments(flags UNIX_COMMAND "${flags}")
      list(FILTER flags EXCLUDE REGEX
        "^-(O.*|g.*|f(file|debug|macro)-prefix-map=.*|flto.*|ffat-lto-objects)$")
      if(kind STREQUAL "LDFLAGS")
        list(APPEND QUILLET_HARDENING_LINK_FLAGS ${flags})
      else()
        list(APPEND QUILLET_HARDENING_COMPILE_FLAGS ${flags})
      endif()
    endforeach()
  else()
    set(QUILLET_HARDENING_COMPILE_FLAGS
      -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
    set(QUILLET_HARDENING_LINK_FLAGS -Wl,-z,relro -Wl,-z,now)
  endif()
  message(STATUS "Hardening: ${QUILLET_HARDENING_COMPILE_FLAGS} ${QUILLET_HARDENING_LINK_FLAGS}")
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${QUILLET_HARDENING_COMPILE_FLAGS}>")
  add_link_options("$<$<NOT:$<CONFIG:Debug>>:${QUILLET_HARDENING_LINK_FLAGS}>")
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
