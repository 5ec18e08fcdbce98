# Compiler settings shared by every target: ccache, linker, unity builds, debug information, sanitizers, warnings,
# precompiled headers.

# ccache caches compiles that use a precompiled header only with these sloppinesses (its manual, "Precompiled
# headers"); the header is made in the same build, so its times are new. Set here, not in the user's ccache.conf.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(_tamsa_ccache ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${_tamsa_ccache})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_tamsa_ccache})
endif()

# lld links the many test programs in a fraction of the time of the default linker.
find_program(TAMSA_LLD ld.lld)
if(TAMSA_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# Unity builds: each target's files are compiled in batches of eight, so the headers they share are parsed and
# compiled once a batch (messages.h alone compiled to megabytes in every file that includes it). Names local to a
# file must therefore be unique within its target. -DCMAKE_UNITY_BUILD=OFF compiles file by file.
if(NOT DEFINED CMAKE_UNITY_BUILD)
    set(CMAKE_UNITY_BUILD ON)
endif()

# Line tables are enough for the backtraces of the optimised build and cost a fraction of full debug information
# (Debug keeps it all).
add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)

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
    set_property(GLOBAL APPEND PROPERTY TAMSA_OWN_TARGETS ${target})
endfunction()

# Precompiled headers. Parsing Qt's headers (and gtest.h) took much of each file's compile, so the ones most files
# include are compiled once per build tree, into tamsa_pch (and tamsa_testpch, with GoogleTest), and every target of
# ours that reaches Qt reuses one: the tests, which reach GoogleTest, tamsa_testpch. A compiler ignores a precompiled
# header when a macro it was made with is missing at use, so the two carry only QtCore's definitions, which every Qt
# target has, and take the other modules' include directories without their definitions. The targets are assigned
# once the whole tree is declared, when each one's libraries are known.
set(TAMSA_PCH_HEADERS <algorithm> <functional> <map> <memory> <optional> <string> <vector>
    <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
    <QList> <QObject> <QString> <QStringList> <QVariant>)
set(TAMSA_PCH_WIDGET_HEADERS <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHBoxLayout> <QHeaderView>
    <QLabel> <QLineEdit> <QMenu> <QPushButton> <QTableView> <QToolBar> <QVBoxLayout>)

# Whether target links a library whose name matches pattern, directly or through our own libraries.
function(_tamsa_reaches target pattern out)
    get_target_property(libs ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(lib IN LISTS libs interface)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
        if(lib MATCHES "${pattern}")
            set(${out} ON PARENT_SCOPE)
            return()
        endif()
        if(TARGET ${lib})
            get_target_property(imported ${lib} IMPORTED)
            if(NOT imported)
                _tamsa_reaches(${lib} "${pattern}" found)
                if(found)
                    set(${out} ON PARENT_SCOPE)
                    return()
                endif()
            endif()
        endif()
    endforeach()
    set(${out} OFF PARENT_SCOPE)
endfunction()

function(_tamsa_precompiled_headers)
    get_property(targets GLOBAL PROPERTY TAMSA_OWN_TARGETS)
    set(headers ${TAMSA_PCH_HEADERS})
    set(modules Qt6::Core)
    if(TARGET Qt6::Widgets)
        list(APPEND headers ${TAMSA_PCH_WIDGET_HEADERS})
        list(APPEND modules Qt6::Widgets)
    endif()
    # The makers have no code of their own; a compiler needs a file to go with the header.
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/tamsa_pch.cpp CONTENT "")
    foreach(maker tamsa_pch tamsa_testpch)
        add_library(${maker} OBJECT ${CMAKE_BINARY_DIR}/tamsa_pch.cpp)
        tamsa_warnings(${maker})
        target_link_libraries(${maker} PRIVATE Qt6::Core)
        foreach(module IN LISTS modules)
            target_include_directories(${maker} SYSTEM PRIVATE
                $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
        endforeach()
        target_precompile_headers(${maker} PRIVATE ${headers})
        # ccache caches clang's precompiled headers only without their build time stamp.
        if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
            target_compile_options(${maker} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
        endif()
    endforeach()
    target_link_libraries(tamsa_testpch PRIVATE GTest::gtest)
    target_precompile_headers(tamsa_testpch PRIVATE <gtest/gtest.h>)

    foreach(target IN LISTS targets)
        _tamsa_reaches(${target} "^Qt6::" qt)
        if(NOT qt)
            continue()
        endif()
        _tamsa_reaches(${target} "^GTest::" gtest)
        if(gtest)
            target_precompile_headers(${target} REUSE_FROM tamsa_testpch)
        else()
            target_precompile_headers(${target} REUSE_FROM tamsa_pch)
        endif()
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _tamsa_precompiled_headers)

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
