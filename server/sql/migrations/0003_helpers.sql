-- Internal helpers of the procedures. They live in the private schema, which
-- the anonymous role cannot use, and run with the caller's (the owner's) rights.

CREATE FUNCTION revodivi.iso_utc(p_at timestamptz) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
SET search_path = revodivi, pg_temp
AS $$
    SELECT to_char(p_at AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"')
$$;

CREATE FUNCTION revodivi.sha256_text(p_text text) RETURNS bytea
LANGUAGE sql IMMUTABLE PARALLEL SAFE
SET search_path = revodivi, pg_temp
AS $$
    SELECT sha256(convert_to(p_text, 'UTF8'))
$$;

-- Random bytes from the server's strong generator without extensions: the
-- bytes of version-4 UUIDs that carry no version or variant bits.
CREATE FUNCTION revodivi.random_bytes(p_count integer) RETURNS bytea
LANGUAGE plpgsql VOLATILE
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    result bytea := ''::bytea;
    chunk bytea;
BEGIN
    WHILE octet_length(result) < p_count LOOP
        chunk := uuid_send(gen_random_uuid());
        result := result || substring(chunk FROM 1 FOR 6) || substring(chunk FROM 10 FOR 7);
    END LOOP;
    RETURN substring(result FROM 1 FOR p_count);
END
$$;

CREATE FUNCTION revodivi.is_uuid(p_text text) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE
SET search_path = revodivi, pg_temp
AS $$
    SELECT p_text IS NOT NULL
       AND p_text ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
$$;

CREATE FUNCTION revodivi.minor_digits(p_currency text) RETURNS integer
LANGUAGE sql STABLE
SET search_path = revodivi, pg_temp
AS $$
    SELECT minor_digits FROM revodivi.currencies WHERE code = p_currency
$$;

-- Checks the register's id and token. Wrong, unknown or revoked credentials
-- all fail alike, with an invalid-authorisation error.
CREATE FUNCTION revodivi.authenticate_device(p_device_id text, p_device_token text)
RETURNS revodivi.devices
LANGUAGE plpgsql VOLATILE
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    found_device revodivi.devices;
BEGIN
    IF NOT revodivi.is_uuid(p_device_id) OR p_device_token IS NULL
       OR length(p_device_token) NOT BETWEEN 1 AND 256 THEN
        RAISE EXCEPTION 'Invalid device credentials' USING ERRCODE = '28000';
    END IF;
    SELECT * INTO found_device
      FROM revodivi.devices
     WHERE id = p_device_id::uuid
       AND revoked_at IS NULL
       AND token_hash = revodivi.sha256_text(p_device_token);
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Invalid device credentials' USING ERRCODE = '28000';
    END IF;
    IF found_device.last_seen_at IS NULL OR found_device.last_seen_at < now() - interval '1 minute' THEN
        UPDATE revodivi.devices SET last_seen_at = now() WHERE id = found_device.id;
    END IF;
    RETURN found_device;
END
$$;

CREATE FUNCTION revodivi.device_merchant(p_device revodivi.devices) RETURNS revodivi.merchants
LANGUAGE sql STABLE
SET search_path = revodivi, pg_temp
AS $$
    SELECT * FROM revodivi.merchants WHERE id = p_device.merchant_id
$$;

-- "VT-" and six letters or digits, from the forms a cashier or scanner gives.
CREATE FUNCTION revodivi.normalize_member_code(p_text text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
SET search_path = revodivi, pg_temp
AS $$
    SELECT CASE
        WHEN btrim(p_text) ~* '^VT-?[A-Z0-9]{6}$'
            THEN 'VT-' || upper(right(btrim(p_text), 6))
        ELSE NULL
    END
$$;

-- The digits of a phone number written in any common form, with Arabic-Indic
-- digits read as ASCII and a leading "00" read as "+". Null when the text is
-- not a phone number.
CREATE FUNCTION revodivi.phone_query_digits(p_text text) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    cleaned text;
BEGIN
    cleaned := translate(btrim(p_text), '٠١٢٣٤٥٦٧٨٩۰۱۲۳۴۵۶۷۸۹', '01234567890123456789');
    IF cleaned !~ '^[ (]*\+?[0-9 ().\-]+$' THEN
        RETURN NULL;
    END IF;
    cleaned := regexp_replace(cleaned, '[^0-9+]', '', 'g');
    IF cleaned LIKE '+%' THEN
        cleaned := substr(cleaned, 2);
    ELSIF cleaned LIKE '00%' THEN
        cleaned := substr(cleaned, 3);
    END IF;
    IF cleaned !~ '^[0-9]{7,15}$' THEN
        RETURN NULL;
    END IF;
    RETURN cleaned;
END
$$;

-- Whether a customer's stored number is the one the query names: the same
-- international digits, or a local form (leading 0) of its national part.
CREATE FUNCTION revodivi.phone_matches(p_stored_digits text, p_query_digits text) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE
SET search_path = revodivi, pg_temp
AS $$
    SELECT p_stored_digits IS NOT NULL AND p_query_digits IS NOT NULL AND (
        p_stored_digits = p_query_digits
        OR (p_query_digits LIKE '0%' AND length(p_query_digits) >= 8
            AND right(p_stored_digits, length(p_query_digits) - 1) = substr(p_query_digits, 2)
            AND length(p_stored_digits) > length(p_query_digits) - 1))
$$;

CREATE FUNCTION revodivi.mask_phone(p_e164 text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
SET search_path = revodivi, pg_temp
AS $$
    SELECT CASE
        WHEN p_e164 IS NULL THEN ''
        ELSE left(p_e164, 4) || repeat('•', greatest(length(p_e164) - 7, 1)) || right(p_e164, 3)
    END
$$;

-- The canonical offer code, or null for text that is not one.
CREATE FUNCTION revodivi.normalize_offer_code(p_text text) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    trimmed text := regexp_replace(coalesce(p_text, ''), '^\s+|\s+$', '', 'g');
    rest text;
BEGIN
    IF trimmed !~* '^VTO-([A-Z0-7]{8}|[a-f0-9]{32})$' THEN
        RETURN NULL;
    END IF;
    rest := substr(trimmed, 5);
    IF length(rest) = 8 THEN
        rest := translate(upper(rest), '01', 'OI');
    ELSE
        rest := lower(rest);
    END IF;
    RETURN 'VTO-' || rest;
END
$$;

-- Reads a JSON member that must be a whole number within the safe range.
CREATE FUNCTION revodivi.json_safe_integer(p_value jsonb, p_member text) RETURNS bigint
LANGUAGE plpgsql IMMUTABLE
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    member jsonb := p_value -> p_member;
BEGIN
    IF member IS NULL OR jsonb_typeof(member) <> 'number' OR member::text !~ '^-?[0-9]{1,16}$'
       OR abs(member::text::numeric) > 9007199254740991 THEN
        RAISE EXCEPTION 'Invalid %', p_member USING ERRCODE = '22023';
    END IF;
    RETURN member::text::bigint;
END
$$;

-- The points a sale earns under a loyalty rule: exact decimal arithmetic,
-- truncated, with the bonus multiplier inside the UTC date window, the
-- minimum spend and the per-sale maximum.
CREATE FUNCTION revodivi.compute_award_points(
    p_total_minor bigint, p_rule revodivi.loyalty_rules, p_minor_digits integer, p_day date)
RETURNS bigint
LANGUAGE plpgsql IMMUTABLE
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    points_cap constant numeric := 2147483647;
    base numeric;
    multiplier numeric := 1;
    boosted numeric;
BEGIN
    IF p_rule IS NULL OR p_rule.merchant_id IS NULL OR NOT p_rule.enabled
       OR p_total_minor IS NULL OR p_total_minor < 0 OR p_total_minor < p_rule.min_spend_minor THEN
        RETURN 0;
    END IF;
    base := least(trunc(p_total_minor * p_rule.points_per_currency_unit / (10::numeric ^ p_minor_digits)),
                  points_cap);
    IF p_rule.bonus_enabled AND p_rule.bonus_start_date IS NOT NULL AND p_rule.bonus_end_date IS NOT NULL
       AND p_day BETWEEN p_rule.bonus_start_date AND p_rule.bonus_end_date THEN
        multiplier := p_rule.bonus_multiplier;
    END IF;
    boosted := least(trunc(base * multiplier), points_cap);
    IF p_rule.max_points_per_transaction > 0 AND boosted > p_rule.max_points_per_transaction THEN
        RETURN p_rule.max_points_per_transaction;
    END IF;
    RETURN boosted::bigint;
END
$$;

CREATE FUNCTION revodivi.sale_result(p_sale revodivi.sales) RETURNS jsonb
LANGUAGE sql IMMUTABLE
SET search_path = revodivi, pg_temp
AS $$
    SELECT jsonb_build_object(
        'id', p_sale.id,
        'status', p_sale.status,
        'points', p_sale.awarded_points,
        'redeemed_points', p_sale.redeemed_points)
$$;

-- Serialises every request that carries the same idempotency key until the
-- end of the transaction that holds it.
CREATE FUNCTION revodivi.lock_idempotency_key(p_kind text, p_key text) RETURNS void
LANGUAGE sql VOLATILE
SET search_path = revodivi, pg_temp
AS $$
    SELECT pg_advisory_xact_lock(hashtextextended(p_kind || ':' || p_key, 0))
$$;

CREATE FUNCTION revodivi.check_idempotency_key(p_key text) RETURNS void
LANGUAGE plpgsql IMMUTABLE
SET search_path = revodivi, pg_temp
AS $$
BEGIN
    IF p_key IS NULL OR length(p_key) NOT BETWEEN 1 AND 128 THEN
        RAISE EXCEPTION 'Invalid idempotency key' USING ERRCODE = '22023';
    END IF;
END
$$;
