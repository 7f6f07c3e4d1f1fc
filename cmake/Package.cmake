# `cpack -G DEB` in a build folder makes the Debian package of the game (scripts/package does it from a
# release build). Dependencies come from the binaries' own libraries through dpkg-shlibdeps; what is
# opened at run time is named here, as a clean Debian 12 shows it is needed (scripts/check-package-clean):
# the font; libGL.so.1, which SDL opens for the window (libgl1, not only Mesa's drivers); libcurl.so.4
# for the maker's server (engine/net/HttpClient.cpp, curl_multi_poll since 7.66); libasound.so.2, whose
# error handler the sound opens to quiet ALSA.
set(CPACK_PACKAGE_NAME "stunts")
set(CPACK_PACKAGE_VENDOR "Stunts developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D stunt-driving game: ramps, jumps and loops driven to a finish")
set(CPACK_PACKAGE_CONTACT "Stunts developers <stunts@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1, libgl1-mesa-dri, libcurl4 (>= 7.66.0), libasound2")
set(CPACK_STRIP_FILES ON)
include(CPack)
