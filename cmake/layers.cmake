# Layers of the build.
#
# Every library and program built from src/ declares, right after its add_library/add_executable,
# which of our targets it may use and which Qt modules:
#
#     korvel_layer(<target> [USES <korvel targets>...] [QT <Qt modules>...])
#
# A target may then
#   - include (with "...") only its own headers and the headers of the targets in USES and of what
#     those targets use in turn; checked when the target is built, so a forbidden include fails
#     the build (the check reruns whenever a source of the target changes);
#   - include (with <...>) only headers of the Qt modules in QT (<QWidget> and <QtWidgets/...>
#     both count as Widgets); checked with the includes;
#   - link, directly or through what it links, only targets in that same set and only the Qt
#     modules in QT; checked at configure time, so a core that declares QT Core fails the
#     configure if anything it links brings in QtGui or QtWidgets.
# korvel_check_layers(), called once at the end of the top-level list, runs the link checks,
# writes the include rules, and fails when a target of src/ has no declaration.

set(KORVEL_LAYER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_layer_includes.cmake)
set(KORVEL_LAYER_MODULES Core Gui Widgets PrintSupport Test)

function(korvel_layer target)
    cmake_parse_arguments(L "" "" "USES;QT" ${ARGN})
    if(L_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "korvel_layer(${target}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT TARGET ${target})
        message(FATAL_ERROR "korvel_layer(${target}): no such target (declare it after add_library)")
    endif()
    set_property(GLOBAL APPEND PROPERTY KORVEL_LAYER_TARGETS ${target})
    set_property(TARGET ${target} PROPERTY KORVEL_LAYER_DECLARED TRUE)
    set_property(TARGET ${target} PROPERTY KORVEL_LAYER_USES "${L_USES}")
    set_property(TARGET ${target} PROPERTY KORVEL_LAYER_QT "${L_QT}")
endfunction()

# The targets a target may use: its USES and, in turn, theirs.
function(_korvel_layer_closure target out)
    set(seen "")
    get_property(pending TARGET ${target} PROPERTY KORVEL_LAYER_USES)
    while(pending)
        list(POP_FRONT pending t)
        if(t IN_LIST seen)
            continue()
        endif()
        if(NOT TARGET ${t})
            message(FATAL_ERROR "${target}: korvel_layer USES ${t}, which is no target")
        endif()
        get_property(is_declared TARGET ${t} PROPERTY KORVEL_LAYER_DECLARED)
        if(NOT is_declared)
            message(FATAL_ERROR "${target} uses ${t}, which declares no layer (korvel_layer)")
        endif()
        get_property(declared TARGET ${t} PROPERTY KORVEL_LAYER_USES)
        list(APPEND seen ${t})
        list(APPEND pending ${declared})
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Everything a target links, through our own targets; Qt and other outside libraries are leaves.
function(_korvel_link_closure target out)
    set(seen "")
    set(leaves "")
    get_target_property(pending ${target} LINK_LIBRARIES)
    while(pending)
        list(POP_FRONT pending item)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        if(item IN_LIST seen OR item IN_LIST leaves)
            continue()
        endif()
        if(item MATCHES "^korvel_" AND TARGET ${item})
            get_target_property(type ${item} TYPE)
            if(type STREQUAL "OBJECT_LIBRARY")
                continue() # compiled resources of the target that links them
            endif()
            list(APPEND seen ${item})
            get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
            if(next)
                list(APPEND pending ${next})
            endif()
        else()
            list(APPEND leaves ${item})
        endif()
    endwhile()
    set(${out} ${seen} ${leaves} PARENT_SCOPE)
endfunction()

# Sources of a target as absolute paths inside the source tree.
function(_korvel_layer_sources target out)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(result "")
    foreach(s ${sources})
        if(NOT IS_ABSOLUTE ${s})
            set(s ${dir}/${s})
        endif()
        cmake_path(NORMAL_PATH s)
        if(s MATCHES "^${CMAKE_SOURCE_DIR}/" AND EXISTS ${s})
            list(APPEND result ${s})
        endif()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# Headers of a target as they are included: relative to src/ (and to the source root).
function(_korvel_layer_headers target out)
    _korvel_layer_sources(${target} sources)
    set(result "")
    foreach(s ${sources})
        if(s MATCHES "\\.h$")
            file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${s})
            list(APPEND result ${rel})
            if(rel MATCHES "^src/(.*)$")
                list(APPEND result ${CMAKE_MATCH_1})
            endif()
        endif()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# Every library and executable defined under a folder.
function(_korvel_targets_below dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child ${children})
        _korvel_targets_below(${child} more)
        list(APPEND targets ${more})
    endforeach()
    set(result "")
    foreach(t ${targets})
        get_target_property(type ${t} TYPE)
        if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
            list(APPEND result ${t})
        endif()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# Which Qt module each Qt header belongs to, read from the installed Qt's include folders.
function(_korvel_write_qt_headers file)
    set(text "")
    foreach(module ${KORVEL_LAYER_MODULES})
        if(NOT TARGET Qt6::${module})
            continue()
        endif()
        get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
        foreach(d ${dirs})
            get_filename_component(name "${d}" NAME)
            if(name STREQUAL "Qt${module}" AND IS_DIRECTORY "${d}")
                file(GLOB headers LIST_DIRECTORIES false RELATIVE "${d}" "${d}/Q*" "${d}/q*.h")
                foreach(h ${headers})
                    string(APPEND text "set(\"KORVEL_QT_HEADER_${h}\" ${module})\n")
                endforeach()
            endif()
        endforeach()
    endforeach()
    file(WRITE ${file} "${text}")
endfunction()

function(korvel_check_layers)
    get_property(declared GLOBAL PROPERTY KORVEL_LAYER_TARGETS)
    _korvel_targets_below(${CMAKE_SOURCE_DIR}/src all)
    foreach(t ${all})
        if(NOT t IN_LIST declared)
            message(FATAL_ERROR "${t} declares no layer: add korvel_layer(${t} USES ... QT ...) after it")
        endif()
    endforeach()

    set(rules_dir ${CMAKE_BINARY_DIR}/layers)
    set(qt_table ${rules_dir}/qt_headers.cmake)
    _korvel_write_qt_headers(${qt_table})

    foreach(target ${declared})
        _korvel_layer_closure(${target} uses)
        get_property(qt TARGET ${target} PROPERTY KORVEL_LAYER_QT)

        # Links.
        _korvel_link_closure(${target} linked)
        foreach(item ${linked})
            if(item MATCHES "^korvel_")
                if(NOT item IN_LIST uses)
                    message(FATAL_ERROR "${target} links ${item}, which its layer does not use")
                endif()
            elseif(item MATCHES "^Qt6::(.+)$")
                if(CMAKE_MATCH_1 IN_LIST KORVEL_LAYER_MODULES AND NOT CMAKE_MATCH_1 IN_LIST qt)
                    message(FATAL_ERROR "${target} links Qt6::${CMAKE_MATCH_1}, which its layer does not allow "
                                        "(QT ${qt})")
                endif()
            endif()
        endforeach()

        # Includes: the rules for the build-time check.
        _korvel_layer_sources(${target} sources)
        _korvel_layer_headers(${target} allowed)
        foreach(u ${uses})
            _korvel_layer_headers(${u} more)
            list(APPEND allowed ${more})
        endforeach()
        set(rules ${rules_dir}/${target}.cmake)
        set(stamp ${rules_dir}/${target}.checked)
        file(WRITE ${rules}.new
            "set(LAYER_TARGET ${target})\n"
            "set(LAYER_SOURCES \"${sources}\")\n"
            "set(LAYER_ALLOWED_HEADERS \"${allowed}\")\n"
            "set(LAYER_ALLOWED_QT \"${qt}\")\n"
            "set(LAYER_QT_TABLE \"${qt_table}\")\n")
        # Rewritten only when the rules change, so that an unchanged tree is not checked again.
        file(COPY_FILE ${rules}.new ${rules} ONLY_IF_DIFFERENT)
        add_custom_command(OUTPUT ${stamp}
            COMMAND ${CMAKE_COMMAND} -DRULES=${rules} -DSTAMP=${stamp} -P ${KORVEL_LAYER_SCRIPT}
            DEPENDS ${sources} ${rules} ${KORVEL_LAYER_SCRIPT}
            COMMENT "Checking the includes of ${target} against its layer"
            VERBATIM)
        add_custom_target(${target}_layer DEPENDS ${stamp})
        add_dependencies(${target} ${target}_layer)
    endforeach()
endfunction()
