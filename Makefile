# The two commands a user needs: `make run` and `make test`.
BUILD      ?= build
TEST_BUILD ?= build-test
JOBS       ?= $(shell nproc)
CMAKE_GEN   = -G Ninja

.PHONY: deps build run test bench clean

deps:
	@sh scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The editor on the default technology: in an X window when DISPLAY is set
# and the X11 driver was built (its event relay is in the CAD tree), on the
# null display otherwise. ARGS come last, so ARGS="-d NULL" still chooses.
run: build
	CAD_HOME=$(CURDIR)/$(BUILD)/cad $(BUILD)/cad/bin/zamix $(if $(and $(DISPLAY),$(wildcard $(BUILD)/cad/bin/eventfeeder)),,-d NULL) $(ARGS)

$(TEST_BUILD)/build.ninja:
	cmake -S . -B $(TEST_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DZAMIX_SANITIZE=ON -DZAMIX_BENCH=OFF

test: deps $(TEST_BUILD)/build.ninja
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) --target bench-run

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
