# The Debian package, made from the install by CPack:
#   cmake --build build && (cd build && cpack -G DEB)   ->  build/tolvan_VERSION_ARCH.deb
# (scripts/package.sh does that and checks the result). Everything goes under /usr; the
# runtime dependencies are read off the binaries by dpkg-shlibdeps, never listed here.

set(TOLVAN_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/tolvan)

# The documents every Debian package carries: the copyright (with the font's licence in
# full) and the changelog, compressed.
file(READ ${CMAKE_SOURCE_DIR}/assets/font_licence.txt TOLVAN_FONT_LICENCE)
# A licence text in the copyright file is indented by one space, with "." for an empty line.
string(REGEX REPLACE "\n$" "" TOLVAN_FONT_LICENCE "${TOLVAN_FONT_LICENCE}")
string(REPLACE "\n" ";" _lines "${TOLVAN_FONT_LICENCE}")
set(TOLVAN_FONT_LICENCE "")
foreach(_line IN LISTS _lines)
  if(_line STREQUAL "")
    string(APPEND TOLVAN_FONT_LICENCE " .\n")
  else()
    string(APPEND TOLVAN_FONT_LICENCE " ${_line}\n")
  endif()
endforeach()
string(REGEX REPLACE "\n$" "" TOLVAN_FONT_LICENCE "${TOLVAN_FONT_LICENCE}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/package/copyright.in ${CMAKE_BINARY_DIR}/package/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/copyright DESTINATION ${TOLVAN_DOCDIR})

execute_process(COMMAND date -u -R -d "${TOLVAN_RELEASE_DATE}"
                OUTPUT_VARIABLE TOLVAN_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/package/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
  COMMAND ${TOLVAN_GZIP} -9nc ${CMAKE_BINARY_DIR}/package/changelog > ${CMAKE_BINARY_DIR}/package/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/package/changelog
  VERBATIM)
add_custom_target(tolvan_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz DESTINATION ${TOLVAN_DOCDIR})

set(CPACK_PACKAGE_NAME tolvan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tolvan developers")
set(CPACK_PACKAGE_CONTACT "The Tolvan developers <${TOLVAN_MAINTAINER_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rummy card game for chips, with a local server and bots")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TOLVAN_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Pages open in the desktop's browser; the local server's web side is optional.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# The extended description, in lines of at most 80 characters; CPack indents them
# and marks the empty one.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Tolvan is a card game of the rummy family, played for chips at tables of up"
  "to four seats: draw, lay down melds, attach cards to the melds on the table,"
  "throw and knock, against other players or bots. Around the table it offers"
  "tournaments, a shop with card top-up, friends, gifts and messages, missions,"
  "rankings, profiles and a penalty-shoot mini-game."
  ""
  "The package also holds tolvan-server, a local server with bots, and the"
  "launcher tolvan-play, which starts it with the game, so that the game can be"
  "played on one computer with no other set-up.")
include(CPack)
