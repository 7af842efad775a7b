# The two set-up commands: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test deps configure build clean

deps:
	@./scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE); \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@./scripts/run-tests $(BUILD_DIR) $(JOBS)

# ARGS is one project path, handed over whole whatever it holds (blanks,
# quotes, "$"): its text as typed, in single quotes.
run: build
	@./scripts/run-program $(BUILD_DIR) $(if $(value ARGS),'$(subst ','\'',$(value ARGS))')

clean:
	rm -rf $(BUILD_DIR)
