-- Pairing a register with a one-time code, and the merchant's catalogue.

-- Makes a one-time pair code for a merchant and returns it once, in the
-- "ABCD-EF12-3456" form; only its hash is stored. For operators, not for
-- the anonymous role.
CREATE FUNCTION revodivi.create_pair_code(
    p_merchant_id uuid, p_device_label text, p_valid_for interval DEFAULT interval '15 minutes')
RETURNS text
LANGUAGE plpgsql VOLATILE
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    -- 32 symbols, so each random byte maps to one symbol without bias.
    v_alphabet constant text := 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
    v_bytes bytea := revodivi.random_bytes(12);
    v_code text := '';
BEGIN
    FOR i IN 0..11 LOOP
        v_code := v_code || substr(v_alphabet, (get_byte(v_bytes, i) % 32) + 1, 1);
    END LOOP;
    INSERT INTO revodivi.pair_codes (code_hash, merchant_id, device_label, expires_at)
    VALUES (revodivi.sha256_text(v_code), p_merchant_id, btrim(p_device_label), now() + p_valid_for);
    RETURN substr(v_code, 1, 4) || '-' || substr(v_code, 5, 4) || '-' || substr(v_code, 9, 4);
END
$$;

CREATE FUNCTION public.pair_universal_pos_device(p_pair_code text, p_platform text)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_normalized text := upper(regexp_replace(coalesce(p_pair_code, ''), '[\s-]', '', 'g'));
    v_pair revodivi.pair_codes;
    v_device_token text;
    v_new_device revodivi.devices;
    v_merchant revodivi.merchants;
BEGIN
    IF p_platform IS NULL OR p_platform !~ '^[a-z]{2,16}$' THEN
        RAISE EXCEPTION 'Invalid platform' USING ERRCODE = '22023';
    END IF;
    IF v_normalized !~ '^[A-Z0-9]{12}$' THEN
        RAISE EXCEPTION 'Invalid or expired pair code' USING ERRCODE = '28000';
    END IF;
    SELECT * INTO v_pair FROM revodivi.pair_codes
     WHERE code_hash = revodivi.sha256_text(v_normalized)
     FOR UPDATE;
    IF NOT FOUND OR v_pair.used_at IS NOT NULL OR v_pair.expires_at <= now() THEN
        RAISE EXCEPTION 'Invalid or expired pair code' USING ERRCODE = '28000';
    END IF;

    v_device_token := encode(revodivi.random_bytes(32), 'hex');
    INSERT INTO revodivi.devices (merchant_id, label, platform, token_hash)
    VALUES (v_pair.merchant_id, v_pair.device_label, p_platform, revodivi.sha256_text(v_device_token))
    RETURNING * INTO v_new_device;
    UPDATE revodivi.pair_codes SET used_at = now(), device_id = v_new_device.id
     WHERE code_hash = v_pair.code_hash;
    SELECT * INTO v_merchant FROM revodivi.merchants WHERE id = v_pair.merchant_id;

    RETURN jsonb_build_object(
        'device_id', v_new_device.id,
        'device_token', v_device_token,
        'merchant_id', v_new_device.merchant_id,
        'device_label', v_new_device.label,
        'merchant_name', v_merchant.name);
END
$$;

CREATE FUNCTION public.get_universal_pos_bootstrap(
    p_device_id text, p_device_token text, p_after_id text DEFAULT NULL, p_limit integer DEFAULT 100)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_device revodivi.devices := revodivi.authenticate_device(p_device_id, p_device_token);
    v_merchant revodivi.merchants := revodivi.device_merchant(v_device);
    v_rule revodivi.loyalty_rules;
    v_page_size integer := least(greatest(coalesce(p_limit, 100), 1), 100);
    v_products jsonb;
BEGIN
    IF p_after_id IS NOT NULL AND NOT revodivi.is_uuid(p_after_id) THEN
        RAISE EXCEPTION 'Invalid product cursor' USING ERRCODE = '22023';
    END IF;
    SELECT * INTO v_rule FROM revodivi.loyalty_rules WHERE merchant_id = v_merchant.id;

    SELECT coalesce(jsonb_agg(jsonb_build_object(
               'id', p.id, 'barcode', p.barcode, 'name', p.name, 'name_ar', p.name_ar,
               'price_minor', p.price_minor, 'currency', v_merchant.currency) ORDER BY p.id), '[]'::jsonb)
      INTO v_products
      FROM (SELECT * FROM revodivi.products
             WHERE merchant_id = v_merchant.id AND active
               AND (p_after_id IS NULL OR id > p_after_id::uuid)
             ORDER BY id
             LIMIT v_page_size) AS p;

    RETURN jsonb_build_object(
        'merchant', jsonb_build_object(
            'id', v_merchant.id, 'name', v_merchant.name, 'active', v_merchant.active,
            'currency', v_merchant.currency),
        'device', jsonb_build_object('id', v_device.id, 'label', v_device.label),
        'loyalty_rule', jsonb_build_object(
            'currency', v_merchant.currency,
            'currency_minor_digits', revodivi.minor_digits(v_merchant.currency),
            'enabled', coalesce(v_rule.enabled, false),
            'points_per_currency_unit', coalesce(trim_scale(v_rule.points_per_currency_unit), 0),
            'min_spend_minor', coalesce(v_rule.min_spend_minor, 0),
            'max_points_per_transaction', coalesce(v_rule.max_points_per_transaction, 0),
            'bonus_enabled', coalesce(v_rule.bonus_enabled, false),
            'bonus_multiplier', coalesce(trim_scale(v_rule.bonus_multiplier), 1),
            'bonus_start_date', to_char(v_rule.bonus_start_date, 'YYYY-MM-DD'),
            'bonus_end_date', to_char(v_rule.bonus_end_date, 'YYYY-MM-DD'),
            'version', coalesce(v_rule.version, 0)),
        'products', v_products,
        'has_more', jsonb_array_length(v_products) = v_page_size);
END
$$;

CREATE FUNCTION public.find_universal_pos_product(p_device_id text, p_device_token text, p_barcode text)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_device revodivi.devices := revodivi.authenticate_device(p_device_id, p_device_token);
    v_merchant revodivi.merchants := revodivi.device_merchant(v_device);
    v_found revodivi.products;
BEGIN
    SELECT * INTO v_found FROM revodivi.products
     WHERE merchant_id = v_merchant.id AND active AND barcode = btrim(coalesce(p_barcode, ''));
    IF NOT FOUND THEN
        RETURN NULL;
    END IF;
    RETURN jsonb_build_object(
        'id', v_found.id, 'barcode', v_found.barcode, 'name', v_found.name,
        'nameAr', CASE WHEN v_found.name_ar <> '' THEN v_found.name_ar ELSE v_found.name END,
        'priceMinor', v_found.price_minor, 'currency', v_merchant.currency);
END
$$;

-- Every change of a loyalty rule gets a new version number.
CREATE FUNCTION revodivi.bump_rule_version() RETURNS trigger
LANGUAGE plpgsql
SET search_path = revodivi, pg_temp
AS $$
BEGIN
    IF NEW IS DISTINCT FROM OLD THEN
        NEW.version := OLD.version + 1;
        NEW.updated_at := now();
    END IF;
    RETURN NEW;
END
$$;
CREATE TRIGGER loyalty_rules_version BEFORE UPDATE ON revodivi.loyalty_rules
    FOR EACH ROW EXECUTE FUNCTION revodivi.bump_rule_version();
