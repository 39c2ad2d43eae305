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
        xdg-utils fonts-dejavu-core

.PHONY: deps build test run cli screenshots bench clean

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

run: build
	@if [ -x $(BUILD_DIR)/ondrel ]; then $(BUILD_DIR)/ondrel; else $(BUILD_DIR)/ondrel-cli --udp; fi

cli: build
	$(BUILD_DIR)/ondrel-cli --udp

screenshots: build
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/ondrel --screenshots docs/screenshots

bench: build
	$(BUILD_DIR)/bench/ondrel_bench

clean:
	rm -rf $(BUILD_DIR)
