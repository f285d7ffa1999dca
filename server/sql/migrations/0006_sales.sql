-- Recording sales exactly once per idempotency key, with the points award
-- recomputed here and points redemptions checked again.

-- Finds the customer a sale names: the verified id when the register sent
-- one (its member code must agree), else the member code or phone number.
CREATE FUNCTION revodivi.resolve_sale_customer(p_customer_id text, p_code_or_phone text)
RETURNS revodivi.customers
LANGUAGE plpgsql STABLE
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_customer revodivi.customers;
    v_code text := revodivi.normalize_member_code(p_code_or_phone);
    v_digits text := revodivi.phone_query_digits(p_code_or_phone);
BEGIN
    IF p_customer_id IS NOT NULL THEN
        IF NOT revodivi.is_uuid(p_customer_id) THEN
            RAISE EXCEPTION 'Invalid customer' USING ERRCODE = '22023';
        END IF;
        SELECT * INTO v_customer FROM revodivi.customers WHERE id = p_customer_id::uuid;
        IF NOT FOUND OR (v_code IS NOT NULL AND v_customer.member_code <> v_code) THEN
            RAISE EXCEPTION 'Customer does not match the sale' USING ERRCODE = 'P0001';
        END IF;
        RETURN v_customer;
    END IF;
    IF v_code IS NOT NULL THEN
        SELECT * INTO v_customer FROM revodivi.customers WHERE member_code = v_code;
    ELSIF v_digits IS NOT NULL AND btrim(p_code_or_phone) ~ '^(\+|00)' THEN
        SELECT * INTO v_customer FROM revodivi.customers WHERE phone_digits = v_digits;
    END IF;
    RETURN v_customer;
END
$$;

-- Checks a points discount against the merchant's rules and takes the points.
-- Refusals use the fixed messages the terminal recognises.
CREATE FUNCTION revodivi.apply_redemption(
    p_merchant revodivi.merchants, p_customer revodivi.customers, p_total_minor bigint,
    p_discount_minor bigint, p_redemption_id text, p_sale_day date)
RETURNS TABLE (redeemed_points bigint, redemption_id uuid)
LANGUAGE plpgsql VOLATILE
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_settings revodivi.redemption_settings;
    v_wallet revodivi.wallets;
    v_reservation revodivi.reserved_rewards;
    v_points bigint;
    v_used_today bigint;
BEGIN
    IF p_customer.id IS NULL THEN
        RAISE EXCEPTION 'Redemption is unavailable; refresh the customer';
    END IF;
    SELECT * INTO v_settings FROM revodivi.redemption_settings WHERE merchant_id = p_merchant.id;
    IF NOT FOUND OR NOT v_settings.enabled THEN
        RAISE EXCEPTION 'Redemption is disabled';
    END IF;
    IF p_discount_minor > p_total_minor
       OR p_discount_minor * 10000 > p_total_minor * v_settings.max_transaction_share_bps THEN
        RAISE EXCEPTION 'Redemption exceeds transaction limit';
    END IF;

    INSERT INTO revodivi.wallets (customer_id, merchant_id) VALUES (p_customer.id, p_merchant.id)
        ON CONFLICT DO NOTHING;
    SELECT * INTO v_wallet FROM revodivi.wallets
     WHERE customer_id = p_customer.id AND merchant_id = p_merchant.id
     FOR UPDATE;

    IF p_redemption_id IS NOT NULL THEN
        IF revodivi.is_uuid(p_redemption_id) THEN
            SELECT * INTO v_reservation FROM revodivi.reserved_rewards
             WHERE id = p_redemption_id::uuid AND merchant_id = p_merchant.id
               AND customer_id = p_customer.id
             FOR UPDATE;
        END IF;
        IF v_reservation.id IS NULL OR v_reservation.status <> 'reserved'
           OR v_reservation.expires_at <= now() OR v_reservation.currency <> p_merchant.currency
           OR v_reservation.value_minor <> p_discount_minor THEN
            RAISE EXCEPTION 'Redemption is unavailable; refresh the customer';
        END IF;
        -- The reservation's own points; merchant limits were applied when it was made.
        v_points := v_reservation.points;
        IF v_points > v_wallet.balance THEN
            RAISE EXCEPTION 'Insufficient points';
        END IF;
        UPDATE revodivi.reserved_rewards SET status = 'used' WHERE id = v_reservation.id;
    ELSE
        IF (revodivi.active_reservation(p_merchant.id, p_customer.id)).id IS NOT NULL THEN
            RAISE EXCEPTION 'Use or cancel the existing redemption first';
        END IF;
        IF p_discount_minor < v_settings.min_redeem_minor OR p_discount_minor > v_settings.max_redeem_minor THEN
            RAISE EXCEPTION 'Redemption amount is outside merchant limits';
        END IF;
        SELECT coalesce(max(redeemed_minor), 0) INTO v_used_today FROM revodivi.daily_redemptions
         WHERE merchant_id = p_merchant.id AND customer_id = p_customer.id AND day = p_sale_day;
        IF v_settings.daily_limit_minor > 0 AND v_used_today + p_discount_minor > v_settings.daily_limit_minor THEN
            RAISE EXCEPTION 'Daily redemption limit reached';
        END IF;
        -- Rounded up to whole points.
        v_points := trunc((p_discount_minor::numeric * v_settings.redemption_points + v_settings.redemption_value_minor - 1)
                          / v_settings.redemption_value_minor);
        IF v_points > revodivi.available_points(p_merchant.id, p_customer.id) THEN
            RAISE EXCEPTION 'Insufficient points';
        END IF;
    END IF;

    UPDATE revodivi.wallets SET balance = balance - v_points, updated_at = now()
     WHERE customer_id = p_customer.id AND merchant_id = p_merchant.id;
    INSERT INTO revodivi.daily_redemptions (merchant_id, customer_id, day, redeemed_minor)
    VALUES (p_merchant.id, p_customer.id, p_sale_day, p_discount_minor)
    ON CONFLICT (merchant_id, customer_id, day)
        DO UPDATE SET redeemed_minor = revodivi.daily_redemptions.redeemed_minor + EXCLUDED.redeemed_minor;

    redeemed_points := v_points;
    redemption_id := v_reservation.id;
    RETURN NEXT;
END
$$;

CREATE FUNCTION public.submit_universal_pos_checkout(p_device_id text, p_device_token text, p_sale jsonb)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_device revodivi.devices := revodivi.authenticate_device(p_device_id, p_device_token);
    v_merchant revodivi.merchants := revodivi.device_merchant(v_device);
    v_key text;
    v_existing revodivi.sales;
    v_sale revodivi.sales;
    v_customer revodivi.customers;
    v_rule revodivi.loyalty_rules;
    v_lines jsonb;
    v_line jsonb;
    v_total bigint;
    v_sum numeric := 0;
    v_discount bigint := 0;
    v_occurred timestamptz;
    v_day date;
    v_points bigint := 0;
    v_redeemed bigint := 0;
    v_redemption_id uuid;
    v_status text;
    v_customer_ref text;
BEGIN
    IF p_sale IS NULL OR jsonb_typeof(p_sale) <> 'object' THEN
        RAISE EXCEPTION 'Invalid sale' USING ERRCODE = '22023';
    END IF;
    v_key := p_sale ->> 'idempotencyKey';
    IF jsonb_typeof(p_sale -> 'idempotencyKey') IS DISTINCT FROM 'string' THEN
        v_key := NULL;
    END IF;
    PERFORM revodivi.check_idempotency_key(v_key);
    PERFORM revodivi.lock_idempotency_key('sale', v_key);

    -- A repeated submission answers the first result and changes nothing.
    SELECT * INTO v_existing FROM revodivi.sales WHERE idempotency_key = v_key;
    IF FOUND THEN
        IF v_existing.merchant_id <> v_merchant.id THEN
            RAISE EXCEPTION 'Idempotency key already used' USING ERRCODE = '23505';
        END IF;
        RETURN revodivi.sale_result(v_existing);
    END IF;
    IF EXISTS (SELECT 1 FROM revodivi.cancelled_keys WHERE kind = 'sale' AND idempotency_key = v_key) THEN
        RAISE EXCEPTION 'This sale request was cancelled';
    END IF;

    IF NOT v_merchant.active THEN
        RAISE EXCEPTION 'Merchant is not active';
    END IF;
    IF (p_sale ? 'merchantId' AND p_sale ->> 'merchantId' IS DISTINCT FROM v_merchant.id::text)
       OR (p_sale ? 'deviceId' AND p_sale ->> 'deviceId' IS DISTINCT FROM v_device.id::text) THEN
        RAISE EXCEPTION 'Sale belongs to another register';
    END IF;
    IF p_sale ->> 'currency' IS DISTINCT FROM v_merchant.currency THEN
        RAISE EXCEPTION 'Sale currency does not match the store';
    END IF;

    v_lines := p_sale -> 'lineItems';
    IF v_lines IS NULL OR jsonb_typeof(v_lines) <> 'array' OR jsonb_array_length(v_lines) NOT BETWEEN 1 AND 100 THEN
        RAISE EXCEPTION 'Invalid sale line items' USING ERRCODE = '22023';
    END IF;
    FOR v_line IN SELECT value FROM jsonb_array_elements(v_lines) LOOP
        IF jsonb_typeof(v_line) <> 'object'
           OR revodivi.json_safe_integer(v_line, 'quantity') NOT BETWEEN 1 AND 999
           OR revodivi.json_safe_integer(v_line, 'unit_price_minor') < 0
           OR jsonb_typeof(v_line -> 'name') IS DISTINCT FROM 'string'
           OR coalesce(jsonb_typeof(v_line -> 'product_id'), 'null') NOT IN ('null', 'string')
           OR coalesce(jsonb_typeof(v_line -> 'barcode'), 'null') NOT IN ('null', 'string') THEN
            RAISE EXCEPTION 'Invalid sale line items' USING ERRCODE = '22023';
        END IF;
        v_sum := v_sum + (v_line ->> 'quantity')::numeric * (v_line ->> 'unit_price_minor')::numeric;
    END LOOP;
    v_total := revodivi.json_safe_integer(p_sale, 'totalMinor');
    IF v_total <> v_sum OR v_total NOT BETWEEN 1 AND 99999999 THEN
        RAISE EXCEPTION 'Invalid sale total' USING ERRCODE = '22023';
    END IF;
    IF p_sale ? 'discountMinor' AND jsonb_typeof(p_sale -> 'discountMinor') <> 'null' THEN
        v_discount := revodivi.json_safe_integer(p_sale, 'discountMinor');
        IF v_discount < 0 THEN
            RAISE EXCEPTION 'Invalid discount' USING ERRCODE = '22023';
        END IF;
    END IF;
    IF jsonb_typeof(p_sale -> 'customerCodeOrPhone') IS DISTINCT FROM 'string' THEN
        RAISE EXCEPTION 'Invalid customer' USING ERRCODE = '22023';
    END IF;
    v_customer_ref := btrim(p_sale ->> 'customerCodeOrPhone');
    -- Only an ISO 8601 instant: words such as 'now' or 'infinity' would be
    -- read by the database too.
    IF coalesce(p_sale ->> 'occurredAt', '')
       !~ '^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d{1,6})?)?(Z|[+-]\d{2}(:?\d{2})?)$' THEN
        RAISE EXCEPTION 'Invalid sale time' USING ERRCODE = '22007';
    END IF;
    BEGIN
        v_occurred := (p_sale ->> 'occurredAt')::timestamptz;
    EXCEPTION WHEN others THEN
        RAISE EXCEPTION 'Invalid sale time' USING ERRCODE = '22007';
    END;
    IF v_occurred IS NULL THEN
        RAISE EXCEPTION 'Invalid sale time' USING ERRCODE = '22007';
    END IF;
    -- A register clock ahead of ours cannot move the sale into a later bonus day.
    v_day := (least(v_occurred, now()) AT TIME ZONE 'UTC')::date;

    v_customer := revodivi.resolve_sale_customer(
        CASE WHEN jsonb_typeof(p_sale -> 'customerId') = 'string' THEN p_sale ->> 'customerId' END,
        v_customer_ref);

    IF v_discount > 0 THEN
        SELECT r.redeemed_points, r.redemption_id INTO v_redeemed, v_redemption_id
          FROM revodivi.apply_redemption(
                   v_merchant, v_customer, v_total, v_discount,
                   CASE WHEN jsonb_typeof(p_sale -> 'redemptionId') = 'string' THEN p_sale ->> 'redemptionId' END,
                   v_day) AS r;
        v_status := 'redeemed';
    ELSIF v_customer.id IS NULL THEN
        v_status := 'unclaimed';
    ELSE
        SELECT * INTO v_rule FROM revodivi.loyalty_rules WHERE merchant_id = v_merchant.id;
        v_points := revodivi.compute_award_points(v_total, v_rule, revodivi.minor_digits(v_merchant.currency), v_day);
        v_status := CASE WHEN v_points > 0 THEN 'processed' ELSE 'recorded' END;
        IF v_points > 0 THEN
            INSERT INTO revodivi.wallets (customer_id, merchant_id, balance)
            VALUES (v_customer.id, v_merchant.id, v_points)
            ON CONFLICT (customer_id, merchant_id)
                DO UPDATE SET balance = revodivi.wallets.balance + EXCLUDED.balance, updated_at = now();
        END IF;
    END IF;

    INSERT INTO revodivi.sales (
        idempotency_key, merchant_id, device_id, customer_id, customer_ref, client_sale_id,
        total_minor, currency, discount_minor, line_items, occurred_at, status,
        awarded_points, redeemed_points, redemption_id, rule_version)
    VALUES (
        v_key, v_merchant.id, v_device.id, v_customer.id, v_customer_ref,
        CASE WHEN jsonb_typeof(p_sale -> 'id') = 'string' THEN left(p_sale ->> 'id', 128) END,
        v_total, v_merchant.currency, v_discount, v_lines, v_occurred, v_status,
        v_points, v_redeemed, v_redemption_id, v_rule.version)
    RETURNING * INTO v_sale;
    IF v_redemption_id IS NOT NULL THEN
        UPDATE revodivi.reserved_rewards SET used_by_sale = v_sale.id WHERE id = v_redemption_id;
    END IF;
    RETURN revodivi.sale_result(v_sale);
END
$$;

CREATE FUNCTION public.get_universal_pos_sale_result(p_device_id text, p_device_token text, p_key text)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_device revodivi.devices := revodivi.authenticate_device(p_device_id, p_device_token);
    v_sale revodivi.sales;
BEGIN
    SELECT * INTO v_sale FROM revodivi.sales
     WHERE idempotency_key = p_key AND merchant_id = v_device.merchant_id;
    IF NOT FOUND THEN
        RETURN NULL;
    END IF;
    RETURN revodivi.sale_result(v_sale);
END
$$;

-- Refuses a key for good unless a sale was already recorded under it. The
-- answer has a "cancelled" member exactly when nothing had been recorded.
CREATE FUNCTION public.cancel_universal_pos_request(p_device_id text, p_device_token text, p_key text)
RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_device revodivi.devices := revodivi.authenticate_device(p_device_id, p_device_token);
    v_sale revodivi.sales;
BEGIN
    PERFORM revodivi.check_idempotency_key(p_key);
    PERFORM revodivi.lock_idempotency_key('sale', p_key);
    SELECT * INTO v_sale FROM revodivi.sales WHERE idempotency_key = p_key;
    IF FOUND THEN
        IF v_sale.merchant_id <> v_device.merchant_id THEN
            RAISE EXCEPTION 'Idempotency key already used' USING ERRCODE = '23505';
        END IF;
        RETURN jsonb_build_object('status', 'recorded', 'result', revodivi.sale_result(v_sale));
    END IF;
    INSERT INTO revodivi.cancelled_keys (kind, idempotency_key, merchant_id, device_id)
    VALUES ('sale', p_key, v_device.merchant_id, v_device.id)
    ON CONFLICT (kind, idempotency_key) DO NOTHING;
    IF NOT EXISTS (SELECT 1 FROM revodivi.cancelled_keys
                    WHERE kind = 'sale' AND idempotency_key = p_key AND merchant_id = v_device.merchant_id) THEN
        RAISE EXCEPTION 'Idempotency key already used' USING ERRCODE = '23505';
    END IF;
    RETURN jsonb_build_object('status', 'cancelled', 'cancelled', true, 'key', p_key);
END
$$;
