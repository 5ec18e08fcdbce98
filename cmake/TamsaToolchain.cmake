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

# Warnings apply to our own targets only, never to system headers.
function(tamsa_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
        -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wuseless-cast>)
    endif()
endfunction()

# A GoogleTest executable registered with CTest: SOURCES, LIBS, FIXTURES, LABELS, and WIDGETS for widget tests.
function(tamsa_gtest name)
    cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;LIBS;FIXTURES;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    tamsa_warnings(${name})
    # Tests on our libraries run with a Qt application object; WIDGETS gives them a QApplication.
    if(ARG_WIDGETS)
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} tamsa_widgettestmain GTest::gtest)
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
