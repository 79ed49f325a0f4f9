# Modules call each other freely (the text layer reports errors that the
# allocator finds, and the allocator serves the text layer), so modules do not
# link each other: each program and test names the modules it needs and they
# are linked as one group that the linker rescans.

# zamix_module(<name> SOURCES ... [LIBS <system libraries>])
#   One static library per module; code includes public headers as
#   "<module>/<module>.h" from src/.
function(zamix_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  # Quote-only include path: src/debug/debug.h must not hide the C++
  # library's own <debug/debug.h>.
  target_compile_options(${name} PUBLIC "-iquote${PROJECT_SOURCE_DIR}/src")
  if(M_LIBS)
    target_link_libraries(${name} PUBLIC ${M_LIBS})
  endif()
endfunction()

function(_zamix_link_modules target)
  if(ARGN)
    list(JOIN ARGN "," group)
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${group}>")
  endif()
endfunction()

# zamix_test(<name> SOURCES ... MODULES ... [LIBS ...])
#   A GoogleTest executable; each test case becomes its own CTest test, run
#   with CAD_HOME at the build's CAD tree.
function(zamix_test name)
  cmake_parse_arguments(T "" "" "SOURCES;MODULES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  target_compile_options(${name} PRIVATE "-iquote${PROJECT_SOURCE_DIR}/src")
  _zamix_link_modules(${name} ${T_MODULES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    ZAMIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZAMIX_CAD_DIR="${ZAMIX_CAD_DIR}")
  add_dependencies(${name} cadtree)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "CAD_HOME=${ZAMIX_CAD_DIR}")
endfunction()

# zamix_program(<name> SOURCES ... MODULES ... [LIBS ...])
#   A program of the CAD tree's bin directory, installed with the system files.
function(zamix_program name)
  cmake_parse_arguments(P "" "" "SOURCES;MODULES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_compile_options(${name} PRIVATE "-iquote${PROJECT_SOURCE_DIR}/src")
  _zamix_link_modules(${name} ${P_MODULES})
  if(P_LIBS)
    target_link_libraries(${name} PRIVATE ${P_LIBS})
  endif()
  add_dependencies(${name} cadtree)
  install(TARGETS ${name} DESTINATION bin)
endfunction()

# zamix_prog_test(<name> <script.py>): a program-level test, a unittest
#   script run by the system Python against the built programs.
function(zamix_prog_test name script)
  add_test(NAME ${name}
    COMMAND /usr/bin/python3 -m unittest -v ${script}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "ZAMIX_CAD=${ZAMIX_CAD_DIR};ZAMIX_BUILD=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1"
    TIMEOUT 600)
endfunction()
