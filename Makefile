# hv-arena: `make run` plays a headless match, `make play` opens the game's window, `make test` runs every test.
# Both install what is missing, configure and build first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_RUNS  ?= 20000
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
# Unity builds (16 sources per compiler run) halve the build's CPU time; UNITY= builds file by file.
UNITY      ?= -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16
# `make run`: a team death match of 2 client worlds and 8 bots on Warehouse, drawn into $(BUILD)/match.svg.
ARGS       ?= --map Warehouse --mode TDM --clients 2 --bots 8 --time 180 --goal 30 --svg $(BUILD)/match.svg

.PHONY: all deps configure build run play test bench asan-test fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(UNITY) $(CMAKE_ARGS)

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/apps/hv-match/hv-match $(ARGS)

# The windowed game: the lobby on an embedded room server (ARGS="--server HOST:PORT --name NAME --windowed").
play: build
	@test -x $(BUILD)/apps/hv-client/hv-client || { echo "hv-client was not built (SDL2, Dear ImGui, libepoxy or stb missing, or -DHV_BUILD_CLIENT=OFF)" >&2; exit 1; }
	$(BUILD)/apps/hv-client/hv-client $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; "$$b" || exit 1; done
	@echo "== hv-load (smoke: 1 room of 2 clients against a local hv-server)"; "$(BUILD)/bench/hv-load" --smoke || exit 1

# The same suite in an AddressSanitizer + UndefinedBehaviorSanitizer build (CI runs it).
asan-test: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DHV_SANITIZE=ON -DHV_BUILD_BENCH=OFF -DHV_BUILD_CLIENT=OFF $(UNITY) $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) --timeout 900

# libFuzzer targets (protocol decoder, map parser, stored settings, settings asset) built with clang,
# AddressSanitizer and UBSan, each run for FUZZ_RUNS inputs from its seed corpus (CI runs it).
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DHV_SANITIZE=ON -DHV_BUILD_TESTS=OFF -DHV_BUILD_BENCH=OFF -DHV_BUILD_CLIENT=OFF $(UNITY) $(CMAKE_ARGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target hv_fuzz_targets
	bash fuzz/run-fuzzers $(FUZZ_BUILD) $(FUZZ_RUNS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
