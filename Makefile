# Developer targets on top of the two README commands.
.PHONY: all test bench fuzz clean

all:
	scripts/build build

test:
	./test.sh

bench:
	scripts/bench

fuzz:
	scripts/fuzz

clean:
	rm -rf build build-asan build-bench build-fuzz
