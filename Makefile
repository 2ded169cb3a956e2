# Developer targets on top of the two README commands.
.PHONY: all test bench fuzz clean gdi-reference deb deb-test

all:
	scripts/build build

test:
	./test.sh

bench:
	scripts/bench

fuzz:
	scripts/fuzz

# The Debian package build-deb/orvanta_VERSION_amd64.deb.
deb:
	scripts/deb

# Lints the package and installs, runs and purges it in a fresh Debian 12
# root (needs root and the Debian mirror).
deb-test: deb
	scripts/deb-test

# Remakes the reference images of tests/golden/gdi with the platform's GDI
# under Wine (needs wine and gcc-mingw-w64-x86-64).
gdi-reference:
	tools/gdi-reference/make-goldens

clean:
	rm -rf build build-asan build-bench build-fuzz build-gdi build-deb
