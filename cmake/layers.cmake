# Layers of the build.
#
# Every library and program built from src/, tools/ and bench/ declares, right after its
# add_library/add_executable, which of our targets it may use, which Qt modules and which outside
# libraries:
#
#     korvel_layer(<target> [USES <korvel targets>...] [QT <Qt modules>...] [LIBS <outside libraries>...])
#
# The outside libraries are named at the end of this file with the headers they install and the
# link items that bring them in (korvel_outside_library). A target may then
#   - include, in either form ("..." or <...>), only its own headers and the headers of the
#     targets in USES and of what those targets use in turn; an angle-bracket include counts as
#     ours when the file exists under src/ or the source root. Checked when the target is built,
#     so a forbidden include fails the build (the check reruns whenever a source of the target
#     changes);
#   - include only headers of the Qt modules in QT (<QWidget> and <QtWidgets/...> both count as
#     Widgets) and only headers of the outside libraries in LIBS; any other <...> header is taken
#     for the standard or the system C library. Checked with the includes;
#   - link, directly or through what it links, only targets in that same set and only the Qt
#     modules in QT; an outside library may be linked directly, or reach the target with its
#     headers through another target (a PUBLIC link), only when LIBS names it. Checked at
#     configure time, so a core that declares QT Core fails the configure if anything it links
#     brings in QtGui or QtWidgets.
# korvel_check_layers(), called once at the end of the top-level list, runs the link checks,
# writes the include rules, and fails when a target of src/, tools/ or bench/ has no declaration.

set(KORVEL_LAYER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_layer_includes.cmake)
set(KORVEL_LAYER_MODULES Core Gui Widgets PrintSupport Charts Test)

function(korvel_layer target)
    cmake_parse_arguments(L "" "" "USES;QT;LIBS" ${ARGN})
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
    set_property(TARGET ${target} PROPERTY KORVEL_LAYER_LIBS "${L_LIBS}")
endfunction()

# korvel_outside_library(<name> HEADERS <header>... LINK <link item>...)
# An outside library a layer may name in LIBS: the headers it installs, as included (a name
# ending in "/*" stands for everything in that folder), and the link items (imported targets or
# plain library names) that bring it in.
function(korvel_outside_library name)
    cmake_parse_arguments(O "" "" "HEADERS;LINK" ${ARGN})
    if(O_UNPARSED_ARGUMENTS OR NOT O_HEADERS)
        message(FATAL_ERROR "korvel_outside_library(${name} HEADERS ... LINK ...): bad arguments ${ARGN}")
    endif()
    set_property(GLOBAL APPEND PROPERTY KORVEL_OUTSIDE_LIBRARIES ${name})
    set_property(GLOBAL PROPERTY KORVEL_OUTSIDE_HEADERS_${name} "${O_HEADERS}")
    set_property(GLOBAL PROPERTY KORVEL_OUTSIDE_LINK_${name} "${O_LINK}")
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

# The outside libraries that reach a target with their headers: those it links itself and those
# that our targets it links pass on publicly. A library another target links privately is only
# carried along for the final link ($<LINK_ONLY:...>) and does not count.
function(_korvel_outside_links target out)
    get_property(libraries GLOBAL PROPERTY KORVEL_OUTSIDE_LIBRARIES)
    set(seen "")
    set(found "")
    get_target_property(pending ${target} LINK_LIBRARIES)
    while(pending)
        list(POP_FRONT pending item)
        if(item MATCHES "^\\$<LINK_ONLY:" OR item IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${item})
        if(item MATCHES "^korvel_" AND TARGET ${item})
            get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
            if(next)
                list(APPEND pending ${next})
            endif()
            continue()
        endif()
        foreach(library ${libraries})
            get_property(items GLOBAL PROPERTY KORVEL_OUTSIDE_LINK_${library})
            if(item IN_LIST items)
                list(APPEND found ${library})
            endif()
        endforeach()
    endwhile()
    list(REMOVE_DUPLICATES found)
    set(${out} ${found} PARENT_SCOPE)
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

# The headers of each outside library, for the include check.
function(_korvel_write_outside_headers file)
    get_property(libraries GLOBAL PROPERTY KORVEL_OUTSIDE_LIBRARIES)
    set(text "set(KORVEL_OUTSIDE_LIBRARIES \"${libraries}\")\n")
    foreach(library ${libraries})
        get_property(headers GLOBAL PROPERTY KORVEL_OUTSIDE_HEADERS_${library})
        string(APPEND text "set(KORVEL_OUTSIDE_HEADERS_${library} \"${headers}\")\n")
    endforeach()
    file(WRITE ${file} "${text}")
endfunction()

function(korvel_check_layers)
    get_property(declared GLOBAL PROPERTY KORVEL_LAYER_TARGETS)
    get_property(libraries GLOBAL PROPERTY KORVEL_OUTSIDE_LIBRARIES)
    foreach(dir src tools bench)
        _korvel_targets_below(${CMAKE_SOURCE_DIR}/${dir} all)
        foreach(t ${all})
            if(NOT t IN_LIST declared)
                message(FATAL_ERROR "${t} declares no layer: add korvel_layer(${t} USES ... QT ... LIBS ...) after it")
            endif()
        endforeach()
    endforeach()

    set(rules_dir ${CMAKE_BINARY_DIR}/layers)
    set(qt_table ${rules_dir}/qt_headers.cmake)
    _korvel_write_qt_headers(${qt_table})
    set(library_table ${rules_dir}/outside_headers.cmake)
    _korvel_write_outside_headers(${library_table})

    foreach(target ${declared})
        _korvel_layer_closure(${target} uses)
        get_property(qt TARGET ${target} PROPERTY KORVEL_LAYER_QT)
        get_property(libs TARGET ${target} PROPERTY KORVEL_LAYER_LIBS)
        foreach(library ${libs})
            if(NOT library IN_LIST libraries)
                message(FATAL_ERROR "${target}: korvel_layer LIBS ${library}, which is no known outside library "
                                    "(korvel_outside_library in cmake/layers.cmake)")
            endif()
        endforeach()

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
        _korvel_outside_links(${target} outside)
        foreach(library ${outside})
            if(NOT library IN_LIST libs)
                message(FATAL_ERROR "${target} links the outside library ${library}, which its layer does not allow "
                                    "(LIBS ${libs})")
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
            "set(LAYER_ALLOWED_LIBS \"${libs}\")\n"
            "set(LAYER_SOURCE_ROOT \"${CMAKE_SOURCE_DIR}\")\n"
            "set(LAYER_QT_TABLE \"${qt_table}\")\n"
            "set(LAYER_LIBRARY_TABLE \"${library_table}\")\n")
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

# The outside libraries of the tree: PostgreSQL's client library (the session), zint (barcodes of
# the report engine), libxlsxwriter (the spreadsheet writer), shapelib (the bank's dBASE
# tables) and libcurl (the notices' mail). A new one is added here before a layer names it.
korvel_outside_library(pq HEADERS libpq-fe.h libpq-events.h "libpq/*" postgres_ext.h pg_config_ext.h
                       LINK PkgConfig::PQ pq)
korvel_outside_library(zint HEADERS zint.h LINK zint)
korvel_outside_library(xlsxwriter HEADERS xlsxwriter.h "xlsxwriter/*" LINK PkgConfig::XLSXWRITER xlsxwriter)
korvel_outside_library(shapelib HEADERS shapefil.h LINK shp)
korvel_outside_library(curl HEADERS "curl/*" LINK PkgConfig::CURL curl)
