# Read by cpack once per generator: the Windows installer is told apart from the ZIP by
# its name, device-commissioner-<version>-win64-setup.exe.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
