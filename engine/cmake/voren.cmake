# Helpers that keep each subsystem folder's CMakeLists.txt to a line or two.

set(VOREN_WARNINGS -Wall -Wextra)
# A braced list that leaves the later members to their default initialisers is meant: Clang, unlike
# GCC, warns of it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND VOREN_WARNINGS -Wno-missing-field-initializers)
endif()
# GCC 12 at -O2 reports string concatenation and indexed vector writes in test fixtures as
# overlapping or overflowing copies that cannot happen; the engine's own code keeps both checks.
set(VOREN_TEST_WARNINGS ${VOREN_WARNINGS})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND VOREN_TEST_WARNINGS -Wno-restrict -Wno-stringop-overflow)
endif()

# vr_add_library(role [LINKS target...]): one library vr_<role> from engine/src/<role>/*.cpp.
function(vr_add_library role)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(vr_${role} STATIC ${sources})
  target_include_directories(vr_${role} PUBLIC ${VOREN_SOURCE_ROOT})
  target_compile_options(vr_${role} PRIVATE ${VOREN_WARNINGS})
  target_link_libraries(vr_${role} PUBLIC ${ARG_LINKS})
endfunction()

# vr_add_tests(role [LINKS target...]): one test executable from engine/tests/<role>/*.cpp,
# linked with the subsystem's library and the test kit, each test registered with CTest.
function(vr_add_tests role)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(vr_${role}_tests ${sources})
  target_compile_options(vr_${role}_tests PRIVATE ${VOREN_TEST_WARNINGS})
  target_link_libraries(vr_${role}_tests PRIVATE vr_${role} vr_testkit ${ARG_LINKS})
  gtest_discover_tests(vr_${role}_tests DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endfunction()

# vr_add_bench(name sources... LINKS target...): one Google Benchmark program.
function(vr_add_bench name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE ${VOREN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
