# The Debian package (cpack -G DEB), made from the install rules: the four programs (nervaterm
# from app/, flashimg, and xmodem-cli and board-load from tools/) and data/'s desktop entry,
# icon, metadata, manual pages, copyright, changelog and lintian overrides. The virtual board
# and window-shots are not installed. Included last from the top-level CMakeLists.txt.

set(NERVATERM_DEB_MAINTAINER "nervaterm developers <nervaterm@nervaterm.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nervaterm)
set(CPACK_PACKAGE_CONTACT "${NERVATERM_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Serial terminal for small microcontroller boards")
# Debian wants the long description in lines of at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "nervaterm talks to boards that run an interpreter (BASIC, Forth) or a boot
loader over a serial port. It uploads program text paced by the board's
prompt, sends raw files gated by CTS, moves files by XModem and programs a
Nerva700 board through its boot loader.
The package also holds flashimg, which turns an Intel HEX file into a flat
flash image, xmodem-cli, which runs one XModem transfer from the command line,
and board-load, which programs a board through its boot loader from a script
or a Makefile.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The Qt libraries (and with them the desktop's platform plugin) come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
