# nlohmann-json for the Windows cross build: Debian's header-only copy, linked
# into the build's host-headers folder by cmake/windows-build.cmake.
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${VOXTERA_HOST_HEADERS}")
endif()
set(nlohmann_json_FOUND TRUE)
