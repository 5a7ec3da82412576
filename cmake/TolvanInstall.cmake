# The desktop install. `cmake --install build --prefix DIR` puts into DIR:
#   games/tolvan                        the program (finds its data in share/tolvan/)
#   games/tolvan-play                   the launcher: the local server, then the program
#   games/tolvan-server                 the local server
# (games/ is TOLVAN_INSTALL_BINDIR, which may name another folder such as bin/)
#   lib/tolvan/play-local.sh            the script that runs the server with the game
#   lib/ARCH/tolvan/tolvan_webview.so   the web view module (GTK, WebKitGTK), loaded by the
#                                       program when the first web page opens (ARCH the
#                                       multiarch folder, x86_64-linux-gnu; lib/tolvan
#                                       where the toolchain names none)
#   share/tolvan/raw, snd, web_content  the art, sounds, font and local pages (with
#                                       TOLVAN_PACKAGE_ART: raw.pak in place of raw/)
#   share/applications/ID.desktop       the menu entry (Categories=Game;CardGame;)
#   share/icons/hicolor/SIZE/apps/tolvan.png  the icon: the kit's ace of spades
#   share/man/man6/tolvan*.6.gz         the manual pages
#   share/metainfo/ID.metainfo.xml      the AppStream record
#   share/doc/tolvan/RULES.md           the local server's rules
# (ID: the application's id, TOLVAN_APP_ID below.)
# The program and the data rules are with their targets (src/, assets/); this file adds
# the launcher, the menu entry, the icon, the manual pages and the AppStream record.
set(TOLVAN_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/tolvan)

install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/play-local.sh DESTINATION ${TOLVAN_INSTALL_LIBDIR})
set(TOLVAN_LIBDIR_REL ${TOLVAN_INSTALL_LIBDIR})
set(TOLVAN_DATADIR_REL ${TOLVAN_INSTALL_DATADIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/install/tolvan-play.in ${CMAKE_BINARY_DIR}/install/tolvan-play @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/install/tolvan-play DESTINATION ${TOLVAN_INSTALL_BINDIR})

# ---------------------------------------------------------------- desktop integration
# The application's id names the menu entry and the AppStream record. The domain is the
# project's web address, which also names the homepage, the screenshots' addresses and
# the package maintainer's mail.
set(TOLVAN_APP_DOMAIN tolvan.org)
set(TOLVAN_APP_ID org.tolvan.tolvan)
set(TOLVAN_HOMEPAGE https://${TOLVAN_APP_DOMAIN})
set(TOLVAN_MAINTAINER_EMAIL packaging@${TOLVAN_APP_DOMAIN})

# The menu entry names the launcher by its full path in the prefix installed to, which
# is only known at install time (--prefix); a staged install (DESTDIR) keeps the prefix.
install(CODE "
  set(TOLVAN_LAUNCHER \"\${CMAKE_INSTALL_PREFIX}/${TOLVAN_INSTALL_BINDIR}/tolvan-play\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/install/tolvan.desktop.in\"
                 \"${CMAKE_BINARY_DIR}/install/${TOLVAN_APP_ID}.desktop\" @ONLY)
  file(INSTALL \"${CMAKE_BINARY_DIR}/install/${TOLVAN_APP_ID}.desktop\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
")

# The icon: the ace of spades of the kit's card sheet (99 x 129 cards, spades in row 3,
# the ace in column 12), centred on a transparent square, at the usual menu sizes.
find_program(TOLVAN_CONVERT convert PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT TOLVAN_CONVERT)
  message(FATAL_ERROR "ImageMagick's convert (Debian package imagemagick) is needed for the icon")
endif()
set(TOLVAN_ICON_SIZES 48 64 128 256)
set(TOLVAN_ICONS)
foreach(size ${TOLVAN_ICON_SIZES})
  set(icon ${CMAKE_BINARY_DIR}/install/icons/${size}x${size}/tolvan.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/install/icons/${size}x${size}
    COMMAND ${TOLVAN_CONVERT} ${CMAKE_BINARY_DIR}/raw/card.png -crop 99x129+1188+387 +repage
            -background none -gravity center -extent 129x129 -resize ${size}x${size} PNG32:${icon}
    DEPENDS tolvan_kit ${CMAKE_SOURCE_DIR}/assets/manifest.tsv
    COMMENT "Cutting the ${size} px icon from the card sheet"
    VERBATIM)
  list(APPEND TOLVAN_ICONS ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(tolvan_icons ALL DEPENDS ${TOLVAN_ICONS})

# The manual pages: tolvan(6) and tolvan-server(6) from the programs' own --help and
# --version (so they never disagree) with the sections in docs/man/*.h2m, and the
# launcher's page as written; installed compressed, as manual pages are.
find_program(TOLVAN_HELP2MAN help2man)
find_program(TOLVAN_GZIP gzip)
if(NOT TOLVAN_HELP2MAN OR NOT TOLVAN_GZIP)
  message(FATAL_ERROR "help2man and gzip (Debian packages help2man, gzip) are needed for the manual pages")
endif()
set(TOLVAN_MAN_DIR ${CMAKE_BINARY_DIR}/install/man)
set(TOLVAN_MANPAGES)
foreach(prog tolvan tolvan-server)
  set(page ${TOLVAN_MAN_DIR}/${prog}.6.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TOLVAN_MAN_DIR}
    COMMAND ${TOLVAN_HELP2MAN} --no-info --section 6 --manual Games
            --include ${CMAKE_SOURCE_DIR}/docs/man/${prog}.h2m
            --output ${TOLVAN_MAN_DIR}/${prog}.6 $<TARGET_FILE:${prog}>
    COMMAND ${TOLVAN_GZIP} -9nf ${TOLVAN_MAN_DIR}/${prog}.6
    DEPENDS ${prog} ${CMAKE_SOURCE_DIR}/docs/man/${prog}.h2m
    COMMENT "Writing the manual page ${prog}(6)"
    VERBATIM)
  list(APPEND TOLVAN_MANPAGES ${page})
endforeach()
set(page ${TOLVAN_MAN_DIR}/tolvan-play.6.gz)
add_custom_command(OUTPUT ${page}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TOLVAN_MAN_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/man/tolvan-play.6 ${TOLVAN_MAN_DIR}/tolvan-play.6
  COMMAND ${TOLVAN_GZIP} -9nf ${TOLVAN_MAN_DIR}/tolvan-play.6
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/tolvan-play.6
  VERBATIM)
list(APPEND TOLVAN_MANPAGES ${page})
add_custom_target(tolvan_manpages ALL DEPENDS ${TOLVAN_MANPAGES})
install(FILES ${TOLVAN_MANPAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The AppStream record (software centres: description, screenshots, content rating).
configure_file(${CMAKE_CURRENT_LIST_DIR}/install/tolvan.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/install/${TOLVAN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/${TOLVAN_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The rules the local server judges by, which its manual points to.
install(FILES ${CMAKE_SOURCE_DIR}/server/RULES.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tolvan)
