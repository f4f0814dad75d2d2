# What `cmake --install` puts where, and the packages CPack makes of it: a .deb on Linux
# (its dependencies computed from the binaries), a ZIP with the Qt libraries beside the
# programs on Windows. The build targets keep their names; the installed commands get
# lower-case, descriptive ones.
include(GNUInstallDirs)

set(dist ${CMAKE_CURRENT_SOURCE_DIR}/dist)

# Installs a built program under its command name, stripped when the install asks for it
# (cmake --install --strip, CPACK_STRIP_FILES).
function(install_program target command)
  set(file ${command}${CMAKE_EXECUTABLE_SUFFIX})
  install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${file})
  if(CMAKE_STRIP AND NOT MSVC AND NOT APPLE)
    # As Debian strips: the compiler's notes go too.
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${file}\")
      endif()")
  endif()
endfunction()

install_program(Project1 ${APP_COMMAND})
install_program(fakedevice ${FAKEDEVICE_COMMAND})

if(WIN32)
  # The Qt libraries and plugins the programs load, beside them.
  find_program(WINDEPLOYQT windeployqt HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
  if(NOT WINDEPLOYQT)
    message(FATAL_ERROR "windeployqt not found: it comes with Qt for Windows, in Qt's bin folder")
  endif()
  foreach(command ${APP_COMMAND} ${FAKEDEVICE_COMMAND})
    install(CODE "
      execute_process(COMMAND \"${WINDEPLOYQT}\" --no-translations --verbose 0
                        \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${command}.exe\"
                      RESULT_VARIABLE result)
      if(NOT result EQUAL 0)
        message(FATAL_ERROR \"windeployqt failed on ${command}.exe\")
      endif()")
  endforeach()
elseif(UNIX AND NOT APPLE)
  # The menu entry, the icon in every size the desktop asks for, the software centre's
  # description, the manual pages and the package's own documents.
  install(FILES ${dist}/device-commissioner.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(DIRECTORY ${dist}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
  install(FILES ${dist}/${APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # Compressed the way Debian wants them: gzip -9, no name or time stamp inside.
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/dist)
  file(MAKE_DIRECTORY ${compressed})
  foreach(source man/${APP_COMMAND}.1 man/${FAKEDEVICE_COMMAND}.1 changelog)
    get_filename_component(name ${source} NAME)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dist}/${source})
    execute_process(COMMAND gzip -9 -n -c INPUT_FILE ${dist}/${source} OUTPUT_FILE ${compressed}/${name}.gz
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "cannot compress ${source} with gzip")
    endif()
  endforeach()
  install(FILES ${compressed}/${APP_COMMAND}.1.gz ${compressed}/${FAKEDEVICE_COMMAND}.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(docdir ${CMAKE_INSTALL_DATADIR}/doc/${APP_COMMAND})
  install(FILES ${dist}/copyright ${compressed}/changelog.gz DESTINATION ${docdir})

  # The package's changelog names the version being packaged.
  file(STRINGS ${dist}/changelog top LIMIT_COUNT 1)
  if(NOT top MATCHES "^${APP_COMMAND} \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "dist/changelog starts with \"${top}\": add an entry for ${PROJECT_VERSION}")
  endif()
endif()

set(CPACK_PACKAGE_NAME ${APP_COMMAND})
set(CPACK_PACKAGE_VENDOR "The Device Commissioner developers")
set(CPACK_PACKAGE_CONTACT "The Device Commissioner developers <maintainers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read and write a networked device's configuration")
set(CPACK_PACKAGE_DESCRIPTION "\
A single-window utility, in Russian, for commissioning and testing a networked
device: it reads the device's configuration over UDP, writes a new one and sets
the device's clock, and sends, receives and logs free text over UDP and TCP.
.
A fake device comes with it, for trying the whole cycle without hardware; on
Linux it can run behind a virtual cable at the device's usual address.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Device Commissioner")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The window maps its design fonts onto the Liberation faces.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
  # The fake device's virtual cable runs ip(8).
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "iproute2")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
