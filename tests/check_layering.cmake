# Fails when a folder includes a header of a folder above it. Run by ctest as
#   cmake -DSOURCE_DIR=<project root> -P tests/check_layering.cmake
# Each rule: a folder, then what its files may include besides their own folder.
# Folders that do not exist are skipped; bench/, tests/ and tools/ may include anything.
cmake_minimum_required(VERSION 3.20)

set(rules
  "hostapi|"
  "platform|hostapi"
  "core|hostapi platform"
  "params|core hostapi platform"
  "view|params core hostapi platform"
  "scene|view params core hostapi platform"
  "render|scene view params core hostapi platform"
  "shell|render scene view params core hostapi platform"
  # The stand-in host knows of the effect only its parameter count.
  "host|hostapi params/choices.h"
  # The host side's two kinds of error, below every folder that throws them.
  "errors|"
  "media|errors host hostapi"
  "reference|params hostapi"
  "composition|errors reference media host hostapi params"
  "session|errors composition reference media host hostapi params"
  "shot|errors session composition reference media host hostapi params"
  "farm|errors shot session composition reference media host hostapi params"
  "studio|errors reference shot session composition media host hostapi params"
  "cli|errors farm studio reference shot session composition media host hostapi params shell"
  "frei0r|errors shot session composition reference media host hostapi params"
  "openfx|errors shot session composition reference media host hostapi params"
)

set(violations "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(LENGTH parts count)
  set(allowed "${folder}/")
  if(count GREATER 1)
    list(GET parts 1 below)
    string(REPLACE " " ";" below "${below}")
    foreach(entry IN LISTS below)
      if(entry MATCHES "\\.h$")
        list(APPEND allowed "${entry}")
      else()
        list(APPEND allowed "${entry}/")
      endif()
    endforeach()
  endif()
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" header "${line}")
      # Only project headers name a folder: "scene/point_grid.h".
      if(NOT header MATCHES "^([a-z_]+)/")
        continue()
      endif()
      if(NOT IS_DIRECTORY "${SOURCE_DIR}/${CMAKE_MATCH_1}")
        continue()
      endif()
      set(ok FALSE)
      foreach(prefix IN LISTS allowed)
        string(LENGTH "${prefix}" length)
        string(SUBSTRING "${header}" 0 ${length} start)
        if(start STREQUAL prefix)
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        string(APPEND violations "\n  ${source} includes \"${header}\"")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "includes that run upwards or sideways:${violations}")
endif()
message(STATUS "every include runs downward")
