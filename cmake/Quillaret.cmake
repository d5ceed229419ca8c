# SPDX-License-Identifier: AGPL-3.0-or-later
# Shared compile options and the test helper.

add_library(quillaret_warnings INTERFACE)
target_compile_options(quillaret_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(QUILLARET_WERROR)
    target_compile_options(quillaret_warnings INTERFACE -Werror)
endif()

add_library(quillaret_options INTERFACE)
target_link_libraries(quillaret_options INTERFACE quillaret_warnings)
target_compile_definitions(quillaret_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER
    QT_DISABLE_DEPRECATED_BEFORE=0x050F00)

# Tests may write plain string literals where a QString is wanted.
add_library(quillaret_test_options INTERFACE)
target_link_libraries(quillaret_test_options INTERFACE quillaret_warnings)
target_compile_definitions(quillaret_test_options INTERFACE
    QT_RESTRICTED_CAST_FROM_ASCII QT_DISABLE_DEPRECATED_BEFORE=0x050F00)

if(QUILLARET_SANITIZE_ADDRESS AND QUILLARET_SANITIZE_THREAD)
    message(FATAL_ERROR "AddressSanitizer and ThreadSanitizer cannot be combined")
endif()
if(QUILLARET_SANITIZE_ADDRESS)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(QUILLARET_SANITIZE_THREAD)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# quillaret_test_zone(OUT zone)
# The environment that puts a test process in ZONE with rules the tests carry
# (tests/data/zoneinfo, from a fixed tzdata release), so expected values never follow the
# host's zone data. Qt 5 reads a zone only below /usr/share/zoneinfo and ignores TZDIR, and the
# C library takes a TZ relative to that folder too, so TZ names the kept file from there.
set(QUILLARET_TEST_ZONEINFO "${PROJECT_SOURCE_DIR}/tests/data/zoneinfo")
function(quillaret_test_zone out zone)
    set(file "${QUILLARET_TEST_ZONEINFO}/${zone}")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "No kept rules for the test zone ${zone}: add ${file}")
    endif()
    file(RELATIVE_PATH relative "/usr/share/zoneinfo" "${file}")
    set(${out}
        "TZ=:${relative}"
        "QUILLARET_TEST_ZONE=${zone}"
        "QUILLARET_TEST_ZONEINFO=${QUILLARET_TEST_ZONEINFO}"
        "PYTHONTZPATH=${QUILLARET_TEST_ZONEINFO}"
        PARENT_SCOPE)
endfunction()

# quillaret_add_test(NAME name SOURCES ... LIBS ... [GUI [SCREENS WxH ...]] [LABELS ...] [ENV ...])
# Every test runs in a fixed time zone, with its own settings folder and no display.
# GUI tests need real pixels and OpenGL instead: each runs on an X server of its own
# (cmake/xvfb-session), once per screen size in SCREENS (default 1280x800) as name_WxH.
function(quillaret_add_test)
    cmake_parse_arguments(T "GUI" "NAME;TZ" "SOURCES;LIBS;LABELS;ENV;SCREENS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE quillaret_test_options Qt5::Test ${T_LIBS})
    target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    if(NOT T_TZ)
        set(T_TZ "Europe/Berlin")
    endif()
    quillaret_test_zone(zone_env ${T_TZ})
    if(NOT T_GUI)
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
        set(env
            ${zone_env}
            "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/tests/config/${T_NAME}"
            "QT_QPA_PLATFORM=offscreen"
            "QT_QUICK_BACKEND=software"
            "LC_ALL=C.UTF-8"
            ${T_ENV})
        set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" LABELS "${T_LABELS}" TIMEOUT 600)
        return()
    endif()

    if(NOT T_SCREENS)
        set(T_SCREENS 1280x800)
        set(single ON)
    endif()
    foreach(screen IN LISTS T_SCREENS)
        if(single)
            set(test ${T_NAME})
        else()
            set(test ${T_NAME}_${screen})
        endif()
        add_test(NAME ${test}
            COMMAND "${PROJECT_SOURCE_DIR}/cmake/xvfb-session" --screen ${screen}x24 -- $<TARGET_FILE:${T_NAME}>)
        set(env
            ${zone_env}
            "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/tests/config/${test}"
            "QT_QPA_PLATFORM=xcb"
            "LC_ALL=C.UTF-8"
            ${T_ENV})
        set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}" LABELS "gui;${T_LABELS}" TIMEOUT 600)
    endforeach()
endfunction()

# quillaret_add_walk(NAME name SCRIPT script [TZ zone] [ARGS ...])
# A window walk: the script drives the real program on an X server with a window manager
# (cmake/xvfb-session --wm), in a fixed zone (default Europe/Berlin).
function(quillaret_add_walk)
    cmake_parse_arguments(W "" "NAME;SCRIPT;TZ" "ARGS" ${ARGN})
    if(NOT W_TZ)
        set(W_TZ "Europe/Berlin")
    endif()
    quillaret_test_zone(zone_env ${W_TZ})
    add_test(NAME ${W_NAME}
        COMMAND "${PROJECT_SOURCE_DIR}/cmake/xvfb-session" --wm -- "${W_SCRIPT}" ${W_ARGS})
    set_tests_properties(${W_NAME} PROPERTIES
        ENVIRONMENT "${zone_env};LC_ALL=C.UTF-8;QT_QPA_PLATFORM=xcb"
        LABELS gui TIMEOUT 300)
endfunction()
