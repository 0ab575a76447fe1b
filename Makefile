# Set-up, build and test entry points. `make test` installs whatever system
# package is missing, builds both flavours and runs every test in each.
PACKAGES := cmake ninja-build g++ ccache tcl-dev libgtest-dev libgmock-dev nlohmann-json3-dev \
            clang-format
CORES := $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_SECONDS ?= 60

.PHONY: test run bench fuzz deps fuzz-deps install-missing werror asan clean format format-check \
        update-goldens flow-sweep

deps:
	@$(MAKE) --no-print-directory install-missing WANTED="$(PACKAGES)"

fuzz-deps:
	@$(MAKE) --no-print-directory install-missing WANTED="$(FUZZ_PACKAGES)"

install-missing:
	@missing=""; for p in $(WANTED); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi

build/%/build.ninja: | deps
	cmake -S . -B build/$* -G Ninja -DKOR_FLAVOUR=$*

werror asan: %: build/%/build.ninja
	cmake --build build/$* -j$(CORES)

test: format-check werror asan
	cd build/werror && ctest --output-on-failure -j$(CORES)
	cd build/asan && ctest --output-on-failure -j$(CORES)

# Re-runs every test that compares with a golden file, with KOR_UPDATE_GOLDENS set
# so that each rewrites its golden from the run: the scenarios (tests/scripts), the
# qdmtool summaries, the generated files (*.regenerate, tests/golden.cmake) and the
# C++ tests named *Golden* (kor_test::expect_golden). Review the change with git diff.
GOLDEN_TESTS := ^script\.|^qdmtool\.summary\.|\.regenerate$$|Golden
update-goldens: werror
	cd build/werror && KOR_UPDATE_GOLDENS=1 ctest -R '$(GOLDEN_TESTS)' -j$(CORES)

# `make run` runs kormap with RUN_ARGS, then, in build/werror/run/ (emptied first,
# so that no result lands in the source tree), the stage example and the main job:
# the flow example's design mapped through every stage into accum_map.qdb, its
# summary, and the check that the physical view computes what the logical one does.
RUN_ARGS ?= -s examples/first.tcl
FLOW := ../../../examples/flow
run: werror
	./build/werror/bin/kormap $(RUN_ARGS)
	rm -rf build/werror/run && mkdir -p build/werror/run
	cd build/werror/run && ../bin/kormap -s ../../../examples/map_stages.tcl
	cd build/werror/run && ../bin/kormap --design $(FLOW)/accum.qdb --output accum_map.qdb \
	    -s $(FLOW)/flow.tcl
	cd build/werror/run && ../bin/qdmtool summary accum_map.qdb
	cd build/werror/run && ../bin/flowcheck accum_map.qdb

# The whole flow on FLOW_SEEDS random designs, FLOW_SCALE times the size of CI's, each
# checked by flowcheck (a developer command; CI runs a few seeds).
FLOW_SEEDS ?= 500
FLOW_SCALE ?= 1
flow-sweep: werror
	KOR_FLOW_SEEDS=$(FLOW_SEEDS) KOR_FLOW_SCALE=$(FLOW_SCALE) \
	    ./build/werror/bin/test_flow --gtest_filter='FlowRandom.*'

# Fuzzing (a developer command, not part of the tests): each target (of
# FUZZ_TARGETS, default all) runs for FUZZ_SECONDS seconds.
build/fuzz/build.ninja: | deps fuzz-deps
	CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DKOR_FLAVOUR=fuzz

fuzz: build/fuzz/build.ninja
	cmake --build build/fuzz -j$(CORES)
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_TARGETS="$(FUZZ_TARGETS)" tests/fuzz/run.sh

# Runs every benchmark; fails, naming them, when any of them failed.
bench: werror
	@failed=""; for b in build/werror/bin/bench_*; do \
	  [ -x "$$b" ] || continue; "$$b" || failed="$$failed $${b##*/}"; \
	done; [ -z "$$failed" ] || { echo "failed benchmarks:$$failed"; exit 1; }

# Formatting: `make format` rewrites the tracked C++ files; the check fails on
# any file that differs from .clang-format.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')

format: | deps
	clang-format -i $(FORMAT_FILES)

format-check: | deps
	@clang-format --dry-run -Werror $(FORMAT_FILES)

clean:
	rm -rf build
