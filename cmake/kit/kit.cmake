# The kit a user builds programs with: `cmake --install` puts the header, the
# two libraries, pkg-config files, a CMake package and (for a kit made on
# one machine for another) a toolchain file under a prefix, and cpack makes
# the same, with pirev, its man page, the licence and the changelog, into a
# Debian package.
include(CMakePackageConfigHelpers)
set(kitdir ${CMAKE_BINARY_DIR}/kit-files)  # the files made here

# Libraries in Debian's multiarch folder (lib/arm-linux-gnueabihf), whatever
# the prefix: there the native and the cross pkg-config and CMake's
# find_package all look, and a machine can hold kits of several machines.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(kit_libdir ${CMAKE_INSTALL_LIBDIR}/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(kit_libdir ${CMAKE_INSTALL_LIBDIR})
endif()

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

# ARM programs linked against the kit load where pages are 16 KiB too.
set(pc_pagelink "")
if(PIRT_PAGE_LINK)
  set(pc_pagelink "${PIRT_PAGE_LINK} ")
  foreach(lib pirt pirtsim)
    if(TARGET ${lib})
      target_link_options(${lib} INTERFACE $<INSTALL_INTERFACE:${PIRT_PAGE_LINK}>)
    endif()
  endforeach()
endif()

set(kit_targets pirt)
if(TARGET pirtsim)
  list(APPEND kit_targets pirtsim)
  set_target_properties(pirtsim PROPERTIES EXPORT_NAME sim)
endif()
# What `cmake --install` takes: the run command builds it.
add_custom_target(kit)
add_dependencies(kit ${kit_targets} pirev)
install(TARGETS ${kit_targets} EXPORT pirtTargets ARCHIVE DESTINATION ${kit_libdir})
install(FILES ${PROJECT_SOURCE_DIR}/include/pirt.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS pirev RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(EMSCRIPTEN)  # the module beside its script
  install(FILES $<TARGET_FILE_DIR:pirev>/pirev.wasm DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(cmakedir ${kit_libdir}/cmake/pirt)
install(EXPORT pirtTargets NAMESPACE pirt:: DESTINATION ${cmakedir})
configure_file(${CMAKE_CURRENT_LIST_DIR}/pirtConfig.cmake.in ${kitdir}/pirtConfig.cmake @ONLY)
write_basic_package_version_file(${kitdir}/pirtConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${kitdir}/pirtConfig.cmake ${kitdir}/pirtConfigVersion.cmake
  DESTINATION ${cmakedir})

# pkg-config files that find the prefix from where they lie.
file(RELATIVE_PATH pc_up /p/${kit_libdir}/pkgconfig /p)
string(REGEX REPLACE "/$" "" pc_up "${pc_up}")
foreach(pc pirt pirt-sim)
  if(pc STREQUAL "pirt")
    set(pc_lib pirt)
    set(pc_name pirt)
    set(pc_comment "The runtime for programs that run on the Pi.")
    set(pc_description "the Pi runtime: a program provides progrm and links this, which holds main")
  elseif(TARGET pirtsim)
    set(pc_lib pirtsim)
    set(pc_name pirt-sim)
    set(pc_comment "The same runtime on the simulated platform, to run Pi programs on a PC.")
    set(pc_description "the Pi runtime on a simulated platform: the Pi's devices served from memory")
  else()
    continue()
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/pirt.pc.in ${kitdir}/${pc}.pc @ONLY)
  install(FILES ${kitdir}/${pc}.pc DESTINATION ${kit_libdir}/pkgconfig)
endforeach()

# A kit made on one machine for another carries the toolchain its projects
# need: the same compilers and flags, and the kit as the place to find
# packages in.
if(EMSCRIPTEN)
  # The web kit: its toolchain, the module's start and the page.
  set(kit_web_link "${PIRT_WEB_LINK}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/toolchain-web.cmake.in ${kitdir}/toolchain.cmake @ONLY)
  install(FILES ${kitdir}/toolchain.cmake DESTINATION ${CMAKE_INSTALL_DATADIR}/pirt)
  install(FILES ${PROJECT_SOURCE_DIR}/web/environment.js ${PROJECT_SOURCE_DIR}/web/page.html
          ${PROJECT_SOURCE_DIR}/cmake/webpage.cmake DESTINATION ${CMAKE_INSTALL_DATADIR}/pirt/web)
elseif(CMAKE_CROSSCOMPILING)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
    set(kit_machine "the Pi (32-bit ARM Linux)")
  else()
    set(kit_machine "32-bit x86 Linux")
  endif()
  cmake_path(GET CMAKE_C_COMPILER FILENAME kit_c_compiler)
  cmake_path(GET CMAKE_CXX_COMPILER FILENAME kit_cxx_compiler)
  string(JOIN " " kit_emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
  set(kit_sysroot ${CMAKE_FIND_ROOT_PATH})
  foreach(flags C_FLAGS_INIT CXX_FLAGS_INIT EXE_LINKER_FLAGS_INIT)
    string(REGEX REPLACE "  +" " " kit_${flags} "${CMAKE_${flags}}")
    string(STRIP "${kit_${flags}}" kit_${flags})
  endforeach()
  if(PIRT_PAGE_LINK)  # the toolchain's own programs load with 16 KiB pages too
    string(STRIP "${kit_EXE_LINKER_FLAGS_INIT} ${PIRT_PAGE_LINK}" kit_EXE_LINKER_FLAGS_INIT)
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/toolchain.cmake.in ${kitdir}/toolchain.cmake @ONLY)
  install(FILES ${kitdir}/toolchain.cmake DESTINATION ${CMAKE_INSTALL_DATADIR}/pirt)
endif()

# The maintainer is a setting: whoever builds and hands out the package puts
# their own name and address here.
set(PIRT_PACKAGE_MAINTAINER "pirt developers <pirt@example.org>" CACHE STRING
  "the Maintainer field of the Debian package: a name and an address")

# What Debian asks of a package beside its files: the licence as the
# copyright file, the changelog (compressed), the man page.
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/pirt-dev)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
pirt_debian_copyright(${PROJECT_SOURCE_DIR}/LICENSE ${kitdir}/copyright)
pirt_debian_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${kitdir}/changelog.Debian)
configure_file(${PROJECT_SOURCE_DIR}/docs/man/pirev.1.in ${kitdir}/pirev.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${kitdir}/changelog COPYONLY)
execute_process(COMMAND gzip -9nf ${kitdir}/changelog.Debian ${kitdir}/changelog ${kitdir}/pirev.1
  COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${kitdir}/copyright ${kitdir}/changelog.Debian.gz ${kitdir}/changelog.gz
  DESTINATION ${docdir})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME pirt-dev)
install(FILES ${kitdir}/pirev.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)  # the package's revision of this version
set(CPACK_PACKAGE_CONTACT "${PIRT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PIRT_PACKAGE_MAINTAINER}")
# Linking a program needs a C compiler, the C library's headers and
# archives, and pkg-config for the README's way.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gcc, libc6-dev, pkg-config")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "run-time library for compiled programs on the Raspberry Pi")
set(CPACK_PACKAGE_DESCRIPTION "The runtime (libpirt.a, pirt.h) that compiled programs link on a Pi with a
32-bit system, the same runtime on a simulated platform (libpirtsim.a),
pkg-config files, a CMake package (find_package(pirt): pirt::pirt, pirt::sim)
and pirev, the board revision report.")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debarch})
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_FILE_NAME "pirt-dev_${PROJECT_VERSION}-1_${debarch}.deb")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
