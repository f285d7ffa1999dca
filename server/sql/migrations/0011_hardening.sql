-- A number written in local form (leading 0) names a national number: only a
-- country code of one to three digits may stand before it, so a short local
-- suffix cannot list other merchants' customers.
CREATE OR REPLACE FUNCTION revodivi.phone_matches(p_stored_digits text, p_query_digits text)
RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE
SET search_path = revodivi, pg_temp
AS $$
    SELECT p_stored_digits IS NOT NULL AND p_query_digits IS NOT NULL AND (
        p_stored_digits = p_query_digits
        OR (p_query_digits LIKE '0%' AND length(p_query_digits) >= 8
            AND right(p_stored_digits, length(p_query_digits) - 1) = substr(p_query_digits, 2)
            AND length(p_stored_digits) - (length(p_query_digits) - 1) BETWEEN 1 AND 3))
$$;

-- EXECUTE granted to PUBLIC by default cannot be taken away per schema, so
-- the earlier per-schema defaults did nothing: functions created from now on
-- are callable only where granted by name.
ALTER DEFAULT PRIVILEGES REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;
