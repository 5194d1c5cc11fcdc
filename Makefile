# The two commands a fresh machine needs: `make run` and `make test`.
BUILD ?= build
TIP ?= RelWithDebInfo
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DVELKORA_WERROR=ON
endif

.PHONY: setup build run test bench deb fuzz format clean

setup:
	@bash scripts/pregatire.sh

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TIP) $(CMAKE_FLAGS)
	cmake --build $(BUILD)

run: build
	@bash scripts/porneste.sh $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j2 --timeout 900

bench: build
	@bash scripts/bench.sh $(BUILD)

# build/deb/velkora_<version>_<arch>.deb, from what `cmake --install` lays out.
deb: build
	cmake --build $(BUILD) --target deb

fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKORA_FUZZ=ON
	cmake --build build-fuzz
	@bash scripts/fuzz.sh build-fuzz

# C++ with the repo's .clang-format, the page with Prettier (frontend/.prettierrc).
format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
	cd frontend && npm run format --silent

clean:
	rm -rf $(BUILD) build-fuzz
