# Run by CPack after it has built the packages: sets each DEB's
# Installed-Size to the KiB its files take, as dpkg-gencontrol counts them
# (each regular file rounded up to whole KiB, 1 for each link or folder).
# CPack itself follows the generate link and counts the program twice.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  find_program(PRIMORA_AR NAMES ar)
  find_program(PRIMORA_TAR NAMES tar)
  if(NOT PRIMORA_AR OR NOT PRIMORA_TAR)
    message(WARNING "no ar or tar: Installed-Size of ${deb} left as CPack wrote it")
    continue()
  endif()
  set(work ${deb}.size)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work}/data ${work}/control)
  execute_process(COMMAND ${PRIMORA_AR} x ${deb} control.tar.gz data.tar.gz
                  WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
  file(ARCHIVE_EXTRACT INPUT ${work}/data.tar.gz DESTINATION ${work}/data)
  file(ARCHIVE_EXTRACT INPUT ${work}/control.tar.gz DESTINATION ${work}/control)

  set(kib 0)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true ${work}/data/*)
  foreach(entry IN LISTS entries)
    if(IS_SYMLINK ${entry} OR IS_DIRECTORY ${entry})
      math(EXPR kib "${kib} + 1")
    else()
      file(SIZE ${entry} bytes)
      math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
    endif()
  endforeach()

  file(READ ${work}/control/control control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
  file(WRITE ${work}/control/control "${control}")
  execute_process(COMMAND ${PRIMORA_TAR} -czf ../control.tar.gz --owner=0 --group=0 --numeric-owner .
                  WORKING_DIRECTORY ${work}/control COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${PRIMORA_AR} r ${deb} control.tar.gz WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${work})
  message(STATUS "Installed-Size of ${deb}: ${kib} KiB")
endforeach()
