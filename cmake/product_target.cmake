# voxtera_product: every program and module a user runs or loads (the command, the
# plug-in, the video and studio modules, the plug-ins for other hosts), without the
# tests and benchmarks, so the main job builds all a user can use and nothing more.
# Collected from the folders, so a new module joins without being named here.
function(voxtera_collect_product_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(found)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    if(NOT subdir MATCHES "/(tests|bench)(/|$)")
      voxtera_collect_product_targets(${subdir} below)
      list(APPEND found ${below})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

voxtera_collect_product_targets(${CMAKE_SOURCE_DIR} voxtera_product_targets)
add_custom_target(voxtera_product)
add_dependencies(voxtera_product ${voxtera_product_targets})
if(TARGET voxtera_example_sequence)
  add_dependencies(voxtera_product voxtera_example_sequence)  # installed with spread.json
endif()
