# `cpack` (or the "package" target) makes the Debian packages of what
# `cmake --install` installs, under /usr, one per component (Install.cmake):
#   pellacot-cli  the command-line tool, its man page, completions and the
#                 manual; no Qt, GUI or X library among its dependencies, so
#                 a server or a script gets it without a desktop;
#   pellacot      the window program, which depends on pellacot-cli of the
#                 same version.
# Dependencies on libraries come from the libraries each package's programs
# link (dpkg-shlibdeps, Debian dpkg-dev, which needs `file`).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellacot)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pellacot developers")
set(CPACK_PACKAGE_CONTACT "Pellacot developers <dev@pellacot.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${PROJECT_HOMEPAGE_URL})
# Each package's description below starts with its own summary line. CPack
# puts the project's summary in front of a component's description unless
# the summary is CPack's placeholder, so the placeholder is what it gets.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_NAME} built using CMake")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Pellacot developers <dev@pellacot.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What both descriptions say after their first paragraph.
set(pellacot_package_story
  "Pellacot collects the e-mail addresses of old mail archives into files an
address book imports. It scans any file byte by byte for addresses between <
and > (Outlook Express .dbx files, damaged archives, anything), or, in contacts
mode, reads the messages themselves (.dbx mail folders by their structure,
mbox, Maildir, .eml) for the addresses of their From, To, Cc and other address
lines with the names written there.
.
A filter leaves out addresses holding given texts (your own), doubles and
overlong addresses; --known leaves out everyone already in your address books
(vCard files and folders, CSV exports of Thunderbird, Google or Outlook, mutt
aliases, abook). The found people are written as a text or CSV list, vCard
3.0 (one file, or a folder of one card a file for khard, vdirsyncer and
Evolution), CSV with Thunderbird's, Google's or Outlook's own columns, mutt
aliases, an abook addressbook or JSON Lines.")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENTS_ALL cli)
if(PELLACOT_BUILD_UI)
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()

set(CPACK_DEBIAN_CLI_PACKAGE_NAME pellacot-cli)
set(CPACK_DEBIAN_CLI_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_CLI_PACKAGE_SHLIBDEPS ON)
set(CPACK_COMPONENT_CLI_DISPLAY_NAME "pellacot-cli")
set(CPACK_DEBIAN_CLI_DESCRIPTION
  "collect the e-mail addresses from mail archives (command line)
pellacot-cli harvests without a window: many archives at once into one output,
on every core, from standard input to standard output, as a Unix tool. It
needs no desktop: it depends on no Qt, GUI or X library.
.
${pellacot_package_story}")

set(CPACK_DEBIAN_GUI_PACKAGE_NAME pellacot)
set(CPACK_DEBIAN_GUI_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_GUI_PACKAGE_SHLIBDEPS ON)
set(CPACK_COMPONENT_GUI_DEPENDS cli)
# Help > Contents opens the manual through xdg-open.
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_GUI_DESCRIPTION
  "collect the e-mail addresses from mail archives (window)
The window program of Pellacot: choose an archive, the filter and an output
file, run, and see the found and the excluded addresses side by side; export
the found people for an address book. The command-line tool comes with its
package, pellacot-cli.
.
${pellacot_package_story}")

include(CPack)
