-- Customer look-up by member code, phone number or name.

-- Points a customer can spend now: the wallet less what active reservations hold.
CREATE FUNCTION revodivi.available_points(p_merchant_id uuid, p_customer_id uuid) RETURNS bigint
LANGUAGE sql STABLE
SET search_path = revodivi, pg_temp
AS $$
    SELECT greatest(
        coalesce((SELECT balance FROM revodivi.wallets
                   WHERE merchant_id = p_merchant_id AND customer_id = p_customer_id), 0)
        - coalesce((SELECT sum(points) FROM revodivi.reserved_rewards
                     WHERE merchant_id = p_merchant_id AND customer_id = p_customer_id
                       AND status = 'reserved' AND expires_at > now()), 0),
        0)::bigint
$$;

CREATE FUNCTION revodivi.active_reservation(p_merchant_id uuid, p_customer_id uuid)
RETURNS revodivi.reserved_rewards
LANGUAGE sql STABLE
SET search_path = revodivi, pg_temp
AS $$
    SELECT * FROM revodivi.reserved_rewards
     WHERE merchant_id = p_merchant_id AND customer_id = p_customer_id
       AND status = 'reserved' AND expires_at > now()
     ORDER BY created_at DESC, id
     LIMIT 1
$$;

CREATE FUNCTION revodivi.customer_json(p_merchant revodivi.merchants, p_customer revodivi.customers)
RETURNS jsonb
LANGUAGE plpgsql STABLE
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_settings revodivi.redemption_settings;
    v_reservation revodivi.reserved_rewards;
    v_scale numeric := 10::numeric ^ revodivi.minor_digits(p_merchant.currency);
BEGIN
    SELECT * INTO v_settings FROM revodivi.redemption_settings WHERE merchant_id = p_merchant.id;
    v_reservation := revodivi.active_reservation(p_merchant.id, p_customer.id);
    RETURN jsonb_build_object(
        'id', p_customer.id,
        'code', p_customer.member_code,
        'name', p_customer.name,
        'maskedPhone', revodivi.mask_phone(p_customer.phone_e164),
        'balance', revodivi.available_points(p_merchant.id, p_customer.id),
        'currency', p_merchant.currency,
        'redemptionPoints', coalesce(v_settings.redemption_points, 0),
        'redemptionValue', coalesce(v_settings.redemption_value_minor, 0),
        'minRedeem', coalesce(trim_scale(v_settings.min_redeem_minor / v_scale), 0),
        'maxRedeem', coalesce(trim_scale(v_settings.max_redeem_minor / v_scale), 0),
        'pendingRedemption', CASE WHEN v_reservation.id IS NULL THEN NULL ELSE jsonb_build_object(
            'id', v_reservation.id,
            'currency', v_reservation.currency,
            'dollar_value', v_reservation.value_minor,
            'points', v_reservation.points,
            'expires_at', revodivi.iso_utc(v_reservation.expires_at)) END);
END
$$;

-- Pages of 20, ordered by name and id; p_after_id is the last id already listed.
-- A member code or phone number finds any member; a name finds only this
-- merchant's own customers.
CREATE FUNCTION public.search_universal_pos_customers(
    p_device_id text, p_device_token text, p_query text, p_after_id text DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_device revodivi.devices := revodivi.authenticate_device(p_device_id, p_device_token);
    v_merchant revodivi.merchants := revodivi.device_merchant(v_device);
    v_query text := btrim(coalesce(p_query, ''));
    v_member_code text := revodivi.normalize_member_code(v_query);
    v_phone_digits text := revodivi.phone_query_digits(v_query);
    v_name_pattern text;
    v_after_name text;
    v_after_id uuid;
    v_result jsonb;
BEGIN
    IF length(v_query) < 2 OR length(v_query) > 100 THEN
        RETURN '[]'::jsonb;
    END IF;
    IF p_after_id IS NOT NULL THEN
        IF NOT revodivi.is_uuid(p_after_id) THEN
            RAISE EXCEPTION 'Invalid customer cursor' USING ERRCODE = '22023';
        END IF;
        v_after_id := p_after_id::uuid;
        SELECT lower(name) INTO v_after_name FROM revodivi.customers WHERE id = v_after_id;
        IF NOT FOUND THEN
            RETURN '[]'::jsonb;
        END IF;
    END IF;
    v_name_pattern := '%' || replace(replace(replace(v_query, '\', '\\'), '%', '\%'), '_', '\_') || '%';

    SELECT coalesce(jsonb_agg(revodivi.customer_json(v_merchant, c) ORDER BY lower(c.name), c.id), '[]'::jsonb)
      INTO v_result
      FROM (SELECT cu.id FROM revodivi.customers cu
             WHERE (cu.member_code = v_member_code
                    OR cu.member_code = upper(v_query)
                    OR revodivi.phone_matches(cu.phone_digits, v_phone_digits)
                    OR (cu.name ILIKE v_name_pattern
                        AND EXISTS (SELECT 1 FROM revodivi.wallets w
                                     WHERE w.customer_id = cu.id AND w.merchant_id = v_merchant.id)))
               AND (v_after_id IS NULL OR (lower(cu.name), cu.id) > (v_after_name, v_after_id))
             ORDER BY lower(cu.name), cu.id
             LIMIT 20) AS page
      JOIN revodivi.customers c ON c.id = page.id;
    RETURN v_result;
END
$$;
