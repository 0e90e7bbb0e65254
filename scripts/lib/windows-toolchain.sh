# shellcheck shell=bash
# Sourced by the scripts that build the Windows modules (test.sh, release.sh):
# installs what cmake/mingw-w64-x86_64.cmake builds them with. clang and lld
# compile and link; LLVM's tools make the static libraries, strip GCC's
# DWARF from the modules and read the PDBs; MinGW-w64's GCC brings the
# headers, libstdc++ and the C preprocessor of windres, which compiles the
# version resource.

# shellcheck source=scripts/lib/apt-mirror.sh
. "$(dirname "${BASH_SOURCE[0]}")/apt-mirror.sh"

install_windows_toolchain() {
    apt_install_missing clang-14 lld-14 llvm-14 g++-mingw-w64-x86-64-posix \
        binutils-mingw-w64-x86-64
}
