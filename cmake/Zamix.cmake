# Modules are layered in the order of cmake/layers.txt: each module's library
# links the libraries of the modules it uses, all of them earlier in that
# order, so a program or test names only the modules it is about and gets
# the rest through them.

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/layers.txt ZAMIX_LAYERS REGEX "^[a-z]")

# Modules are linked by their names zamix::<module>: a bare "debug" would be
# read as a keyword of target_link_libraries.
function(_zamix_targets out)
  list(TRANSFORM ARGN PREPEND "zamix::" OUTPUT_VARIABLE targets)
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# zamix_module(<name> SOURCES ... [DEPENDS <modules>] [LIBS <system libraries>])
#   One static library per module; code includes public headers as
#   "<module>/<module>.h" from src/. DEPENDS names the modules it uses.
function(zamix_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPENDS;LIBS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  add_library(zamix::${name} ALIAS ${name})
  # Quote-only include path: src/debug/debug.h must not hide the C++
  # library's own <debug/debug.h>.
  target_compile_options(${name} PUBLIC "-iquote${PROJECT_SOURCE_DIR}/src")
  _zamix_targets(depends ${M_DEPENDS})
  target_link_libraries(${name} PUBLIC ${depends} ${M_LIBS})
  set_property(GLOBAL APPEND PROPERTY ZAMIX_MODULES ${name})
endfunction()

# zamix_test_support(<module> SOURCES ... [DEPENDS ...])
#   The test-support library <module>_testsupport: what tests of several
#   modules share of this module (stand-ins installed through its
#   registrations, helpers that read its state).
function(zamix_test_support module)
  cmake_parse_arguments(S "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${module}_testsupport STATIC ${S_SOURCES})
  _zamix_targets(depends ${module} ${S_DEPENDS})
  target_link_libraries(${module}_testsupport PUBLIC ${depends} GTest::gtest)
  target_compile_definitions(${module}_testsupport PRIVATE
    ZAMIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZAMIX_CAD_DIR="${ZAMIX_CAD_DIR}")
endfunction()

function(_zamix_link_support target)
  foreach(m ${ARGN})
    target_link_libraries(${target} PRIVATE ${m}_testsupport)
  endforeach()
endfunction()

# zamix_test(<name> SOURCES ... MODULES ... [SUPPORT <modules>] [LIBS ...])
#   A GoogleTest executable on the modules it is about (and the test-support
#   libraries of SUPPORT's modules); each test case becomes its own CTest
#   test, run with CAD_HOME at the build's CAD tree, and the whole program
#   runs once more shuffled.
function(zamix_test name)
  cmake_parse_arguments(T "" "" "SOURCES;MODULES;SUPPORT;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  target_compile_options(${name} PRIVATE "-iquote${PROJECT_SOURCE_DIR}/src")
  _zamix_targets(modules ${T_MODULES})
  target_link_libraries(${name} PRIVATE ${modules})
  _zamix_link_support(${name} ${T_SUPPORT})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    ZAMIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZAMIX_CAD_DIR="${ZAMIX_CAD_DIR}")
  add_dependencies(${name} cadtree)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "CAD_HOME=${ZAMIX_CAD_DIR}")
  add_test(NAME ${name}.shuffled COMMAND ${name} --gtest_shuffle)
  set_tests_properties(${name}.shuffled PROPERTIES ENVIRONMENT "CAD_HOME=${ZAMIX_CAD_DIR}")
endfunction()

# zamix_program(<name> SOURCES ... [MODULES ...] [LIBS ...])
#   A program of the CAD tree's bin directory, installed with the system files.
function(zamix_program name)
  cmake_parse_arguments(P "" "" "SOURCES;MODULES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_compile_options(${name} PRIVATE "-iquote${PROJECT_SOURCE_DIR}/src")
  _zamix_targets(modules ${P_MODULES})
  target_link_libraries(${name} PRIVATE ${modules} ${P_LIBS})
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

# Once every module is known: the modules each library links, as the build
# has them, for the layering check (layering/links.txt, one line a module:
# the module, then what it links).
function(_zamix_write_links)
  get_property(modules GLOBAL PROPERTY ZAMIX_MODULES)
  set(lines "")
  foreach(m ${modules})
    string(APPEND lines "${m}: $<JOIN:$<TARGET_PROPERTY:${m},LINK_LIBRARIES>, >\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layering/links.txt CONTENT "${lines}")
endfunction()
cmake_language(DEFER CALL _zamix_write_links)
