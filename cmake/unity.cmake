# A unity build compiles each library a batch of sources at a time: the
# headers its files share (Qt's widgets, the model's own) are read once per
# batch instead of once per file: the libraries take a third less compiling
# in the sanitizer build and g++'s pass. Test programs are one file each and
# gain nothing. A batch is one translation unit, so a file whose anonymous
# namespace holds a name a neighbour's also holds is compiled on its own.

# Below src/, each beside the name it shares and the file it shares it with.
set(KELVOR_UNITY_ALONE
  platform/atomic_file.cpp  # kSpillAt (text_file.cpp)
  coords/point_scripts.cpp  # field (gps_results.cpp)
  coords/zone_change.cpp    # DxfFilter (pcy_exchange.cpp)
  landuse/boundary_points.cpp # boxNumber (area_exchange.cpp)
  relief/height_check.cpp   # kZoomHalf (check_line.cpp)
  quelt/height_input.cpp    # dropTrailing (accuracy_stats.cpp)
)

function(kelvor_unity_build)
  kelvor_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      set_property(TARGET ${t} PROPERTY UNITY_BUILD ON)
    endif()
  endforeach()
  foreach(f IN LISTS KELVOR_UNITY_ALONE)
    get_filename_component(dir ${CMAKE_SOURCE_DIR}/src/${f} DIRECTORY)
    string(REGEX REPLACE "^(${CMAKE_SOURCE_DIR}/src/[^/]+).*" "\\1" owner ${dir})
    set_source_files_properties(${CMAKE_SOURCE_DIR}/src/${f} DIRECTORY ${owner}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

kelvor_unity_build()
