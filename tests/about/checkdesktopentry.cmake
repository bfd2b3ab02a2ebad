# Installs the program into a fresh prefix and checks what the desktop sees of it: the entry is
# valid as shipped and as installed, starts the installed program, and names an icon that is there.
cmake_minimum_required(VERSION 3.25)

find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
  message("SKIPPED: desktop-file-validate is not installed (package desktop-file-utils)")
  return()
endif()

function(validate file)
  execute_process(COMMAND "${VALIDATE}" "${file}" RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(failed OR NOT out STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate ${file}:\n${out}")
  endif()
endfunction()

# Fails with `text` unless the condition, written as for if(), holds.
function(expect condition text)
  cmake_language(EVAL CODE "if(NOT (${condition}))\n message(FATAL_ERROR [==[${text}]==])\nendif()")
endfunction()

validate("${SOURCE_DIR}/assets/quillet.desktop")

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(failed)
  message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

set(program "${PREFIX}/lib/orv-quillet/quillet")
set(link "${PREFIX}/bin/orv-quillet")
set(entry "${PREFIX}/share/applications/orv-quillet.desktop")
set(icon "${PREFIX}/share/icons/hicolor/scalable/apps/orv-quillet.svg")
foreach(file IN ITEMS "${program}" "${entry}" "${icon}")
  expect("EXISTS \"${file}\"" "missing after install: ${file}")
endforeach()
foreach(number RANGE 1 8)
  expect("EXISTS \"${PREFIX}/lib/orv-quillet/AppFiles/AppFile${number}.DLL\"" "settings file ${number} missing")
endforeach()
expect("IS_SYMLINK \"${link}\"" "${link} is no link")
file(REAL_PATH "${link}" resolved)
file(REAL_PATH "${program}" real_program)
expect("resolved STREQUAL real_program" "${link} leads to ${resolved}, not the program")

validate("${entry}")
file(STRINGS "${entry}" exec REGEX "^Exec=")
# The prefix holds a blank, so the path is quoted.
expect("exec STREQUAL \"Exec=\\\"${PREFIX}/bin/orv-quillet\\\" %f\"" "unexpected ${exec}")
# Read whole: a list of lines would escape the semicolon.
file(READ "${entry}" entry_text)
if(NOT entry_text MATCHES "\nMimeType=text/plain;\n")
  message(FATAL_ERROR "${entry} declares no MimeType=text/plain;")
endif()
file(STRINGS "${entry}" icon_line REGEX "^Icon=")
expect("icon_line STREQUAL \"Icon=orv-quillet\"" "unexpected ${icon_line}")
file(READ "${icon}" svg)
expect("svg MATCHES \"<svg [^>]*viewBox=\\\"0 0 64 64\\\"\"" "${icon} is no scalable icon")

# Installing again keeps the settings the user has made.
file(WRITE "${PREFIX}/lib/orv-quillet/AppFiles/AppFile2.DLL" "14")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" RESULT_VARIABLE failed
  OUTPUT_QUIET)
file(READ "${PREFIX}/lib/orv-quillet/AppFiles/AppFile2.DLL" kept)
expect("NOT failed AND kept STREQUAL \"14\"" "installing again replaced the user's settings")
file(REMOVE_RECURSE "${PREFIX}")
