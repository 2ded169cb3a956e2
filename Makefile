# Developer targets on top of the two README commands.
.PHONY: all test bench fuzz clean gdi-reference

all:
	scripts/build build

test:
	./test.sh

bench:
	scripts/bench

fuzz:
	scripts/fuzz

# Remakes the reference images of tests/golden/gdi with the platform's GDI
# under Wine (needs wine and gcc-mingw-w64-x86-64).
gdi-reference:
	tools/gdi-reference/make-goldens

clean:
	rm -rf build build-asan build-bench build-fuzz build-gdi
