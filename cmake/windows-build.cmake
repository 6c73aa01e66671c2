# The 32-bit Windows cross build (toolchain cmake/mingw-i686.cmake): what it
# takes from the build machine besides the MinGW tree.

if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  message(FATAL_ERROR "The Windows build is the 32-bit one: configure with -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake")
endif()

# The header-only libraries (stb, nlohmann-json, CLI11) come from Debian's
# /usr/include, linked in one folder each: the whole of /usr/include (glibc,
# Mesa, zlib) must never reach the Windows compiler.
set(VOXTERA_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${VOXTERA_HOST_HEADERS})
foreach(dir stb nlohmann CLI)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: install libstb-dev, nlohmann-json3-dev and libcli11-dev")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${VOXTERA_HOST_HEADERS}/${dir} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${VOXTERA_HOST_HEADERS})

# find_package(CLI11) and find_package(nlohmann_json) find these instead of
# Debian's package files, which point at /usr/include.
set(CLI11_DIR ${CMAKE_CURRENT_LIST_DIR}/win32-packages CACHE PATH "CLI11 for the Windows build" FORCE)
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/win32-packages CACHE PATH "nlohmann-json for the Windows build" FORCE)

# Tools that run on the build machine (the PiPL dump for the resource compiler,
# the picture comparison of scripts/test-windows.sh), in a build of their own
# with the build machine's compiler.
include(ExternalProject)
set(VOXTERA_NATIVE_TOOLS_DIR ${CMAKE_BINARY_DIR}/native-tools)
set(VOXTERA_NATIVE_PIPL_DUMP ${VOXTERA_NATIVE_TOOLS_DIR}/voxtera_pipl_dump)
ExternalProject_Add(voxtera_native_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/native
  BINARY_DIR ${VOXTERA_NATIVE_TOOLS_DIR}
  # The Linux build's own build type: the blur fingerprint is compiled as it is there.
  CMAKE_ARGS -DVOXTERA_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DCMAKE_BUILD_TYPE=RelWithDebInfo
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${VOXTERA_NATIVE_PIPL_DUMP} ${VOXTERA_NATIVE_TOOLS_DIR}/voxtera_png_diff
                   ${VOXTERA_NATIVE_TOOLS_DIR}/voxtera_blur_fingerprint)

# zlib linked in, so the programs need no zlib1.dll beside them.
set(ZLIB_USE_STATIC_LIBS ON)
