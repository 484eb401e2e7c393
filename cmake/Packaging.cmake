# The Debian package: `cpack -G DEB` in a build tree packs what
# `cmake --install` lays out, under /usr.
set(CPACK_PACKAGE_NAME kvelt)
set(CPACK_PACKAGE_VENDOR "Kvelt developers")
set(CPACK_PACKAGE_CONTACT "Kvelt developers <kvelt@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "\
Two players share one keyboard and a full-screen field: Up and Down move
the right bat, A and Y the left one. The ball travels in sixteen
directions and leaves a bat at an angle set by which of its seven zones
it meets. Sliders set the bats' heights and the game's pace; no score
is kept.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the executable links, as dpkg-shlibdeps
# reads them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
