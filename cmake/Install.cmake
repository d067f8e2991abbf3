# Installation and Debian packaging: the program, its man page, desktop entry,
# MIME type, icon and bash completion. Included from the top-level CMakeLists.txt.
#
# Run as a script (cmake -DIN=... -DOUT=... -P Install.cmake) it gzips one file
# the way Debian wants it: best compression, no name or time stamp inside.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND gzip -9n -c "${IN}" OUTPUT_FILE "${OUT}" RESULT_VARIABLE failed)
  if(failed)
    file(REMOVE "${OUT}")
    message(FATAL_ERROR "gzip ${IN}: ${failed}")
  endif()
  return()
endif()

include(GNUInstallDirs)

set(VISTREL_PACKAGE_MAINTAINER "The Vistrel developers <developers@vistrel.org>"
  CACHE STRING "Maintainer field of the Debian package")

set(packaging_src ${CMAKE_CURRENT_LIST_DIR}/../packaging)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/vistrel)

configure_file(${packaging_src}/vistrel.1.in ${packaging_out}/vistrel.1 @ONLY)
configure_file(${packaging_src}/changelog.in ${packaging_out}/changelog @ONLY)

# Pre-gzipped copies, built with everything else so that a plain install has them.
set(gzipped)
foreach(name vistrel.1 changelog)
  add_custom_command(OUTPUT ${packaging_out}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -DIN=${packaging_out}/${name} -DOUT=${packaging_out}/${name}.gz
            -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS ${packaging_out}/${name}
    COMMENT "Compressing ${name}")
  list(APPEND gzipped ${packaging_out}/${name}.gz)
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${gzipped})

install(TARGETS vistrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window module, found from the program as ../lib/vistrel/vistrel-gui.so.
install(TARGETS vistrel_gui LIBRARY DESTINATION lib/vistrel)
install(FILES ${packaging_out}/vistrel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging_src}/vistrel.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${packaging_src}/vistrel.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages)
install(FILES ${packaging_src}/vistrel.svg
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
install(FILES ${packaging_src}/vistrel.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME vistrel)
install(FILES ${packaging_src}/copyright ${packaging_out}/changelog.gz DESTINATION ${doc_dir})

# cpack -G DEB. The summary makes the first line of Description, the text
# below it the extended part.
set(CPACK_PACKAGE_NAME vistrel)
set(CPACK_PACKAGE_VENDOR "The Vistrel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Mega Drive save state VDP viewer and exporter")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_LIST_DIR}/../LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VISTREL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vistrel opens Sega Genesis / Mega Drive emulator save states (Genecyst
layout, Gens/GS, Genesis Plus GX, RetroArch and BlastEm) and shows what the
video chip holds: the frame, the scroll planes, the window plane, sprites,
tiles, palette and registers.
It exports them as PNG pictures, Tiled maps and tile sets, palettes in
several formats, raw memory dumps and a JSON report.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
