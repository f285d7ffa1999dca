// A catalogue of 5,000 products: imported with revodivi-admin (file read,
// CSV and value checks, one upsert transaction), imported again unchanged,
// and beside them the floor, the same rows written by one plain COPY in one
// transaction. The ways take turns within each iteration, so all see the
// same load. Needs the backend of tests/support/with-backend.sh.
#include "server/admin/admin.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr int kProducts = 5000;

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

/// Runs a statement with at most one text parameter.
bool run(PGconn* connection, const std::string& sql, std::string* value = nullptr,
         const std::string* parameter = nullptr) {
    const char* values[1] = {parameter ? parameter->c_str() : nullptr};
    PGresult* result = PQexecParams(connection, sql.c_str(), parameter ? 1 : 0, nullptr, values,
                                    nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (ok && value && PQntuples(result) > 0)
        *value = PQgetvalue(result, 0, 0);
    PQclear(result);
    return ok;
}

/// The catalogue as revodivi-admin reads it, and the same rows as COPY
/// reads them (merchant id first, prices in minor units).
struct Catalogue {
    std::string importCsv = "barcode,name,name_ar,price\n";
    std::string copyCsv;

    explicit Catalogue(const std::string& merchantId) {
        for (int index = 0; index < kProducts; ++index) {
            const long long price = 99 + (index * 37) % 10000;
            char decimal[32];
            std::snprintf(decimal, sizeof decimal, "%lld.%02lld", price / 100, price % 100);
            const std::string barcode = "62910" + std::to_string(10000000 + index);
            const std::string name =
                "\"Item " + std::to_string(index) + ", size " + std::to_string(index % 7) + "\"";
            const std::string nameAr = "صنف " + std::to_string(index);
            importCsv += barcode + "," + name + "," + nameAr + "," + decimal + "\n";
            copyCsv += merchantId + "," + barcode + "," + name + "," + nameAr + "," +
                       std::to_string(price) + "\n";
        }
    }
};

bool copyRows(PGconn* connection, const std::string& rows) {
    if (!run(connection, "BEGIN"))
        return false;
    PGresult* started =
        PQexec(connection, "COPY revodivi.products (merchant_id, barcode, name, name_ar, "
                           "price_minor) FROM STDIN WITH (FORMAT csv)");
    const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
    PQclear(started);
    if (!copying || PQputCopyData(connection, rows.data(), static_cast<int>(rows.size())) != 1 ||
        PQputCopyEnd(connection, nullptr) != 1)
        return false;
    PGresult* finished = PQgetResult(connection);
    const bool ok = PQresultStatus(finished) == PGRES_COMMAND_OK;
    PQclear(finished);
    while (PGresult* rest = PQgetResult(connection))
        PQclear(rest);
    return ok && run(connection, "COMMIT");
}

void BM_CatalogueImportVersusCopy(benchmark::State& state) {
    const std::string databaseUrl = env("REVODIVI_DATABASE_URL");
    const Connection connection(PQconnectdb(databaseUrl.c_str()), &PQfinish);
    std::string merchantId;
    if (databaseUrl.empty() || PQstatus(connection.get()) != CONNECTION_OK ||
        !run(connection.get(),
             "INSERT INTO revodivi.merchants (name, currency) "
             "VALUES ('Import bench ' || gen_random_uuid(), 'USD') RETURNING id",
             &merchantId)) {
        state.SkipWithError("no backend; run through tests/support/with-backend.sh");
        return;
    }
    const Catalogue catalogue(merchantId);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("admin-import-bench-" + merchantId + ".csv");
    std::ofstream(file, std::ios::binary) << catalogue.importCsv;
    const std::vector<std::string> arguments{"catalogue", "import", file.string(), "--merchant",
                                             merchantId};
    const revodivi::admin::Environment environment{.databaseUrl = databaseUrl};
    const std::string clear = "DELETE FROM revodivi.products WHERE merchant_id = $1::uuid";

    using Clock = std::chrono::steady_clock;
    Clock::duration importTime{};
    Clock::duration reimportTime{};
    Clock::duration copyTime{};
    std::string output;
    const auto admin = [&](Clock::duration& total) {
        std::ostringstream out;
        std::ostringstream err;
        const auto started = Clock::now();
        const int status = revodivi::admin::runAdmin(arguments, environment, out, err);
        total += Clock::now() - started;
        output = out.str();
        return status == 0;
    };
    for (auto _ : state) {
        if (!run(connection.get(), clear, nullptr, &merchantId)) {
            state.SkipWithError("clearing the catalogue failed");
            break;
        }
        const auto started = Clock::now();
        if (!copyRows(connection.get(), catalogue.copyCsv)) {
            state.SkipWithError(PQerrorMessage(connection.get()));
            break;
        }
        copyTime += Clock::now() - started;
        if (!run(connection.get(), clear, nullptr, &merchantId) || !admin(importTime) ||
            output.find("5000 added") == std::string::npos || !admin(reimportTime) ||
            output.find("5000 unchanged") == std::string::npos) {
            state.SkipWithError("revodivi-admin did not import the catalogue");
            break;
        }
    }
    std::filesystem::remove(file);
    run(connection.get(), "DELETE FROM revodivi.merchants WHERE id = $1::uuid", nullptr,
        &merchantId);
    if (state.iterations() == 0)
        return;
    const auto perRun = [&state](Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() /
               static_cast<double>(state.iterations());
    };
    state.counters["import_ms"] = perRun(importTime);
    state.counters["reimport_ms"] = perRun(reimportTime);
    state.counters["copy_ms"] = perRun(copyTime);
    state.counters["ratio"] = perRun(importTime) / perRun(copyTime);
}

BENCHMARK(BM_CatalogueImportVersusCopy)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3);

} // namespace

BENCHMARK_MAIN();
