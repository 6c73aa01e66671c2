# Finding what the build uses, and saying once, by its Debian package, what is missing.
# The folders where a missing file would appear become configure dependencies, so
# installing the package and building again configures again and finds it; find_path
# and pkg-config search again whenever their cached result is a miss.

function(voxtera_watch_folders)
  foreach(folder IN LISTS ARGN)
    if(IS_DIRECTORY ${folder})
      set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folder})
    endif()
  endforeach()
endfunction()

function(voxtera_pkg_config_folders out)
  execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --variable pc_path pkg-config
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE ":" ";" folders "${path}")
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# voxtera_require_modules(PREFIX DEBIAN_PACKAGES MODULE...): the pkg-config modules,
# as the imported target PkgConfig::PREFIX, or a configure error naming the packages.
function(voxtera_require_modules prefix packages)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET GLOBAL ${ARGN})
  if(NOT ${prefix}_FOUND)
    voxtera_pkg_config_folders(folders)
    voxtera_watch_folders(${folders})
    string(REPLACE ";" " " modules "${ARGN}")
    message(FATAL_ERROR "pkg-config found no ${modules}: install the Debian package(s) ${packages} "
                        "(bash scripts/setup.sh installs every package the build uses), then build again")
  endif()
endfunction()

# voxtera_optional_header(VAR HEADER DEBIAN_PACKAGE WHAT): VAR is the header's folder,
# or false with one line saying what is left out and which package brings it.
function(voxtera_optional_header var header package what)
  find_path(${var} ${header})
  if(NOT ${var})
    voxtera_watch_folders(${CMAKE_INCLUDE_PATH} /usr/local/include /usr/include)
    message(NOTICE "-- ${header} not found (Debian package ${package}): ${what} not built; "
                   "install ${package} and build again")
  endif()
endfunction()
