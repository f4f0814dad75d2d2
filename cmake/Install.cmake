# What `cmake --install` puts where, and the packages CPack makes of it: a .deb on Linux
# (its dependencies computed from the binaries); on Windows a ZIP and an installer, both
# with the Qt libraries, Qt's plugins and the compiler's runtime beside the programs. The
# build targets keep their names; the installed commands get lower-case, descriptive ones.
if(WIN32)
  # Windows programs sit at the top of their folder, with the DLLs they load and the README
  # beside them. Plain variables: Qt's CMake files have put GNUInstallDirs' into the cache.
  set(CMAKE_INSTALL_BINDIR .)
  set(CMAKE_INSTALL_DOCDIR .)
endif()
include(GNUInstallDirs)

set(dist ${CMAKE_CURRENT_SOURCE_DIR}/dist)

# Strips a file the install has put in place, when the install asks for it
# (cmake --install --strip, CPACK_STRIP_FILES), as Debian strips: the compiler's notes go
# too. Libraries keep the symbols they are linked by.
function(strip_installed path)
  if(CMAKE_STRIP AND NOT MSVC AND NOT APPLE)
    set(options --remove-section=.comment --remove-section=.note)
    if(path MATCHES "\\.(dll|so)$")
      list(APPEND options --strip-unneeded)
    endif()
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" ${options}
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${path}\"
                        RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
          message(FATAL_ERROR \"cannot strip ${path}\")
        endif()
      endif()")
  endif()
endfunction()

# Installs a built program under its command name, stripped when the install asks for it.
function(install_program target command)
  set(file ${command}${CMAKE_EXECUTABLE_SUFFIX})
  install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${file})
  strip_installed(${CMAKE_INSTALL_BINDIR}/${file})
endfunction()

install_program(Project1 ${APP_COMMAND})
install_program(fakedevice ${FAKEDEVICE_COMMAND})

if(WIN32)
  # The Qt libraries and the plugins the programs load, beside them: Qt looks for plugins in
  # the program's folder, so no qt.conf is needed. The offscreen and minimal platforms are
  # for tests, not for users.
  set(qt_libraries Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network)
  # The native style: Qt 6.7 renamed the Vista style's plugin to qmodernwindowsstyle.
  if(TARGET Qt6::QModernWindowsStylePlugin)
    set(style_plugin Qt6::QModernWindowsStylePlugin)
  else()
    set(style_plugin Qt6::QWindowsVistaStylePlugin)
  endif()
  set(qt_plugins platforms Qt6::QWindowsIntegrationPlugin styles ${style_plugin})
  foreach(library ${qt_libraries})
    get_target_property(location ${library} LOCATION)
    get_filename_component(name ${location} NAME)
    install(FILES $<TARGET_FILE:${library}> DESTINATION ${CMAKE_INSTALL_BINDIR})
    strip_installed(${CMAKE_INSTALL_BINDIR}/${name})
  endforeach()
  while(qt_plugins)
    list(POP_FRONT qt_plugins folder plugin)
    if(NOT TARGET ${plugin})
      message(FATAL_ERROR "${plugin} is missing from the Qt in ${Qt6_DIR}")
    endif()
    get_target_property(location ${plugin} LOCATION)
    get_filename_component(name ${location} NAME)
    install(FILES $<TARGET_FILE:${plugin}> DESTINATION ${CMAKE_INSTALL_BINDIR}/${folder})
    strip_installed(${CMAKE_INSTALL_BINDIR}/${folder}/${name})
  endwhile()

  # The compiler's runtime: Visual C++'s by CMake's own rules; MinGW's C++ library, GCC's
  # unwinder and the threads library of Qt's posix thread model from the compiler's folders.
  if(MSVC)
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${CMAKE_INSTALL_BINDIR})
    include(InstallRequiredSystemLibraries)
  endif()
  if(MINGW)
    foreach(name libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
                      OUTPUT_VARIABLE location OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT IS_ABSOLUTE "${location}" OR NOT EXISTS "${location}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${name} is")
      endif()
      install(FILES ${location} DESTINATION ${CMAKE_INSTALL_BINDIR})
      strip_installed(${CMAKE_INSTALL_BINDIR}/${name})
    endforeach()
  endif()

  # A short README in Russian and English, and the licences: the program's, Qt's
  # (scripts/build-qt-windows.sh keeps them with its Qt; Qt's installer puts them under
  # Licenses/) and, from Debian's cross compiler, those of MinGW's runtime.
  install(FILES ${dist}/windows/README.txt DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${dist}/copyright DESTINATION licenses RENAME device-commissioner.txt)
  set(qt_doc "${QT6_INSTALL_PREFIX}/share/doc/qt6-base")
  if(EXISTS "${qt_doc}/LICENSES/LGPL-3.0-only.txt")
    install(FILES ${qt_doc}/LICENSES/LGPL-3.0-only.txt ${qt_doc}/LICENSES/GPL-3.0-only.txt
            DESTINATION licenses/Qt)
    install(FILES ${qt_doc}/copyright DESTINATION licenses/Qt RENAME copyright.txt)
  elseif(EXISTS "${QT6_INSTALL_PREFIX}/../../Licenses")
    install(DIRECTORY "${QT6_INSTALL_PREFIX}/../../Licenses/" DESTINATION licenses/Qt)
  else()
    # A package needs them; a build for one's own use can do without.
    if(CMAKE_CROSSCOMPILING)
      set(severity FATAL_ERROR)
    else()
      set(severity WARNING)
    endif()
    message(${severity} "Qt's licence texts are not with the Qt in ${QT6_INSTALL_PREFIX}: "
                        "scripts/build-qt-windows.sh puts them in share/doc/qt6-base")
  endif()
  foreach(package gcc-mingw-w64-x86-64-posix-runtime mingw-w64-common)
    if(CMAKE_CROSSCOMPILING AND EXISTS /usr/share/doc/${package}/copyright)
      install(FILES /usr/share/doc/${package}/copyright DESTINATION licenses RENAME ${package}.txt)
    endif()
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
  # A ZIP to unpack anywhere, and an installer when NSIS is there (Debian's nsis, or NSIS on
  # Windows, whose own installer puts it into Program Files, not on the PATH). The installer
  # is x86-64 where makensis has the stubs for it, else 32-bit (this project's copy of
  # CPack's NSIS template chooses).
  set(CPACK_GENERATOR ZIP)
  set(programfiles_x86 "ProgramFiles(x86)")
  find_program(MAKENSIS makensis
               PATHS "[HKEY_LOCAL_MACHINE\\SOFTWARE\\NSIS]" "$ENV{${programfiles_x86}}/NSIS" "$ENV{ProgramFiles}/NSIS")
  if(MAKENSIS)
    list(APPEND CPACK_GENERATOR NSIS)
    # CPack's own search covers the PATH and the registry only.
    set(CPACK_NSIS_EXECUTABLE "${MAKENSIS}")
  else()
    message(STATUS "No makensis (NSIS) on the PATH or in NSIS's install folder: cpack makes the ZIP only")
  endif()
  set(CPACK_SYSTEM_NAME win64)
  list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_SOURCE_DIR}/cmake/nsis)
  # The installer's file name ends in -setup (cmake/CPackProjectConfig.cmake).
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(display_name "Наладка устройства")
  # The installer's title and the Start-menu folder; the entry in "Apps & features".
  set(CPACK_NSIS_PACKAGE_NAME "${display_name}")
  set(CPACK_NSIS_DISPLAY_NAME "${display_name}")
  set(CPACK_PACKAGE_EXECUTABLES ${APP_COMMAND} "${display_name}")
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY ${CMAKE_INSTALL_BINDIR})
  set(CPACK_NSIS_INSTALLED_ICON_NAME ${APP_COMMAND}.exe)
  set(CPACK_NSIS_MUI_ICON ${dist}/windows/device-commissioner.ico)
  set(CPACK_NSIS_MUI_UNIICON ${dist}/windows/device-commissioner.ico)
  # Windows Firewall lets the device's answers in: they come to the listener's ports from
  # the device, not as replies to what the program sent, and a cable straight to a device is
  # an unidentified, public network. So both programs get inbound rules in every profile,
  # from the local subnet only (the listener answers every datagram with a longer one: no
  # reflector for the internet on a café's Wi-Fi); removed with the program. They carry the
  # programs' descriptions (dist/windows/*.rc), the names Windows gives the rules it makes
  # when the user answers its prompt: installing removes those too, so a "Cancel" once
  # answered (a block rule, which would win over an allow rule) goes with them.
  set(firewall_rules
      "${display_name}" ${APP_COMMAND}.exe
      "${display_name}: имитатор устройства (fake device)" ${FAKEDEVICE_COMMAND}.exe)
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "")
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "")
  while(firewall_rules)
    list(POP_FRONT firewall_rules rule exe)
    string(APPEND CPACK_NSIS_EXTRA_INSTALL_COMMANDS
           "  !insertmacro FirewallAllowIn \"${rule}\" \"$INSTDIR\\${exe}\"\n")
    string(APPEND CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
           "  !insertmacro FirewallRemove \"${rule}\" \"$INSTDIR\\${exe}\"\n")
  endwhile()
  # The program writes its address history into its working folder: from the Start menu the
  # profile of whoever started it (the template's shortcut). The uninstaller removes the
  # file of the user who runs it, and the one an older version left in the installation
  # folder; other users' profiles are theirs.
  string(APPEND CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
         "  Delete \"$PROFILE\\iphist.dat\"\n"
         "  Delete \"$INSTDIR\\iphist.dat\"\n")
  # NSIS's quotes and backslashes reach the installer's script as written here.
  set(CPACK_VERBATIM_VARIABLES ON)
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
