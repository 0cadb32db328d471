# Project libraries are static archives whose static initialisers register
# parameters, log writers and message tables, so every object of every
# project library a program uses must reach it. Libraries therefore record
# their project dependencies instead of linking them, and each program links
# the closure of its project libraries exactly once, whole.

# zor_folder_sources(<target var> <sources var>): the target named after
# the calling folder (lib1/plat -> lib1_plat) and the .cxx files of the
# folder and of its "unix" subfolder (platform code of the same unit).
macro(zor_folder_sources targetVar sourcesVar)
  file(RELATIVE_PATH _zor_rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" ${targetVar} ${_zor_rel})
  file(GLOB ${sourcesVar} CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cxx ${CMAKE_CURRENT_SOURCE_DIR}/unix/*.cxx)
endmacro()

# zor_library(DEPS <project libraries...> [PUBLIC_LIBS <system libraries...>])
# Builds the static library of the calling folder from its sources (see
# zor_folder_sources).
function(zor_library)
  cmake_parse_arguments(ZL "" "" "DEPS;PUBLIC_LIBS" ${ARGN})
  zor_folder_sources(target sources)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ZL_PUBLIC_LIBS} Threads::Threads)
  set_property(GLOBAL PROPERTY ZOR_LIB_${target} TRUE)
  set_property(GLOBAL PROPERTY ZOR_DEPS_${target} ${ZL_DEPS})
endfunction()

# zor_link(<target> <libraries...>): links a program with the given
# libraries; project libraries bring their whole dependency closure.
function(zor_link target)
  set(seen)
  set(plain)
  set(stack ${ARGN})
  while(stack)
    list(POP_FRONT stack item)
    get_property(isLib GLOBAL PROPERTY ZOR_LIB_${item})
    if(NOT isLib)
      list(APPEND plain ${item})
    elseif(NOT item IN_LIST seen)
      list(APPEND seen ${item})
      get_property(deps GLOBAL PROPERTY ZOR_DEPS_${item})
      list(APPEND stack ${deps})
    endif()
  endwhile()
  set(items)
  foreach(lib ${seen})
    list(APPEND items "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
  target_link_libraries(${target} PRIVATE ${items} ${plain})
endfunction()

# zor_test(DEPS <libraries...> [LIBS <libraries...>] [LOCK <resource>])
# One GoogleTest executable per test folder, from all its .cxx files; each
# test case becomes its own CTest entry. Cases of folders with the same
# LOCK never run at the same time.
function(zor_test)
  cmake_parse_arguments(ZT "" "LOCK" "DEPS;LIBS" ${ARGN})
  zor_folder_sources(target sources)
  add_executable(${target} ${sources})
  zor_link(${target} ${ZT_DEPS} ${ZT_LIBS})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    ZOR_BINARY_DIR="${CMAKE_BINARY_DIR}" ZOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set(lock)
  if(ZT_LOCK)
    set(lock RESOURCE_LOCK ${ZT_LOCK})
  endif()
  # On a machine whose cores are all busy with other work a sanitizer
  # build takes many times as long: listing its cases far more than the
  # default 5 s (a listing that times out fails the whole ctest run), and
  # a case that drives the program through windows minutes. The limits
  # only catch a hang.
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT 600 ${lock})
endfunction()

# zor_bench(NAME <name> DEPS <libraries...> [LIBS <libraries...>])
# One Google Benchmark executable from <name>.cxx in the calling folder.
function(zor_bench)
  cmake_parse_arguments(ZB "" "NAME" "DEPS;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${ZB_NAME} ${CMAKE_CURRENT_SOURCE_DIR}/${ZB_NAME}.cxx)
  zor_link(${ZB_NAME} ${ZB_DEPS} ${ZB_LIBS})
  target_link_libraries(${ZB_NAME} PRIVATE benchmark::benchmark)
endfunction()
