# The Debian package's copyright file and changelog, made from the
# repository's LICENSE and CHANGELOG.md so that the package says what they
# say.

# Debian's machine-readable copyright file: the project's licence (MIT, which
# Debian calls Expat) for everything, and the fonts' own origin.
function(pirt_debian_copyright license out)
  file(STRINGS ${license} lines)
  list(FILTER lines EXCLUDE REGEX "^MIT License$")
  set(text "")
  set(notice "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^Copyright \\(c\\) (.*)$")
      set(notice "${CMAKE_MATCH_1}")
    elseif(line STREQUAL "")
      string(APPEND text " .\n")
    else()
      string(APPEND text " ${line}\n")
    endif()
  endforeach()
  string(REGEX REPLACE "^( \\.\n)+" "" text "${text}")
  file(WRITE ${out} "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: pirt
Comment: The built-in fonts' glyphs are the VGA fonts of SeaBIOS
 (vgasrc/vgafonts.c), which SeaBIOS's own copyright file places in the
 public domain.

Files: *
Copyright: ${notice}
License: Expat

License: Expat
${text}")
endfunction()

# The day of the week of a date, as Debian's changelog writes it (Zeller's
# rule, with January and February as months 13 and 14 of the year before).
function(pirt_weekday year month day out)
  if(month LESS 3)
    math(EXPR month "${month} + 12")
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR h "(${day} + (13 * (${month} + 1)) / 5 + ${year} + ${year} / 4 - ${year} / 100 + ${year} / 400) % 7")
  set(names Sat Sun Mon Tue Wed Thu Fri)
  list(GET names ${h} name)
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# changelog.Debian from CHANGELOG.md: each "## VERSION — YYYY-MM-DD HH:MM UTC"
# heading and its "- " items (with their continuation lines) become one
# entry, for the package's first revision of that version.
function(pirt_debian_changelog changelog out)
  file(STRINGS ${changelog} lines ENCODING UTF-8)
  set(months "Jan;Feb;Mar;Apr;May;Jun;Jul;Aug;Sep;Oct;Nov;Dec")
  set(result "")
  set(entry "")
  set(trailer "")
  foreach(line IN LISTS lines ITEMS "## end")
    if(line MATCHES "^## ")
      if(NOT entry STREQUAL "")
        string(APPEND result "${entry}\n${trailer}\n")
      endif()
      set(entry "")
      if(line MATCHES "^## ([0-9.]+) — ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9]) ([0-9][0-9]:[0-9][0-9]) UTC$")
        set(time ${CMAKE_MATCH_5})
        set(version ${CMAKE_MATCH_1})
        set(year ${CMAKE_MATCH_2})
        math(EXPR month "${CMAKE_MATCH_3}")
        math(EXPR day "${CMAKE_MATCH_4}")
        pirt_weekday(${year} ${month} ${day} weekday)
        math(EXPR m "${month} - 1")
        list(GET months ${m} monthname)
        set(entry "pirt-dev (${version}-1) unstable; urgency=medium\n\n")
        set(trailer " -- ${PIRT_PACKAGE_MAINTAINER}  ${weekday}, ${CMAKE_MATCH_4} ${monthname} ${year} ${time}:00 +0000\n")
      elseif(NOT line STREQUAL "## end")
        message(FATAL_ERROR "${changelog}: a heading that is not \"## VERSION — YYYY-MM-DD HH:MM UTC\": ${line}")
      endif()
    elseif(entry STREQUAL "")
      # the file's own title and introduction
    elseif(line MATCHES "^- (.*)$")
      string(APPEND entry "  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  +(.*)$")
      string(APPEND entry "    ${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  file(WRITE ${out} "${result}")
endfunction()
