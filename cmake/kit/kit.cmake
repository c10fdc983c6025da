# The kit a user builds programs with: `cmake --install` puts the header, the
# two libraries, pkg-config files and a CMake package under a prefix, and
# cpack makes the same, with pirev, into a Debian package.
include(CMakePackageConfigHelpers)

# The flavours that link statically hand that on: a program linked with
# their libraries runs on any 32-bit Pi OS, whatever its C library.
if(CMAKE_EXE_LINKER_FLAGS MATCHES "(^| )-static( |$)")
  set(pc_static "-static ")
  target_link_options(pirt INTERFACE $<INSTALL_INTERFACE:-static>)
  if(TARGET pirtsim)
    target_link_options(pirtsim INTERFACE $<INSTALL_INTERFACE:-static>)
  endif()
else()
  set(pc_static "")
endif()

set(kit_targets pirt)
if(TARGET pirtsim)
  list(APPEND kit_targets pirtsim)
  set_target_properties(pirtsim PROPERTIES EXPORT_NAME sim)
endif()
# What `cmake --install` takes: the run command builds it.
add_custom_target(kit)
add_dependencies(kit ${kit_targets} pirev)
install(TARGETS ${kit_targets} EXPORT pirtTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/pirt.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS pirev RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/pirt)
install(EXPORT pirtTargets NAMESPACE pirt:: DESTINATION ${cmakedir})
configure_file(${CMAKE_CURRENT_LIST_DIR}/pirtConfig.cmake.in pirtConfig.cmake @ONLY)
write_basic_package_version_file(pirtConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pirtConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/pirtConfigVersion.cmake
  DESTINATION ${cmakedir})

# pkg-config files that find the prefix from where they lie.
file(RELATIVE_PATH pc_up /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
string(REGEX REPLACE "/$" "" pc_up "${pc_up}")
foreach(pc pirt pirt-sim)
  if(pc STREQUAL "pirt")
    set(pc_lib pirt)
    set(pc_description "the Pi runtime: a program provides progrm and links this, which holds main")
  elseif(TARGET pirtsim)
    set(pc_lib pirtsim)
    set(pc_description "the Pi runtime on the simulated platform, to run Pi programs on a PC")
  else()
    continue()
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/pirt.pc.in ${pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# The Debian package: pirt-dev_VERSION_ARCH.deb, for /usr.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
  set(debarch armhf)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^i.86$")
  set(debarch i386)
else()
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE debarch OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pirt-dev)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "the pirt developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "run-time library for compiled programs on the Raspberry Pi")
set(CPACK_PACKAGE_DESCRIPTION "The runtime (libpirt.a, pirt.h) that compiled programs link on a Pi with a
32-bit system, the same runtime on a simulated platform (libpirtsim.a),
pkg-config files, a CMake package (find_package(pirt): pirt::pirt, pirt::sim)
and pirev, the board revision report.")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debarch})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_FILE_NAME "pirt-dev_${PROJECT_VERSION}_${debarch}.deb")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
