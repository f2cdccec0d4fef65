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

# Each library includes through a view of its own: a folder in the build tree that holds links to
# the source folders of the library itself and of every engine library it links, directly or through
# another. A header of a library above it is not in its view, so the compiler refuses the include as
# scripts/check_layers does. Views are public: whatever links a library (a library above it, a test,
# a benchmark, a program) sees what that library sees, and nothing it does not link.
set(VOREN_VIEW_ROOT ${PROJECT_BINARY_DIR}/include_views)

# vr_add_library(role [LINKS target...]): one library vr_<role> from the *.cpp of the current folder
# (engine/src/<role>, or engine/src/<role>/<part> for a sub-library).
function(vr_add_library role)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(vr_${role} STATIC ${sources})
  target_include_directories(vr_${role} PUBLIC ${VOREN_VIEW_ROOT}/vr_${role})
  target_compile_options(vr_${role} PRIVATE ${VOREN_WARNINGS})
  target_link_libraries(vr_${role} PUBLIC ${ARG_LINKS})
  # What vr_write_include_views needs once every library is known (a library may link one that a
  # later folder adds).
  file(RELATIVE_PATH folder ${VOREN_SOURCE_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY VOREN_VIEW_LIBRARIES vr_${role})
  set_property(GLOBAL PROPERTY VOREN_VIEW_FOLDER_vr_${role} ${folder})
  set_property(GLOBAL PROPERTY VOREN_VIEW_LINKS_vr_${role} ${ARG_LINKS})
endfunction()

# Removes the links of a view and the folders that held nested ones; never what a link points to.
function(vr_clear_view dir)
  file(GLOB entries LIST_DIRECTORIES true ${dir}/*)
  foreach(entry IN LISTS entries)
    if(IS_SYMLINK ${entry})
      file(REMOVE ${entry})
    elseif(IS_DIRECTORY ${entry})
      vr_clear_view(${entry})
      file(REMOVE_RECURSE ${entry})
    endif()
  endforeach()
endfunction()

# Writes every library's include view afresh, after all libraries are added.
function(vr_write_include_views)
  get_property(libraries GLOBAL PROPERTY VOREN_VIEW_LIBRARIES)
  foreach(library IN LISTS libraries)
    set(seen ${library})
    set(queue ${library})
    while(queue)
      list(POP_FRONT queue current)
      get_property(linked GLOBAL PROPERTY VOREN_VIEW_LINKS_${current})
      foreach(other IN LISTS linked)
        if(other IN_LIST libraries AND NOT other IN_LIST seen)
          list(APPEND seen ${other})
          list(APPEND queue ${other})
        endif()
      endforeach()
    endwhile()
    set(folders)
    foreach(other IN LISTS seen)
      get_property(folder GLOBAL PROPERTY VOREN_VIEW_FOLDER_${other})
      list(APPEND folders ${folder})
    endforeach()
    list(SORT folders)

    set(view ${VOREN_VIEW_ROOT}/${library})
    vr_clear_view(${view})
    file(MAKE_DIRECTORY ${view})
    set(placed)
    foreach(folder IN LISTS folders)
      # A sub-library's folder (editor/dresser) is already there when its parent's is.
      set(covered FALSE)
      foreach(parent IN LISTS placed)
        string(FIND "${folder}/" "${parent}/" at)
        if(at EQUAL 0)
          set(covered TRUE)
        endif()
      endforeach()
      if(NOT covered)
        get_filename_component(holder ${view}/${folder} DIRECTORY)
        file(MAKE_DIRECTORY ${holder})
        file(CREATE_LINK ${VOREN_SOURCE_ROOT}/${folder} ${view}/${folder} SYMBOLIC)
        list(APPEND placed ${folder})
      endif()
    endforeach()
  endforeach()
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
