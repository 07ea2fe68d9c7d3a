# One object library per source folder; kestrova_core bundles them all. Tests link
# only the folders they exercise, so each area builds and tests on its own.
function(kestrova_module name)
  add_library(kestrova_${name} OBJECT ${ARGN})
  target_include_directories(kestrova_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src)
  set_property(GLOBAL APPEND PROPERTY KESTROVA_MODULES kestrova_${name})
endfunction()

# kestrova_unit_test(<name> SOURCES <files...> LINK <targets...>)
function(kestrova_unit_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LINK} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit)
  target_compile_definitions(${name} PRIVATE KESTROVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             KESTROVA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
endfunction()
