# Tests of the 32-bit Windows build, run under Wine (scripts/test-windows.sh).
# Only the areas that need nothing but the plug-in, the stand-in host and the
# system's GDI/WGL: the platform tests read OSMesa directly, and the host and
# command-line tests load ELF fixtures and run POSIX processes.

# GoogleTest from Debian's source package, built by the Windows compiler;
# find_package(GTest) in the test folders finds this build.
if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
  message(FATAL_ERROR "/usr/src/googletest is missing: install googletest (or libgtest-dev)")
endif()
include(FetchContent)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
FetchContent_Declare(GTest SOURCE_DIR /usr/src/googletest OVERRIDE_FIND_PACKAGE)
FetchContent_MakeAvailable(GTest)
# Its customisation header stands in for what the compiler's win32 thread model lacks.
target_include_directories(gtest BEFORE PUBLIC ${CMAKE_CURRENT_LIST_DIR}/win32-gtest)

find_package(GTest REQUIRED)
include(GoogleTest)
# Listing a test program's cases needs Wine; leave it to ctest, not the build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# As tests/CMakeLists.txt gives them to every area; MinGW's <cmath> shows M_PI
# only when asked (glibc's always does for g++).
set(VOXTERA_TEST_DEFINES VOXTERA_PLUGIN_FILE="$<TARGET_FILE:voxtera_plugin>"
    VOXTERA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" _USE_MATH_DEFINES)

set(VOXTERA_WINDOWS_TEST_AREAS core shell params view scene render)
foreach(area IN LISTS VOXTERA_WINDOWS_TEST_AREAS)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/${area} ${CMAKE_BINARY_DIR}/tests/${area})
endforeach()

# The blur fingerprint, to set against the one compiled for the build machine.
add_executable(voxtera_blur_fingerprint ${CMAKE_SOURCE_DIR}/tools/blur_fingerprint.cpp)
target_link_libraries(voxtera_blur_fingerprint PRIVATE voxtera_effect)
