# One command to set up and start the program, one to set up and pass the tests.
BUILD ?= build
JOBS ?= $(shell nproc)
# The project's own builds stop at a warning; a packager's plain cmake (make release) does not.
WERROR = -DSAMPLER8_WERROR=ON

.PHONY: run test test-sanitized fuzz release format-check bench package screenshots deps deps-run deps-web build clean web web-run web-screenshots

# Only what running needs: the programs, without the tests and their tools. A normal quit's
# status is the terminal's row count, which scripts/run.sh does not take for a failure.
run: deps-run
	cmake -S . -B $(BUILD) -DSAMPLER8_TESTS=OFF $(WERROR)
	cmake --build $(BUILD) -j $(JOBS) --target sampler8 sampler8-convert
	@scripts/run.sh $(BUILD)/sampler8 $(FILE)

test: build
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitized: deps
	cmake -S . -B $(BUILD)-sanitized -DSAMPLER8_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(WERROR)
	cmake --build $(BUILD)-sanitized -j $(JOBS)
	ctest --test-dir $(BUILD)-sanitized --output-on-failure --no-tests=error -j $(JOBS) -LE e2e

# The load path under libFuzzer for a bounded time, then the converter's reading of a WAV's
# first bytes (a small parser, covered in a fraction of the time), from a WAV that sox makes,
# then the converter's direct WAV reader against libsndfile's decoding of the same bytes, then
# any bytes through the converter's audio input to their end: libsndfile, which loops for ever on
# some, is given 10 s to answer, so a run that takes 30 s is a fault.
FUZZ_SECONDS ?= 30
FUZZ_WAV_SECONDS ?= 15
FUZZ_READERS_SECONDS ?= 30
FUZZ_AUDIO_SECONDS ?= 60
fuzz: deps
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++ -DSAMPLER8_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR)
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_load fuzz_wav_layout fuzz_wav_readers fuzz_audio_read
	mkdir -p $(BUILD)-fuzz/corpus-load $(BUILD)-fuzz/corpus-wav $(BUILD)-fuzz/corpus-readers $(BUILD)-fuzz/corpus-audio
	for n in 0 9 10 64016 256000 300000; do \
	  head -c $$n /dev/urandom > $(BUILD)-fuzz/corpus-load/seed-$$n; done
	$(BUILD)-fuzz/tests/fuzz/fuzz_load -max_total_time=$(FUZZ_SECONDS) -max_len=300000 -timeout=10 \
	  -print_final_stats=1 $(BUILD)-fuzz/corpus-load
	sox -D -n -r 8000 -c 2 -b 16 $(BUILD)-fuzz/corpus-wav/seed.wav synth 0.01 sine 440
	$(BUILD)-fuzz/tests/fuzz/fuzz_wav_layout -max_total_time=$(FUZZ_WAV_SECONDS) -max_len=4096 -timeout=10 \
	  -print_final_stats=1 $(BUILD)-fuzz/corpus-wav
	sox -D -n -r 8000 -c 2 -b 16 $(BUILD)-fuzz/corpus-readers/stereo.wav synth 0.01 sine 440
	sox -D -n -r 11025 -c 1 -b 8 -e unsigned-integer $(BUILD)-fuzz/corpus-readers/bytes.wav synth 0.01 sine 440
	$(BUILD)-fuzz/tests/fuzz/fuzz_wav_readers -max_total_time=$(FUZZ_READERS_SECONDS) -max_len=4096 -timeout=30 \
	  -dict=tests/fuzz/wav.dict -print_final_stats=1 $(BUILD)-fuzz/corpus-readers
	for format in wav flac aiff ogg; do \
	  sox -D -n -r 8000 -c 2 -b 16 $(BUILD)-fuzz/corpus-audio/seed.$$format synth 0.01 sine 440; done
	$(BUILD)-fuzz/tests/fuzz/fuzz_audio_read -max_total_time=$(FUZZ_AUDIO_SECONDS) -max_len=8192 -timeout=30 \
	  -dict=tests/fuzz/wav.dict -print_final_stats=1 $(BUILD)-fuzz/corpus-audio

# The whole tree as a packager builds it: Release with Debian's default flags (dpkg-buildflags) and
# warnings left as warnings, then its unit tests.
release: deps
	cmake -S . -B $(BUILD)-release -DSAMPLER8_TESTS=ON -DCMAKE_BUILD_TYPE=Release \
	  "-DCMAKE_CXX_FLAGS=$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(BUILD)-release -j $(JOBS)
	$(BUILD)-release/tests/sampler8_tests --gtest_brief=1

# Every C++ file in the one style of .clang-format.
format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

# The browser version: a folder of static files, and that folder served on localhost. Opened as
# a file the page cannot load its WebAssembly, so it must be served.
WEB_PORT ?= 8008
web: deps-web
	scripts/build-web.sh $(BUILD)/web $(JOBS)
	@echo "The page is in $(BUILD)/web/site. Serve it, do not open it as a file: make web-run serves it at http://localhost:$(WEB_PORT)/"

web-run: web
	python3 web/serve.py $(BUILD)/web/site $(WEB_PORT)

# The README's pictures of the page, taken from the real page in headless Chromium.
web-screenshots: web
	python3 tests/web/make_screenshots.py $(BUILD)/web/site docs

bench: build
	bench/run-all.sh $(BUILD)

# The .deb of both programs with their pages, desktop entry, icon and file type (lintian checks it
# in the tests).
package: build
	rm -f $(BUILD)/sampler8_*.deb
	cd $(BUILD) && cpack -G DEB

# The README's pictures, taken from the real program under Xvfb.
screenshots: build
	scripts/make-screenshots.sh $(BUILD)

build: deps
	cmake -S . -B $(BUILD) -DSAMPLER8_TESTS=ON $(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

deps-run:
	@scripts/install-deps.sh run

deps-web:
	@scripts/install-deps.sh run web

# The tests build the browser version too.
deps:
	@scripts/install-deps.sh run test web

clean:
	rm -rf $(BUILD) $(BUILD)-sanitized $(BUILD)-fuzz $(BUILD)-release
