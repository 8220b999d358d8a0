# The .deb of everything `cmake --install` puts in place (`make package`). Its dependencies are
# the shared libraries the programs link, as dpkg-shlibdeps finds them, and libsndfile, which the
# converter loads when it needs it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sampler8)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "sampler8 maintainers <maintainers@users.noreply.c-seed-6939b222.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "record, view and play 8-bit sound samples")
# Lines under 80 columns, as Debian's tools show the description on a terminal.
set(CPACK_PACKAGE_DESCRIPTION "sampler8 re-creates a small DOS sampling tool on an emulated PC.
It holds one sound of up to 256,000 unsigned 8-bit samples, drawn as a waveform
on a 640x480 screen, paged in four blocks and zoomed into sections of 640.
Two marks set with the mouse bound the span that is played through the sound
card; new sounds are recorded from the microphone straight into a file.
.
sampler8-convert turns its sound files into WAV or FLAC and back.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsndfile1 (>= 1.0.20)")
# Its file type and icon reach the desktop through these packages' triggers.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian ships programs stripped; the symbols stay in the build tree.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
