# The runtime's version, from the one place that gives it: include/pirt.h,
# which compiled programs can test. Sets pirt_version (MAJOR.MINOR.PATCH) and
# makes a new version in the header configure the including project again.
set(pirt_header ${CMAKE_CURRENT_LIST_DIR}/../include/pirt.h)
file(STRINGS ${pirt_header} pirt_version_lines REGEX "^#define PIRT_VERSION_(MAJOR|MINOR|PATCH) ")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pirt_header})
set(pirt_version)
foreach(part MAJOR MINOR PATCH)
  string(REGEX MATCH "PIRT_VERSION_${part} ([0-9]+)" _ "${pirt_version_lines}")
  list(APPEND pirt_version ${CMAKE_MATCH_1})
endforeach()
list(JOIN pirt_version "." pirt_version)
