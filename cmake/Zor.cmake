# Static initialisers register parameters, log writers and message tables,
# so every object of a project library must reach the program: project
# libraries are always linked whole.
function(zor_whole out)
  set(result)
  foreach(lib ${ARGN})
    list(APPEND result "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# zor_library(DEPS <targets...> [PUBLIC_LIBS <libs...>])
# Builds the static library of the calling folder from its .cxx files and
# those of its "unix" subfolder (platform code of the same library).
# The target is named after the folder: lib1/plat -> lib1_plat.
function(zor_library)
  cmake_parse_arguments(ZL "" "" "DEPS;PUBLIC_LIBS" ${ARGN})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" target ${rel})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cxx ${CMAKE_CURRENT_SOURCE_DIR}/unix/*.cxx)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  zor_whole(deps ${ZL_DEPS})
  target_link_libraries(${target} PUBLIC ${deps} ${ZL_PUBLIC_LIBS} Threads::Threads)
endfunction()

# zor_test(DEPS <project libraries...> [LIBS <other libraries...>])
# One GoogleTest executable per test folder, from all its .cxx files; each
# test case becomes its own CTest entry.
function(zor_test)
  cmake_parse_arguments(ZT "" "" "DEPS;LIBS" ${ARGN})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" target ${rel})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cxx ${CMAKE_CURRENT_SOURCE_DIR}/unix/*.cxx)
  add_executable(${target} ${sources})
  zor_whole(deps ${ZT_DEPS})
  target_link_libraries(${target} PRIVATE ${deps} ${ZT_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    ZOR_BINARY_DIR="${CMAKE_BINARY_DIR}" ZOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT 120)
endfunction()

# zor_bench(NAME <name> DEPS <project libraries...> [LIBS <other libraries...>])
# One Google Benchmark executable from <name>.cxx in the calling folder.
function(zor_bench)
  cmake_parse_arguments(ZB "" "NAME" "DEPS;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  zor_whole(deps ${ZB_DEPS})
  add_executable(${ZB_NAME} ${CMAKE_CURRENT_SOURCE_DIR}/${ZB_NAME}.cxx)
  target_link_libraries(${ZB_NAME} PRIVATE ${deps} ${ZB_LIBS} benchmark::benchmark)
endfunction()
