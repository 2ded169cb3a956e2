# Run by cmake --install after the files are in place: brings the MIME and
# application databases under the prefix up to date, so that *.oxa files
# open with Orvanta at once. A package build (DESTDIR set) leaves them to
# the triggers of the installed system.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
cmake_path(ABSOLUTE_PATH ORVANTA_DATADIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" OUTPUT_VARIABLE share)
foreach(tool update-mime-database update-desktop-database)
  unset(exe)
  find_program(exe ${tool} NO_CACHE)
  if(NOT exe)
    continue()
  endif()
  set(dir "${share}/mime")
  if(tool STREQUAL update-desktop-database)
    set(dir "${share}/applications")
  endif()
  message(STATUS "Updating: ${dir}")
  execute_process(COMMAND ${exe} ${dir} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(WARNING "${tool} ${dir} failed (${rc})")
  endif()
endforeach()
