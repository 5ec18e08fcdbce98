# Compiler settings shared by every target: ccache, warnings, sanitizers.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

if(TAMSA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()
# libFuzzer only sees the edges of code compiled with its coverage hooks: every library the targets reach
# gets them, and the targets alone link the fuzzer's main.
if(TAMSA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TAMSA_FUZZ needs clang (libFuzzer)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Warnings apply to our own targets only, never to system headers.
function(tamsa_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
        -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wuseless-cast>)
    endif()
endfunction()

# A GoogleTest executable registered with CTest: SOURCES, LIBS, FIXTURES, LABELS; WIDGETS for widget tests,
# GUI for tests that need fonts and images but no widgets.
function(tamsa_gtest name)
    cmake_parse_arguments(ARG "WIDGETS;GUI" "" "SOURCES;LIBS;FIXTURES;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    tamsa_warnings(${name})
    # Tests on our libraries run with a Qt application object; WIDGETS gives them a QApplication,
    # GUI a QGuiApplication.
    if(ARG_WIDGETS)
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} tamsa_widgettestmain GTest::gtest)
    elseif(ARG_GUI)
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} tamsa_guitestmain GTest::gtest)
    elseif("tamsa_testsupport" IN_LIST ARG_LIBS)
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} tamsa_testmain GTest::gtest)
    else()
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    endif()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${TAMSA_TEST_ENV}")
    if(ARG_FIXTURES)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
    endif()
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
endfunction()

# A fuzz target (LLVMFuzzerTestOneInput in SOURCES) and its seed CORPUS directory. NAME_replay runs the corpus
# and bounded mutations of it with any compiler; with TAMSA_FUZZ, NAME is the libFuzzer binary and ctest runs it
# briefly, writing what it finds to the build tree. Long runs: scripts/fuzz.sh.
function(tamsa_fuzz name)
    cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name}_replay ${ARG_SOURCES})
    tamsa_warnings(${name}_replay)
    target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS} tamsa_fuzzreplay)
    add_test(NAME ${name}_replay COMMAND ${name}_replay -rounds=5000 -seconds=10 ${ARG_CORPUS})
    set_tests_properties(${name}_replay PROPERTIES ENVIRONMENT "${TAMSA_TEST_ENV}")
    if(ARG_LABELS)
        set_tests_properties(${name}_replay PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    if(TAMSA_FUZZ)
        add_executable(${name} ${ARG_SOURCES})
        tamsa_warnings(${name})
        target_link_libraries(${name} PRIVATE ${ARG_LIBS})
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        set(found ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
        file(MAKE_DIRECTORY ${found})
        add_test(NAME ${name} COMMAND ${name} -runs=20000 -max_total_time=10 ${found} ${ARG_CORPUS})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${TAMSA_TEST_ENV}")
        if(ARG_LABELS)
            set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
        endif()
    endif()
endfunction()
