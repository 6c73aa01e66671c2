# CLI11 for the Windows cross build: Debian's header-only copy, linked into the
# build's host-headers folder by cmake/windows-build.cmake.
if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${VOXTERA_HOST_HEADERS}")
endif()
set(CLI11_FOUND TRUE)
