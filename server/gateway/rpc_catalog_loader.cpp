#include "gateway/rpc_catalog_loader.h"

#include <libpq-fe.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace revodivi::gateway {

namespace {

// Input arguments with their names and types; functions with unnamed or
// variadic inputs are left out, as they cannot be called with named keys.
constexpr const char* kCatalogQuery = R"sql(
SELECT p.oid::bigint::text,
       p.proname,
       p.pronargdefaults,
       CASE WHEN p.prorettype = 'void'::regtype THEN 'void'
            WHEN p.proretset THEN 'setof'
            WHEN p.prorettype IN ('json'::regtype, 'jsonb'::regtype) THEN 'json'
            ELSE 'scalar' END,
       coalesce((
           SELECT json_agg(json_build_object('name', a.name, 'type', format_type(a.type, NULL))
                           ORDER BY a.position)
             FROM (SELECT coalesce(p.proargnames[i], '') AS name,
                          coalesce(p.proargmodes[i], 'i') AS mode,
                          coalesce(p.proallargtypes[i], p.proargtypes[i - 1]) AS type,
                          i AS position
                     FROM generate_series(1, coalesce(array_length(p.proallargtypes, 1), p.pronargs)) AS i) AS a
            WHERE a.mode IN ('i', 'b', 'v')), '[]')::text,
       coalesce('v' = ANY (p.proargmodes), false)
  FROM pg_proc p
  JOIN pg_namespace n ON n.oid = p.pronamespace
 WHERE n.nspname = $1 AND p.prokind = 'f'
)sql";

} // namespace

std::expected<RpcCatalog, std::string> loadRpcCatalog(const std::string& conninfo,
                                                      const std::string& schema) {
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(conninfo.c_str()),
                                                            &PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        return std::unexpected(std::string(PQerrorMessage(connection.get())));
    }
    const char* values[1] = {schema.c_str()};
    std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexecParams(connection.get(), kCatalogQuery, 1, nullptr, values, nullptr, nullptr, 0),
        &PQclear);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        return std::unexpected(std::string(PQresultErrorMessage(result.get())));
    }
    std::vector<RpcFunction> functions;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        if (std::string(PQgetvalue(result.get(), row, 5)) == "t") {
            continue;
        }
        RpcFunction function;
        function.oid = std::stoull(PQgetvalue(result.get(), row, 0));
        function.schema = schema;
        function.name = PQgetvalue(result.get(), row, 1);
        function.defaults = std::stoi(PQgetvalue(result.get(), row, 2));
        const std::string returns = PQgetvalue(result.get(), row, 3);
        function.returns = returns == "void"    ? ReturnKind::Void
                           : returns == "setof" ? ReturnKind::SetOf
                           : returns == "json"  ? ReturnKind::Json
                                                : ReturnKind::Scalar;
        const auto arguments = nlohmann::json::parse(PQgetvalue(result.get(), row, 4));
        bool named = true;
        for (const auto& argument : arguments) {
            const std::string name = argument.at("name").get<std::string>();
            named = named && !name.empty();
            function.arguments.push_back({name, argument.at("type").get<std::string>()});
        }
        if (named) {
            functions.push_back(std::move(function));
        }
    }
    return RpcCatalog(std::move(functions));
}

} // namespace revodivi::gateway
