# The Debian package: CPack's DEB generator over the install rules, with the shared-library
# dependencies found by dpkg-shlibdeps from the installed programs rather than listed by hand,
# so the package follows whatever Qt, zlib and libdeflate the build machine linked against.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "The Orvane developers")
set(CPACK_PACKAGE_CONTACT "The Orvane developers <orvane@orvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "change which item a game map places at a given spot")
# Lines of at most 80 characters, as Debian's control files want them.
set(CPACK_PACKAGE_DESCRIPTION
    "Orvane opens a game map file, reads the map's catalogue (an INI file that\n\
says at which byte offsets the map stores which item identifiers), shows\n\
every place labelled with what the map holds there and saves the map plain\n\
or recompressed. orvane-cli does the same for scripts.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${ORVANE_HOMEPAGE}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# utils, not games: Debian's games section is for packages that ship a game (in /usr/games).
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The map type and the menu entry are picked up by these packages' triggers when present.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, bash-completion")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
