find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
find_package(LibArchive REQUIRED)
find_package(PostgreSQL REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(XTST IMPORTED_TARGET xtst x11)

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network WebSockets Concurrent Test HttpServer Svg)
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core Network WebSockets)
find_package(Qt6Keychain REQUIRED)
qcoro_enable_coroutines()

# The scan-to-paint benchmark drives the register through the tests' harness,
# whose change audit reports through GoogleTest.
if(REVODIVI_BUILD_TESTS OR REVODIVI_BUILD_BENCHMARKS)
  find_package(GTest REQUIRED)
endif()
if(REVODIVI_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
