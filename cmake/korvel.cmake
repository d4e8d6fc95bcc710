# korvel_test(NAME SOURCES... LIBS ...): a Qt Test executable registered with CTest.
# Database tests read KORVEL_TEMPLATE_DB (set by scripts/test.sh) and clone it per test.
# Qt Test without the folders Qt6::Test defines into every source that uses it
# (QT_TESTCASE_SOURCEDIR, QT_TESTCASE_BUILDDIR, for QFINDTESTDATA, which no test uses): the same
# test compiles to the same object in every checkout, so the compiler cache is shared.
if(NOT TARGET korvel_qttest)
    add_library(korvel_qttest INTERFACE)
    target_link_libraries(korvel_qttest INTERFACE $<LINK_ONLY:Qt6::Test> Qt6::Core)
    target_include_directories(korvel_qttest SYSTEM INTERFACE
        $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(korvel_qttest INTERFACE QT_TESTLIB_LIB)
endif()

function(korvel_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE korvel_qttest ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        TIMEOUT 600)
endfunction()

# Adds every immediate subdirectory that has a CMakeLists.txt, so that parts can be
# added without editing the parent list. KORVEL_SKIP_DIRS (paths relative to the source root)
# leaves some out, so that the other parts build while one of them does not compile.
set(KORVEL_SKIP_DIRS "" CACHE STRING "source folders to leave out of the build")
macro(korvel_add_subdirectories)
    file(GLOB _children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT _children)
    foreach(_child ${_children})
        file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${_child})
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child}
           AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt
           AND NOT _rel IN_LIST KORVEL_SKIP_DIRS)
            add_subdirectory(${_child})
        endif()
    endforeach()
endmacro()
