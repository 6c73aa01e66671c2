# The sanitizer build (VOXTERA_SANITIZE) and the fuzz build (VOXTERA_FUZZ).
if(VOXTERA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VOXTERA_FUZZ needs clang (libFuzzer): configure with CC=clang CXX=clang++")
  endif()
  set(VOXTERA_SANITIZE ON)
  # Coverage for libFuzzer in everything; only the fuzz programs link its main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(NOT VOXTERA_SANITIZE)
  return()
endif()

# Undefined behaviour aborts like any other fault, so no test can pass over it.
add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # clang links its runtime into programs only; the plug-in library, which may
  # leave nothing undefined, then links the shared runtime the programs use too.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-runtime-dir
                  OUTPUT_VARIABLE sanitizer_runtime_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
  add_link_options(-shared-libsan "LINKER:-rpath,${sanitizer_runtime_dir}")
endif()
if(NOT WIN32)
  # Every program keeps Mesa loaded until it exits, also after the plug-in is
  # unloaded, so the leak check at exit can still tell Mesa's frames from ours.
  link_libraries(-Wl,--no-as-needed OSMesa -Wl,--as-needed)
endif()
