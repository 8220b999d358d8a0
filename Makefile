# One command to set up and start the program, one to set up and pass the tests.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test test-sanitized bench deps build clean

run: build
	$(BUILD)/sampler8

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitized: deps
	cmake -S . -B $(BUILD)-sanitized -DSAMPLER8_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD)-sanitized -j $(JOBS)
	ctest --test-dir $(BUILD)-sanitized --output-on-failure -j $(JOBS) -LE e2e

bench: build
	bench/run-all.sh $(BUILD)

build: deps
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@scripts/install-deps.sh

clean:
	rm -rf $(BUILD) $(BUILD)-sanitized
