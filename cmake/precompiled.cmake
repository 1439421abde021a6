# Qt's headers are most of what a file here costs to compile (two thirds of
# a plain source file, a third of a test): QtCore, and GoogleTest for the
# tests, are precompiled once per set of compile options and reused by every
# target with that set. The compilers take such a header beside the extra
# definitions (QT_WIDGETS_LIB, KELVOR_TEST_DIR, ...) of each target, as none
# of them is tested in QtCore or GoogleTest.

function(kelvor_precompile_headers)
  kelvor_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(options ${t} COMPILE_OPTIONS)
    if(NOT options)
      set(options "")
    endif()
    list(REMOVE_DUPLICATES options)
    get_target_property(libs ${t} LINK_LIBRARIES)
    if("GTest::gtest" IN_LIST libs)
      set(kind tests)
      set(headers <QtCore> <gtest/gtest.h>)
      set(uses Qt6::Core GTest::gtest)
    else()
      set(kind core)
      set(headers <QtCore>)
      set(uses Qt6::Core)
    endif()
    string(MD5 key "${options}")
    string(SUBSTRING ${key} 0 8 key)
    set(owner kelvor_pch_${kind}_${key})
    if(NOT TARGET ${owner})
      add_library(${owner} OBJECT ${CMAKE_SOURCE_DIR}/cmake/precompiled.cpp)
      set_property(TARGET ${owner} PROPERTY COMPILE_OPTIONS ${options})
      set_property(TARGET ${owner} PROPERTY AUTOMOC OFF)
      target_link_libraries(${owner} PRIVATE ${uses})
      target_precompile_headers(${owner} PRIVATE ${headers})
    endif()
    target_precompile_headers(${t} REUSE_FROM ${owner})
  endforeach()
endfunction()

kelvor_precompile_headers()
