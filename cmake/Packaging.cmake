# `cpack` (or the "package" target) makes a Debian package of what
# `cmake --install` installs, under /usr. Dependencies come from the libraries
# the programs link (dpkg-shlibdeps, Debian dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellacot)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pellacot developers")
set(CPACK_PACKAGE_CONTACT "Pellacot developers <dev@pellacot.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${PROJECT_HOMEPAGE_URL})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "collect the e-mail addresses from mail archives")
set(CPACK_PACKAGE_DESCRIPTION
  "Pellacot reads old mail archives (Outlook Express .dbx files or any other file)
and collects every e-mail address it finds into a text or CSV file that an
address book can import, leaving out the addresses a filter names, doubles and
overlong addresses.
.
The package holds the window program pellacot and the command-line tool
pellacot-cli, which harvests many files at once and can also read mbox, Maildir
and .eml messages for the names beside the addresses.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Pellacot developers <dev@pellacot.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Help > Contents opens the manual through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Everything but the licence text (see Install.cmake), in one package.
get_cmake_property(pellacot_components COMPONENTS)
list(REMOVE_ITEM pellacot_components licence)
set(CPACK_COMPONENTS_ALL ${pellacot_components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

include(CPack)
