# `make help` lists the commands.

# The platform runs Python 3.9; any newer one serves when there is none. PYTHON= overrides.
PYTHON ?= $(shell scripts/find-python)
VENV ?= .venv
BUILD ?= build/release
CMAKE_OPTIONS ?=
PYTEST_ENV ?=

JOBS := $(shell nproc)
SOURCES := $(sort $(shell find src -name '*.cpp' -o -name '*.hpp'))
INSTALL := PATH="$(abspath $(VENV))/bin:$$PATH" $(VENV)/bin/python -m pip install --quiet \
	--disable-pip-version-check --constraint constraints.txt

.PHONY: help build run test sanitize tour bench lint format clean test-tools
.DEFAULT_GOAL := help

help: ## List these commands
	@awk -F ':.*## ' '/^[a-z]+:.*## / { printf "  make %-9s %s\n", $$1, $$2 }' Makefile

build: $(VENV)/.built ## Compile the ten modules and install them into .venv

run: build ## Serve on 127.0.0.1; the first start sets up var/ and prints a login
	@exec ./tarvo-host serve

test: test-tools ## Run the tests; ARGS= goes to pytest
	$(PYTEST_ENV) $(VENV)/bin/python -m pytest $(ARGS)

# The interpreter is not built with the sanitizers, so their runtime is preloaded, and with it the
# C++ library whose `throw` it intercepts. The leak check is off: the interpreter frees little at exit.
sanitize: ## Run the tests under AddressSanitizer and UBSan, on the machine's python3
	@$(MAKE) --no-print-directory test PYTHON=python3 VENV=.venv-sanitize BUILD=build/sanitize \
		CMAKE_OPTIONS='-C cmake.define.TARVO_SANITIZE=ON -C install.strip=false' \
		PYTEST_ENV='LD_PRELOAD="$(shell $(CXX) -print-file-name=libasan.so) $(shell $(CXX) -print-file-name=libstdc++.so)" ASAN_OPTIONS=detect_leaks=0 PYTHONMALLOC=malloc' \
		ARGS='--capture=sys $(ARGS)'

tour: build ## Walk examples/tour.py against `make run` on a throwaway root
	@scripts/run-tour

bench: test-tools ## Measure speed and memory, in about a minute
	PYTHONPATH=host:. $(VENV)/bin/python bench/bench.py

lint: build $(VENV)/.lint ## Check the style: clang-format, clang-tidy, ruff
	@$(VENV)/bin/clang-format --dry-run --Werror $(SOURCES)
	@printf '%s\n' $(filter %.cpp,$(SOURCES)) | xargs -n 1 -P $(JOBS) $(VENV)/bin/clang-tidy --quiet -p $(BUILD)
	@$(VENV)/bin/ruff format --check
	@$(VENV)/bin/ruff check

format: $(VENV)/.lint ## Rewrite the sources in that style
	@$(VENV)/bin/clang-format -i $(SOURCES)
	@$(VENV)/bin/ruff check --fix-only --quiet
	@$(VENV)/bin/ruff format --quiet

clean: ## Remove what was built; var/ stays
	rm -rf build .venv .venv-sanitize

test-tools: build $(VENV)/.test
	@scripts/install-test-servers

$(VENV)/.created:
	@scripts/check-tools "$(PYTHON)" "$(CXX)"
	$(PYTHON) -m venv $(VENV)
	@$(INSTALL) 'pip>=25.1'
	@touch $@

$(VENV)/.build $(VENV)/.host $(VENV)/.test $(VENV)/.lint: $(VENV)/.%: $(VENV)/.created pyproject.toml constraints.txt
	@echo "Installing the $* packages"
	@$(INSTALL) --group $*
	@touch $@

$(VENV)/.built: $(VENV)/.build $(VENV)/.host CMakeLists.txt $(SOURCES)
	@echo "Compiling the extension modules"
	@$(INSTALL) --no-build-isolation -C build-dir=$(BUILD) -C cmake.define.TARVO_WERROR=ON $(CMAKE_OPTIONS) .
	@touch $@

# The recipes share one virtual environment.
.NOTPARALLEL:
