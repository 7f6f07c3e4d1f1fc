# `cpack -G DEB` in a build folder makes the Debian package of the game (scripts/package does it from a
# release build). Dependencies come from the binary's own libraries through dpkg-shlibdeps; the font
# and the GL driver are loaded at run time, so they are named here.
set(CPACK_PACKAGE_NAME "stunts")
set(CPACK_PACKAGE_VENDOR "Stunts developers")
set(CPACK_PACKAGE_VERSION "0.1.0")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D stunt-driving game: ramps, jumps and loops driven to a finish")
set(CPACK_PACKAGE_CONTACT "Stunts developers <stunts@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1-mesa-dri | libgl1")
set(CPACK_STRIP_FILES ON)
include(CPack)
