# The query-set fuzz target (query_set_fuzz.cpp): the program's logic without its screens (frame,
# definition, query files, generation), built whole into the target, over the demo program that
# mkcatalogue and mkdemo build. Its seeds are the saved sets in tests/data/fuzz/query_set.
file(GLOB query_set_fuzz_logic CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/frame/*.cpp ${PROJECT_SOURCE_DIR}/src/definition/*.cpp
     ${PROJECT_SOURCE_DIR}/src/queryfiles/*.cpp ${PROJECT_SOURCE_DIR}/src/generation/*.cpp)
list(FILTER query_set_fuzz_logic EXCLUDE REGEX "(_test|_fuzz|guard_probe)\\.cpp$")
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

add_executable(query_set_fuzz ${PROJECT_SOURCE_DIR}/src/generation/query_set_fuzz.cpp
               ${PROJECT_SOURCE_DIR}/src/definition/testing/demo.cpp ${query_set_fuzz_logic})
target_include_directories(query_set_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
target_link_libraries(query_set_fuzz PRIVATE velk_engine PkgConfig::LIBZIP)
target_compile_definitions(query_set_fuzz PRIVATE VELK_MKCATALOGUE="$<TARGET_FILE:mkcatalogue>"
                           VELK_MKDEMO="$<TARGET_FILE:mkdemo>"
                           VELK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(query_set_fuzz mkcatalogue mkdemo)
target_compile_options(query_set_fuzz PRIVATE -include
                       ${PROJECT_SOURCE_DIR}/src/generation/source_location_shim.h)
target_link_options(query_set_fuzz PRIVATE -fsanitize=fuzzer)

# Each input opens a set and may run a query, so the bound is in inputs and time like the others
# but lower in inputs.
set(query_set_seed ${PROJECT_SOURCE_DIR}/tests/data/fuzz/query_set)
set(query_set_work ${CMAKE_CURRENT_BINARY_DIR}/corpus-query_set)
file(MAKE_DIRECTORY ${query_set_work})
add_test(NAME query_set_fuzz
         COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
                 $<TARGET_FILE:query_set_fuzz> -runs=3000 -max_total_time=90 -timeout=20
                 -rss_limit_mb=2048 ${query_set_work} ${query_set_seed})
set_tests_properties(query_set_fuzz PROPERTIES LABELS fuzz)
