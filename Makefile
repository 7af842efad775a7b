# `make run` and `make test`; the README's set-up commands run
# scripts/install-deps before them, which brings make to a bare system.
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
# quotes, "$", backslashes, line breaks): its text as typed reaches
# run-program in the environment, never through a command line of the shell.
# make drops the blanks in front of a value given on its command line;
# run-program takes them back from make's own command line (make is the
# shell's parent).
run: build
	@CALYRA_MAKE_PID=$$PPID ./scripts/run-program $(BUILD_DIR)
run: private export CALYRA_RUN_PATH := $(value ARGS)

clean:
	rm -rf $(BUILD_DIR)
