# Ondrel: `make run` starts the program, `make test` runs every test.
# Both install what they need first (make deps) and build out of tree in build/.

BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

# Debian packages for building, testing and benchmarking.
DEPS := cmake g++ make pkg-config \
        qt6-base-dev qt6-serialport-dev libgl-dev \
        libgtest-dev libgmock-dev libbenchmark-dev \
        liblo-dev liboscpack-dev \
        xdg-utils fonts-dejavu-core \
        clang libclang-rt-14-dev

FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 600

.PHONY: deps build test run cli screenshots bench clean fuzz fuzz-build fuzz-smoke golden-captures golden-update

deps:
	@missing=""; \
	for p in $(DEPS); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -z "$$missing" ]; then exit 0; fi; \
	if [ "$$(id -u)" != 0 ]; then \
	  echo "Missing packages:$$missing"; \
	  echo "Install them with: sudo apt-get install -y$$missing"; \
	  exit 1; \
	fi; \
	echo "Installing:$$missing"; \
	export DEBIAN_FRONTEND=noninteractive; \
	apt-get update -qq && apt-get install -y -qq --no-install-recommends $$missing

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300
	@if command -v clang++ >/dev/null 2>&1; then $(MAKE) --no-print-directory fuzz-smoke; \
	 else echo "clang++ not found: fuzz smoke skipped (make deps installs it)"; fi

# The fuzz targets: clang, coverage in every library they link, ASan and UBSan.
$(FUZZ_DIR)/CMakeCache.txt:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DONDREL_FUZZ=ON -DBUILD_TESTING=OFF -DONDREL_BENCH=OFF \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo

fuzz-build: $(FUZZ_DIR)/CMakeCache.txt
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target ondrel_fuzz_all

# A few seconds of every target (two minutes at most in all).
fuzz-smoke: fuzz-build
	cd $(FUZZ_DIR) && ctest -L fuzz --output-on-failure -j $(JOBS) --timeout 60 --stop-time $$(date -d '+2 minutes' +%H:%M:%S)

# Every target for FUZZ_SECONDS each (make fuzz FUZZ_SECONDS=3600), one after the other,
# at the lowest priority. Each grows its corpus kept in fuzz/corpus/<target>/, which is
# then minimised again (-merge=1), so the next run starts where this one ended;
# findings land in $(FUZZ_DIR)/fuzz-work/<target>/.
fuzz: fuzz-build
	cd $(FUZZ_DIR) && ./fuzz/ondrel_fuzz_seeds fuzz-corpus && \
	for t in fuzz/ondrel_*_fuzz; do n=$$(basename $$t .cpp); n=$${n#ondrel_}; \
	  kept=$(CURDIR)/fuzz/corpus/$$n; mkdir -p fuzz-work/$$n $$kept; echo "== $$n"; \
	  nice -n 19 $$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
	    -artifact_prefix=fuzz-work/$$n/finding- $$kept fuzz-corpus/$$n 2>&1 | \
	    grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)|cov:" | tail -3 || exit 1; \
	  rm -rf fuzz-work/$$n/merged && mkdir fuzz-work/$$n/merged && \
	  nice -n 19 $$t -merge=1 fuzz-work/$$n/merged $$kept >/dev/null 2>&1 && \
	  rm -f $$kept/* && cp fuzz-work/$$n/merged/* $$kept/ || exit 1; \
	done

run: build
	@if [ -x $(BUILD_DIR)/ondrel ]; then $(BUILD_DIR)/ondrel; else $(BUILD_DIR)/ondrel-cli --udp; fi

cli: build
	$(BUILD_DIR)/ondrel-cli --udp

# The golden captures (tests/golden/README.md): captures from their streams, and the
# expected outputs from the built ondrel-cli. Only on purpose: commit what they change
# with the reason.
golden-captures:
	python3 tests/golden/make_captures.py

golden-update: build
	$(BUILD_DIR)/tests/ondrel_golden_tests --update

screenshots: build
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/ondrel --screenshots docs/screenshots

bench: build
	$(BUILD_DIR)/bench/ondrel_bench

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR)
