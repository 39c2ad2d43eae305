# Ondrel: `make run` starts the program, `make test` runs every test.
# Both install what they need first (make deps) and build out of tree in build/.

BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

# Debian packages, by purpose: building and running the program; the tests, benchmarks
# and fuzzing on top; and what making and checking the .deb needs.
DEPS_RUN := cmake g++ make pkg-config \
            qt6-base-dev qt6-serialport-dev libgl-dev \
            xdg-utils fonts-dejavu-core
DEPS_PACKAGE := help2man dpkg-dev file
DEPS_TEST := libgtest-dev libgmock-dev libbenchmark-dev \
             liblo-dev liboscpack-dev clang libqcustomplot-dev \
             desktop-file-utils appstream $(DEPS_PACKAGE)

FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 600

.PHONY: deps deps-run deps-package build build-run test run cli screenshots bench bench-receive-table clean fuzz fuzz-goal fuzz-build fuzz-smoke package \
        golden-captures golden-update

# Installs what is missing of PACKAGES as root, or prints the line that does. The
# sanitizer runtime (CLANG_RT=1) goes with the clang that is installed, or with the one
# the clang package would install: its name carries clang's major version.
define install_missing
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ "$(2)" = 1 ]; then \
	  v=$$(clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1); \
	  [ -n "$$v" ] || v=$$(apt-cache depends clang 2>/dev/null | sed -n 's/.*Depends: clang-\([0-9][0-9]*\)$$/\1/p' | head -n 1); \
	  if [ -n "$$v" ]; then \
	    dpkg-query -W -f='$${Status}' libclang-rt-$$v-dev 2>/dev/null | grep -q "install ok installed" || \
	      missing="$$missing libclang-rt-$$v-dev"; \
	  fi; \
	fi; \
	if [ -z "$$missing" ]; then exit 0; fi; \
	if [ "$$(id -u)" != 0 ]; then \
	  echo "Missing packages:$$missing"; \
	  echo "Install them with: sudo apt-get install -y$$missing"; \
	  exit 1; \
	fi; \
	echo "Installing:$$missing"; \
	export DEBIAN_FRONTEND=noninteractive; \
	apt-get update -qq && apt-get install -y -qq --no-install-recommends $$missing
endef

# Everything: build, run, test, benchmark, fuzz and package.
deps:
	$(call install_missing,$(DEPS_RUN) $(DEPS_TEST),1)

deps-run:
	$(call install_missing,$(DEPS_RUN),0)

deps-package:
	$(call install_missing,$(DEPS_RUN) $(DEPS_PACKAGE),0)

# Configured again on every build: packages installed since (GoogleTest, Google
# Benchmark, help2man) are found and what they enable is built.
build-run: deps-run
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)

build: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The .deb in $(BUILD_DIR)/ (install it with apt-get install ./$(BUILD_DIR)/ondrel_*.deb).
package: deps-package
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS) --target ondrel ondrel-cli ondrel_data
	cd $(BUILD_DIR) && cpack -G DEB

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
# at the lowest priority; make fuzz-goal instead runs each until its executions in all reach
# its goal. Each grows its corpus kept in fuzz/corpus/<target>/, which is then minimised
# again (-merge=1), so the next run starts where this one ended; executions and coverage
# add up in fuzz/ledger.tsv and the README's fuzz table is written from it; findings land
# in $(FUZZ_DIR)/fuzz-work/<target>/. Commit fuzz/ and the README after a long run.
fuzz fuzz-goal: fuzz-build
	cd $(FUZZ_DIR) && ./fuzz/ondrel_fuzz_seeds fuzz-corpus
	for t in $(FUZZ_DIR)/fuzz/ondrel_*_fuzz; do n=$$(basename $$t); n=$${n#ondrel_}; \
	  echo "== $$n"; \
	  if [ $@ = fuzz ]; then fuzz/run_target.sh $(FUZZ_DIR) $$n seconds $(FUZZ_SECONDS) || exit 1; \
	  else fuzz/run_target.sh $(FUZZ_DIR) $$n goal || exit 1; fi; \
	done
	python3 fuzz/ledger.py table README.md

run: build-run
	@if [ -x $(BUILD_DIR)/ondrel ]; then $(BUILD_DIR)/ondrel; else $(BUILD_DIR)/ondrel-cli --udp; fi

cli: build-run
	$(BUILD_DIR)/ondrel-cli --udp

# The golden captures (tests/golden/README.md): captures from their streams, and the
# expected outputs from the built ondrel-cli. Only on purpose: commit what they change
# with the reason.
golden-captures:
	python3 tests/golden/make_captures.py

golden-update: build
	$(BUILD_DIR)/tests/ondrel_golden_tests --update

screenshots: build-run
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/ondrel --screenshots docs/screenshots

bench: build
	$(BUILD_DIR)/bench/ondrel_bench

# The receive path's README table: this tree, and with BEFORE=REV that revision's
# program too (measured by this tree's benchmark), each on the machine as it is and
# with BUSY processes spinning beside it.
BEFORE ?=
BUSY ?= 2
bench-receive-table: deps
	bench/receive_table.sh $(if $(BEFORE),--before $(BEFORE)) --busy $(BUSY)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR)
