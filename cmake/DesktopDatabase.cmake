# The desktop database of an applications folder, refreshed so that an entry installed there joins
# the programs offered for its types of file without taking over as the one that opens them.
#
# update-desktop-database writes the folder's mimeinfo.cache: for each type of file, the entries
# that open it. A file manager (through GLib) and xdg-mime read the caches of the data folders in
# their search order, $XDG_DATA_HOME (~/.local/share) first, then $XDG_DATA_DIRS (/usr/local/share,
# /usr/share), and where no mimeapps.list names a default, the first entry listed for a type
# opens it. Refreshed plainly, the cache of ~/.local/share/applications, or of
# /usr/local/share/applications, would list the entry installed there ahead of the system's
# programs, and make it the program for every text file. So on each line of one of the entry's
# types, the entry is moved behind the entries already listed there and those that the folders
# searched after this one list for the type: the program that opened such files before still does,
# and the entry is among the others offered under "Open With".

# The entries a cache lists for a type, in their order.
function(_quillet_cached_entries cache type result)
  set(entries "")
  if(EXISTS "${cache}")
    file(READ "${cache}" text)
    string(REGEX REPLACE "([][.*+?^$(){}|\\\\])" "\\\\\\1" pattern "${type}")
    if(text MATCHES "(^|\n)${pattern}=([^\n]*)")
      string(REPLACE ";" "\n" entries "${CMAKE_MATCH_2}")
      string(STRIP "${entries}" entries)
      string(REPLACE "\n" ";" entries "${entries}")
    endif()
  endif()
  set(${result} "${entries}" PARENT_SCOPE)
endfunction()

# The caches of the data folders searched after the one holding `applications`, in search order.
function(_quillet_later_caches applications result)
  set(home "$ENV{XDG_DATA_HOME}")
  if(home STREQUAL "")
    set(home "$ENV{HOME}/.local/share")
  endif()
  set(system "$ENV{XDG_DATA_DIRS}")
  if(system STREQUAL "")
    set(system "/usr/local/share:/usr/share")
  endif()
  string(REPLACE ":" ";" folders "${home}:${system}")
  file(REAL_PATH "${applications}/.." here)
  set(found FALSE)
  set(caches "")
  foreach(folder IN LISTS folders)
    if(folder STREQUAL "")
      continue()
    endif()
    file(REAL_PATH "${folder}" folder)
    if(found)
      list(APPEND caches "${folder}/applications/mimeinfo.cache")
    elseif(folder STREQUAL here)
      set(found TRUE)
    endif()
  endforeach()
  set(${result} "${caches}" PARENT_SCOPE)
endfunction()

# Refreshes the database of `applications`; `entry` (a file name there, or gone after an
# uninstall) comes last for each of its types.
function(quillet_refresh_desktop_database applications entry)
  find_program(update_desktop_database update-desktop-database)
  if(NOT update_desktop_database OR NOT IS_DIRECTORY "${applications}")
    return()
  endif()
  execute_process(COMMAND "${update_desktop_database}" -q "${applications}")
  message(STATUS "Refreshed the desktop database of ${applications}")
  set(cache "${applications}/mimeinfo.cache")
  if(NOT EXISTS "${applications}/${entry}" OR NOT EXISTS "${cache}")
    return()
  endif()
  file(READ "${applications}/${entry}" text)
  if(NOT text MATCHES "\nMimeType=([^\n]*)")
    return()
  endif()
  string(REPLACE ";" "\n" types "${CMAKE_MATCH_1}")
  string(STRIP "${types}" types)
  string(REPLACE "\n" ";" types "${types}")
  _quillet_later_caches("${applications}" later)

  file(READ "${cache}" text)
  set(changed FALSE)
  foreach(type IN LISTS types)
    _quillet_cached_entries("${cache}" "${type}" listed)
    if(NOT entry IN_LIST listed)
      continue()
    endif()
    list(REMOVE_ITEM listed "${entry}")
    set(ordered "${listed}")
    foreach(other_cache IN LISTS later)
      _quillet_cached_entries("${other_cache}" "${type}" others)
      foreach(other IN LISTS others)
        if(NOT other IN_LIST ordered AND NOT other STREQUAL entry)
          list(APPEND ordered "${other}")
        endif()
      endforeach()
    endforeach()
    list(APPEND ordered "${entry}")
    string(JOIN ";" line ${ordered})
    string(REGEX REPLACE "([][.*+?^$(){}|\\\\])" "\\\\\\1" pattern "${type}")
    string(REGEX REPLACE "(^|\n)${pattern}=[^\n]*" "\\1${type}=${line};" text "${text}")
    set(changed TRUE)
  endforeach()
  if(changed)
    file(WRITE "${cache}" "${text}")
  endif()
endfunction()
