# The installed tree refers to its own parts by relative paths alone, so it can be moved.

include(CMakePackageConfigHelpers)

file(RELATIVE_PATH lib_from_bindir ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(QLMin PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(qlmin_program PROPERTIES INSTALL_RPATH "$ORIGIN/${lib_from_bindir}")

install(TARGETS QLMin QLSym EXPORT QLMinTargets)
install(TARGETS qlmin_program)
install(FILES include/qlmin.h TYPE INCLUDE)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/QLMin)
install(EXPORT QLMinTargets NAMESPACE QLMin:: FILE QLMinConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(QLMinConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QLMinConfigVersion.cmake DESTINATION ${package_dir})

file(RELATIVE_PATH include_from_libdir ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/qlmin.pc.in qlmin.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qlmin.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
