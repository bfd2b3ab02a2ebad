# Copies each default settings file into TARGET unless a file of that name is already there.
file(MAKE_DIRECTORY "${TARGET}")
file(GLOB defaults "${SOURCE}/*")
foreach(source IN LISTS defaults)
  get_filename_component(name "${source}" NAME)
  if(NOT EXISTS "${TARGET}/${name}")
    file(COPY "${source}" DESTINATION "${TARGET}")
  endif()
endforeach()
