# Hidden visibility alone would still export the standard library's templates. A version script closes that gap.

# Lets TARGET export the routines that HEADER marks with MARK, the further names given, and nothing else.
function(export_only target header mark)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
    file(READ ${header} text)
    string(REGEX MATCHALL "\n${mark} [^(]+" names "${text}")
    list(TRANSFORM names REPLACE "^.*[ *]" "")
    list(APPEND names ${ARGN})

    # A CMake list is already separated by semicolons.
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
    file(CONFIGURE OUTPUT ${script} CONTENT "{ global: ${names}; local: *; };\n")
    target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
