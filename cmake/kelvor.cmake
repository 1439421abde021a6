# kelvor_test(name SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest executable; its cases are registered with ctest one by one
# (the whole program as one test without KELVOR_TEST_PER_CASE), running
# offscreen with the test's own source folder as working directory. Every
# drawing it saves is kept in saved-drawings/ of the build for ezdxf's strict
# reader (the saved_drawings fixture of tests/support).
set(KELVOR_SAVED_DRAWINGS ${CMAKE_BINARY_DIR}/saved-drawings)
function(kelvor_test name)
  cmake_parse_arguments(KT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${KT_SOURCES})
  target_link_libraries(${name} PRIVATE ${KT_LIBS} kelvor_testmain GTest::gtest)
  target_compile_definitions(${name} PRIVATE KELVOR_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  # No test declares a Q_OBJECT: the moc step would compile an empty file
  # per test program, a fifth of the tests' build time.
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  # In the sanitizer build the libraries a test calls stay optimised; its
  # own tables and checks compile in half the time unoptimised.
  if(KELVOR_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen;KELVOR_SAVED_DRAWINGS=${KELVOR_SAVED_DRAWINGS}")
  if(KELVOR_TEST_PER_CASE)
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      PROPERTIES ENVIRONMENT "${environment}" FIXTURES_REQUIRED saved_drawings
      DISCOVERY_TIMEOUT 60)
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" FIXTURES_REQUIRED saved_drawings)
  endif()
endfunction()

# kelvor_subsystem(name [DEPS libs...] [UI_DEPS libs...])
# In src/<name>/: every *.cpp of the folder makes kelvor_<name> (no widgets:
# computing and file formats), every ui/*.cpp makes kelvor_<name>_ui.
function(kelvor_subsystem name)
  cmake_parse_arguments(KS "" "" "DEPS;UI_DEPS" ${ARGN})
  file(GLOB core CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB ui CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp)
  if(core)
    add_library(kelvor_${name} STATIC ${core})
    target_include_directories(kelvor_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(kelvor_${name} PUBLIC kelvor_platform Qt6::Core ${KS_DEPS})
  else()
    add_library(kelvor_${name} INTERFACE)
    target_include_directories(kelvor_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(kelvor_${name} INTERFACE kelvor_platform Qt6::Core ${KS_DEPS})
  endif()
  if(ui)
    add_library(kelvor_${name}_ui STATIC ${ui})
    target_include_directories(kelvor_${name}_ui PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(kelvor_${name}_ui PUBLIC kelvor_${name} kelvor_platform_ui Qt6::Widgets ${KS_UI_DEPS})
  endif()
endfunction()

# kelvor_tests([LIBS libs...]): every test_*.cpp of the folder is its own
# test binary <folder>_<file>, so one broken file never stops the others.
function(kelvor_tests)
  cmake_parse_arguments(KT "" "" "LIBS;EXTRA" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(t IN LISTS tests)
    get_filename_component(base ${t} NAME_WE)
    kelvor_test(${folder}_${base} SOURCES ${t} ${KT_EXTRA} LIBS ${KT_LIBS})
  endforeach()
endfunction()

# Every target defined in the folder and below it.
function(kelvor_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kelvor_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# A program none of whose own files declares a Qt meta-object gets no moc
# step, which would compile an empty file for each of them (the fuzzers, the
# benchmarks and the tools are fifty).
function(kelvor_moc_only_where_needed)
  kelvor_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(automoc ${t} AUTOMOC)
    if(NOT type STREQUAL "EXECUTABLE" OR NOT automoc)
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    get_target_property(dir ${t} SOURCE_DIR)
    set(declares "")
    foreach(s IN LISTS sources)
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir})
      cmake_path(REPLACE_EXTENSION s LAST_ONLY .h OUTPUT_VARIABLE header)
      foreach(f ${s} ${header})
        if(EXISTS ${f})
          file(STRINGS ${f} found REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
          list(APPEND declares ${found})
        endif()
      endforeach()
    endforeach()
    if(NOT declares)
      set_property(TARGET ${t} PROPERTY AUTOMOC OFF)
    endif()
  endforeach()
endfunction()
