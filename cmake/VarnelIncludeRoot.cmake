# varnel_include_root(<target>)
#
# Gives a library under src/ an include root of its own that holds only the headers listed among
# its sources, under the folder path the code base includes them by ("ui/VarnelTheme.h"). A library
# therefore sees the headers of the libraries it links (directly or through a PUBLIC link) and no
# others: including a higher layer's header fails to compile instead of quietly bending the
# dependency picture. The root is a folder of links in the build tree, rebuilt at every configure
# (adding a header means adding it to the target's sources, which reconfigures).
function(varnel_include_root target)
    get_target_property(sources ${target} SOURCES)
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
    set(root "${PROJECT_BINARY_DIR}/include/${target}")
    file(REMOVE_RECURSE "${root}")
    file(MAKE_DIRECTORY "${root}/${folder}")
    foreach(source IN LISTS sources)
        if(source MATCHES "\\.h$" AND NOT IS_ABSOLUTE "${source}")
            file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${source}" "${root}/${folder}/${source}" SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} PUBLIC "${root}")
endfunction()
